#include "bridge/Relay.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "bridge/HostRequest.h"

namespace {
constexpr size_t kQueueCap = size_t(4) << 20;  // what the host may run ahead of the player
// A request that gave this much, or its whole answer, counts as flowing: a host that sends a
// few bytes and breaks off every time does not.
constexpr size_t kFlowBytes = size_t(256) << 10;

}  // namespace

// The host's answer, handed from the thread that reads it to the one that answers the player.
struct Relay::Stream {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::string> chunks;
    size_t queued = 0;
    size_t position = 0;  // where the next chunk starts in the whole file
    size_t received = 0;  // where the next byte from the host goes in the whole file
    long long end = -1;   // where the answer ends in the whole file, -1 when not known
    bool headersIn = false, finished = false, cancelled = false;
    bool failed = false;  // the host's answer ended before its end, for good
    int status = 0;
    httplib::Headers headers;
    httplib::Client *client = nullptr;  // while the reader runs; stopped on cancel

    void cancel() {
        std::lock_guard<std::mutex> lock(mutex);
        cancelled = true;
        if (client) client->stop();  // wakes a reader blocked on the host
        changed.notify_all();
    }
};

namespace {
using Stream = Relay::Stream;

// "bytes FIRST-LAST/TOTAL": FIRST and TOTAL; total -1 when not given.
bool parseContentRange(const std::string &value, size_t &first, long long &total) {
    unsigned long long a = 0, b = 0, t = 0;
    if (std::sscanf(value.c_str(), "bytes %llu-%llu/%llu", &a, &b, &t) == 3) {
        first = a;
        total = static_cast<long long>(t);
        return true;
    }
    if (std::sscanf(value.c_str(), "bytes %llu-%llu/*", &a, &b) == 2) {
        first = a;
        total = -1;
        return true;
    }
    return false;
}

std::string headerOf(const httplib::Headers &headers, const char *name, const char *otherwise) {
    const auto it = headers.find(name);  // the names compare without regard to case
    return it == headers.end() ? otherwise : it->second;
}

long long parseTotal(const httplib::Headers &headers) {
    size_t first = 0;
    long long total = -1;
    parseContentRange(headerOf(headers, "Content-Range", ""), first, total);
    return total;
}

enum class Passed { Some, Ended, Failed };

// Hands the player what it asked for (from offset) out of the host's stream.
Passed pass(Stream &s, const Stop &stop, size_t offset, size_t length, httplib::DataSink &sink) {
    std::unique_lock<std::mutex> lock(s.mutex);
    while (true) {
        // The stop is seen within a second: the reader is cancelled then as well.
        s.changed.wait_for(lock, std::chrono::seconds(1),
                           [&] { return !s.chunks.empty() || s.finished || s.cancelled || stop.Requested(); });
        if (s.cancelled || stop.Requested()) return Passed::Failed;
        if (s.chunks.empty() && !s.finished) continue;
        if (s.chunks.empty()) return s.failed ? Passed::Failed : Passed::Ended;
        std::string chunk = std::move(s.chunks.front());
        s.chunks.pop_front();
        s.queued -= chunk.size();
        s.changed.notify_all();
        const size_t at = s.position;
        s.position += chunk.size();
        if (s.position <= offset) continue;  // a host that ignored the Range: skip to the offset
        const size_t skip = offset > at ? offset - at : 0;
        lock.unlock();
        return sink.write(chunk.data() + skip, std::min(chunk.size() - skip, length)) ? Passed::Some : Passed::Failed;
    }
}
}  // namespace

Relay::Relay(const Stop &stop) : m_stop(stop) {}

Relay::~Relay() {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (Reader &r : m_readers) r.stream->cancel();
    for (Reader &r : m_readers) r.thread.join();
}

void Relay::reap() {
    for (auto it = m_readers.begin(); it != m_readers.end();) {
        bool finished;
        {
            std::lock_guard<std::mutex> lock(it->stream->mutex);
            finished = it->stream->finished;
        }
        if (!finished) {
            ++it;
            continue;
        }
        it->thread.join();
        it = m_readers.erase(it);
    }
}

namespace {
bool okStatus(int status) { return status == 200 || status == 206; }

// The client's Range as its first byte and its last (-1: to the end); false when it is not one
// plain range.
bool parseRange(const std::string &value, size_t &first, long long &last) {
    unsigned long long a = 0, b = 0;
    char tail = 0;
    if (std::sscanf(value.c_str(), "bytes=%llu-%llu%c", &a, &b, &tail) == 2 && b >= a) {
        first = a;
        last = static_cast<long long>(b);
        return true;
    }
    if (std::sscanf(value.c_str(), "bytes=%llu-%c", &a, &tail) == 1) {
        first = a;
        last = -1;
        return true;
    }
    return false;
}

// The Range of the next request to the host: from `from` to `last` (-1: the end), cut to a
// piece when the source asks for pieces.
std::string nextRange(size_t from, long long last, size_t piece) {
    if (piece > 0) {
        const long long pieceLast = static_cast<long long>(from + piece - 1);
        last = last < 0 ? pieceLast : std::min(last, pieceLast);
    }
    return "bytes=" + std::to_string(from) + "-" + (last >= 0 ? std::to_string(last) : "");
}

// Reads the host into the stream, from source and then from what reopen gives after each
// failure, until the answer is whole, the player has gone or reopen gives up.
void readHost(const std::shared_ptr<Stream> &stream, Relay::Source source, const Relay::Reopen &reopen,
              const Relay::Flowed &flowed, const std::string &clientRange, const Stop &stop) {
    size_t wantFirst = 0;
    long long wantLast = -1;
    const bool plainRange = clientRange.empty() || parseRange(clientRange, wantFirst, wantLast);
    while (true) {
        const HostRequest request(source.url);
        httplib::Client client = request.Client();
        httplib::Headers up = source.headers;
        {
            std::lock_guard<std::mutex> lock(stream->mutex);
            if (stream->cancelled) break;
            stream->client = &client;
            if (!stream->headersIn && (!plainRange || source.piece == 0)) {
                if (!clientRange.empty()) up.emplace("Range", clientRange);  // as it came
            } else {
                // The first piece, or going on where the last answer (or piece) ended.
                const size_t from = stream->headersIn ? stream->received : wantFirst;
                const long long last = stream->headersIn ? (stream->end > 0 ? stream->end - 1 : -1) : wantLast;
                up.emplace("Range", nextRange(from, last, plainRange ? source.piece : 0));
            }
        }
        client.set_follow_location(true);
        int status = 0;
        size_t at = 0;  // where the next byte of this answer lies in the whole file
        bool gotBytes = false, misplaced = false, reported = false;
        size_t got = 0;  // bytes of this request handed on
        const auto report = [&] {
            if (!reported && flowed) flowed(source);
            reported = true;
        };
        const auto result = client.Get(
            request.path, up,
            [&](const httplib::Response &r) {
                status = r.status;
                if (!okStatus(r.status)) return false;
                size_t first = 0;
                long long total = -1;
                if (r.status == 206) {
                    if (!parseContentRange(headerOf(r.headers, "Content-Range", ""), first, total)) {
                        misplaced = true;
                        return false;
                    }
                } else if (r.headers.count("Content-Length")) {
                    total = std::atoll(headerOf(r.headers, "Content-Length", "-1").c_str());
                }
                at = first;
                std::lock_guard<std::mutex> lock(stream->mutex);
                if (!stream->headersIn) {
                    stream->status = r.status;
                    stream->headers = r.headers;
                    stream->headersIn = true;
                    stream->position = stream->received = first;
                    unsigned long long a = 0, b = 0;
                    if (r.status != 206) {
                        stream->end = total;
                    } else if (source.piece > 0 && plainRange && total >= 0) {
                        // The answer is one piece: the client's range ends where it asked.
                        stream->end = wantLast >= 0 ? std::min(wantLast + 1, total) : total;
                    } else if (std::sscanf(headerOf(r.headers, "Content-Range", "").c_str(), "bytes %llu-%llu", &a, &b) == 2) {
                        stream->end = static_cast<long long>(b) + 1;
                    }
                    stream->changed.notify_all();
                } else if (first > stream->received) {
                    misplaced = true;  // a gap the player would never get
                    return false;
                }
                return !stream->cancelled;
            },
            [&](const char *data, size_t size) {
                {
                    std::unique_lock<std::mutex> lock(stream->mutex);
                    stream->changed.wait(lock, [&] { return stream->queued < kQueueCap || stream->cancelled; });
                    if (stream->cancelled || stop.Requested()) return false;
                    // What the player already has is skipped (a host that ignored the Range).
                    const size_t skip = stream->received > at ? std::min(size, stream->received - at) : 0;
                    at += size;
                    if (skip < size) {
                        stream->chunks.emplace_back(data + skip, size - skip);
                        stream->queued += size - skip;
                        stream->received += size - skip;
                        got += size - skip;
                        gotBytes = true;
                        stream->changed.notify_all();
                    }
                }
                if (got >= kFlowBytes) report();
                return true;
            });
        if (result && okStatus(status) && gotBytes) report();
        Relay::Failure failure;
        {
            std::lock_guard<std::mutex> lock(stream->mutex);
            stream->client = nullptr;
            if (stream->cancelled || stop.Requested()) break;
            const bool whole = stream->end < 0 || stream->received >= size_t(stream->end);
            if (result && okStatus(status) && whole) break;
            // A piece read whole: the next one, from the same address.
            if (result && status == 206 && source.piece > 0 && gotBytes && !misplaced) continue;
            if (!stream->headersIn) stream->status = status;
            failure.status = okStatus(status) ? 0 : status;
            failure.at = stream->received;
            failure.gotBytes = gotBytes;
            // Once it worked, an answer cut off may mean the address expired as well.
            failure.retryable = !misplaced && (HostRequest::MayHaveExpired(status) || okStatus(status));
        }
        const auto next = reopen(source, failure);
        if (!next) {
            std::lock_guard<std::mutex> lock(stream->mutex);
            stream->failed = true;
            break;
        }
        source = *next;
    }
    std::lock_guard<std::mutex> lock(stream->mutex);
    stream->client = nullptr;
    stream->finished = true;
    stream->changed.notify_all();
}
}  // namespace

int Relay::Serve(const Source &source, const Reopen &reopen, const Flowed &flowed, const httplib::Request &req,
                 httplib::Response &res) {
    auto stream = std::make_shared<Stream>();
    const std::string range = req.has_header("Range") ? req.get_header_value("Range") : "";
    auto reader = [stream, source, reopen, flowed, range, &stop = m_stop] {
        readHost(stream, source, reopen, flowed, range, stop);
    };
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        reap();
        m_readers.push_back(Reader{stream, std::thread(reader)});
    }

    std::unique_lock<std::mutex> lock(stream->mutex);
    // The reader always ends: each request and each fresh resolve has a time limit of its own.
    while (!stream->headersIn && !stream->finished && !m_stop.Requested())
        stream->changed.wait_for(lock, std::chrono::seconds(1));
    const int status = stream->headersIn ? stream->status : stream->status > 0 ? stream->status : 0;
    if (!stream->headersIn) {
        stream->cancelled = true;
        if (stream->client) stream->client->stop();
        stream->changed.notify_all();
        return status == 200 || status == 206 ? 0 : status;
    }
    const long long total = stream->status == 206 ? (parseTotal(stream->headers)) : stream->end;
    const std::string type = headerOf(stream->headers, "Content-Type", "application/octet-stream");
    lock.unlock();
    auto release = [stream](bool) { stream->cancel(); };
    if (total >= 0) {
        // Given the whole length, the server works out the Range's offset and length itself
        // and asks for just those bytes, which the host's stream begins with.
        res.set_header("Accept-Ranges", "bytes");
        res.set_content_provider(size_t(total), type,
                                 [stream, this](size_t offset, size_t length, httplib::DataSink &sink) {
                                     return pass(*stream, m_stop, offset, length, sink) == Passed::Some;
                                 },
                                 release);
    } else {
        res.status = 200;
        res.set_chunked_content_provider(type,
                                         [stream, this](size_t offset, httplib::DataSink &sink) {
                                             const Passed p = pass(*stream, m_stop, offset, SIZE_MAX, sink);
                                             if (p == Passed::Ended) sink.done();
                                             return p != Passed::Failed;
                                         },
                                         release);
    }
    return status;
}
