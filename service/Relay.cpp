/*
 * Copies a media host's answer to the player through a bounded queue. Serve starts a reader thread
 * that fetches the URL and fills the Stream, waits for the headers, then leaves res with a
 * provider that empties the queue through pass on the answering thread. One mutex and one
 * condition variable per Stream guard and signal both sides: the reader waits for room, pass waits
 * for data. Cancelling the Stream ends both, and the finished flag tells reap that the thread can
 * be joined.
 */
#include "Relay.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>


namespace {
constexpr size_t kQueueCap = size_t(4) << 20;  // what the host may run ahead of the player

}  // namespace

// The host's answer, handed from the thread that reads it to the one that answers the player.
struct Relay::Stream {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::string> chunks;
    size_t queued = 0;
    size_t position = 0;  // where the next chunk starts in the whole file
    bool headersIn = false, finished = false, cancelled = false;
    int status = 0;
    httplib::Headers headers;
    httplib::Client *client = nullptr;  // while the reader runs; stopped on cancel

    // Call it without the mutex held, since it takes it. It may run before the reader has made its
    // client or after that client has gone; client is null then and the flag alone does the work.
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
    // "bytes 100-199/1000" gives first 100 and total 1000; with "*" in place of the length, total
    // is -1 and Serve falls back to a chunked answer.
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

enum class Passed { Some, Ended, Failed };

// Hands the player what it asked for (from offset) out of the host's stream.
Passed pass(Stream &s, const Stop &stop, size_t offset, size_t length, httplib::DataSink &sink) {
    std::unique_lock<std::mutex> lock(s.mutex);
    while (true) {
        // The stop is seen within a second: the reader is cancelled then as well.
        s.changed.wait_for(lock, std::chrono::seconds(1),
                           [&] { return !s.chunks.empty() || s.finished || s.cancelled || stop.Requested(); });
        if (s.cancelled || stop.Requested()) return Passed::Failed;
        // A timed-out wait with nothing new goes round again, and a finished stream counts as
        // ended only once its queue is empty, so the last chunks still reach the player.
        if (s.chunks.empty() && !s.finished) continue;
        if (s.chunks.empty()) return Passed::Ended;
        std::string chunk = std::move(s.chunks.front());
        s.chunks.pop_front();
        s.queued -= chunk.size();
        s.changed.notify_all();
        const size_t at = s.position;
        s.position += chunk.size();
        if (s.position <= offset) continue;  // a host that ignored the Range: skip to the offset
        // With offset 1000 and chunks of 600, the first chunk is dropped whole; the second starts
        // at 600, so its first 400 bytes are skipped and 200 are written.
        const size_t skip = offset > at ? offset - at : 0;
        // Writing can block on a slow player, so the lock is let go and the reader can go on
        // filling the queue.
        lock.unlock();
        return sink.write(chunk.data() + skip, std::min(chunk.size() - skip, length)) ? Passed::Some : Passed::Failed;
    }
}
}  // namespace

Relay::Relay(const Stop &stop) : m_stop(stop) {}

// All streams are cancelled before the first join, so the readers wind down together rather than
// one after another.
Relay::~Relay() {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (Reader &r : m_readers) r.stream->cancel();
    for (Reader &r : m_readers) r.thread.join();
}

// The caller holds m_mutex. A reader sets finished as its last step, so the join here is brief.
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

int Relay::Serve(const std::string &url, const httplib::Headers &headers, const httplib::Request &req,
                 httplib::Response &res) {
    const size_t slash = url.find('/', url.find("://") + 3);
    const std::string base = url.substr(0, slash);
    std::string path = slash == std::string::npos ? "/" : url.substr(slash);
    if (const size_t hash = path.find('#'); hash != std::string::npos) path.resize(hash);
    httplib::Headers upHeaders = headers;
    if (req.has_header("Range")) upHeaders.emplace("Range", req.get_header_value("Range"));

    auto stream = std::make_shared<Stream>();
    auto reader = [stream, base, path, upHeaders, &stop = m_stop] {
        httplib::Client client(base);
        {
            std::lock_guard<std::mutex> lock(stream->mutex);
            // A cancel that came before the client existed had nothing to stop, so the reader has
            // to look for itself.
            if (stream->cancelled) return void(stream->finished = true);
            stream->client = &client;
        }
        client.set_connection_timeout(10);
        client.set_read_timeout(30);
        client.set_follow_location(true);
        // The bytes must stay as the host sent them, or they would no longer match its
        // Content-Length and Content-Range.
        client.set_decompress(false);
        client.Get(
            path, upHeaders,
            [stream](const httplib::Response &r) {
                std::lock_guard<std::mutex> lock(stream->mutex);
                stream->status = r.status;
                stream->headers = r.headers;
                stream->headersIn = true;
                stream->changed.notify_all();
                return (r.status == 200 || r.status == 206) && !stream->cancelled;
            },
            [stream, &stop](const char *data, size_t size) {
                std::unique_lock<std::mutex> lock(stream->mutex);
                // Room is checked before the chunk is added, so the queue can pass the cap by up
                // to one chunk. A full queue holds the host back until pass takes something.
                stream->changed.wait(lock, [&] { return stream->queued < kQueueCap || stream->cancelled; });
                if (stream->cancelled || stop.Requested()) return false;
                stream->chunks.emplace_back(data, size);
                stream->queued += size;
                stream->changed.notify_all();
                return true;
            });
        std::lock_guard<std::mutex> lock(stream->mutex);
        // Cleared under the lock while client still exists, so cancel cannot reach a destroyed
        // object.
        stream->client = nullptr;
        stream->finished = true;
        stream->changed.notify_all();
    };
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        reap();
        m_readers.push_back(Reader{stream, std::thread(reader)});
    }

    std::unique_lock<std::mutex> lock(stream->mutex);
    // The 40 s equal the 10 s connection limit plus the 30 s read limit; without headers by then,
    // the status is 0.
    stream->changed.wait_for(lock, std::chrono::seconds(40), [&] { return stream->headersIn || stream->finished; });
    const int status = stream->headersIn ? stream->status : 0;
    if (status != 200 && status != 206) {
        // Done by hand because cancel() would lock the mutex this thread already holds.
        stream->cancelled = true;
        if (stream->client) stream->client->stop();
        stream->changed.notify_all();
        return status;
    }
    long long total = -1;
    if (status == 206) {
        if (!parseContentRange(headerOf(stream->headers, "Content-Range", ""),
                               stream->position, total)) {
            stream->cancelled = true;
            if (stream->client) stream->client->stop();
            stream->changed.notify_all();
            return 0;
        }
    } else if (stream->headers.count("Content-Length")) {
        total = std::atoll(headerOf(stream->headers, "Content-Length", "-1").c_str());
    }
    const std::string type = headerOf(stream->headers, "Content-Type", "application/octet-stream");
    lock.unlock();
    // Runs when the server is done with the answer, so a player that leaves early also stops the
    // reader.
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
                                             // No length is known, so whole chunks are passed on,
                                             // and done() closes the body when the host ends.
                                             const Passed p = pass(*stream, m_stop, offset, SIZE_MAX, sink);
                                             if (p == Passed::Ended) sink.done();
                                             return p != Passed::Failed;
                                         },
                                         release);
    }
    return status;
}
