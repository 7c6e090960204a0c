/*
 * Queues videos to be kept and downloads them on worker threads. Keep and Resume put jobs in
 * m_waiting, a worker takes one in work(), and keep() resolves the ID, saves captions, then has
 * fetch() bring the picture stream and the sound stream before the store's record is written.
 * m_mutex guards the queue, the states and the sets of running and cancelled IDs, and is not held
 * while a worker downloads. Delete can't interrupt a worker directly: it marks the ID in
 * m_cancelled, which the worker looks at between steps and on each block of data. The request file
 * written by Keep carries a job over a restart, and set() decides when an outcome ends it.
 */
#include "bridge/Keeper.h"

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <ctime>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "bridge/CaptionFetch.h"
#include "bridge/HostRequest.h"
#include "bridge/Thumbnails.h"
#include "common/Feed.h"
#include "common/Log.h"
#include "wire/Wire.h"

namespace {
// "bytes FIRST-LAST/TOTAL": FIRST and TOTAL (-1 when not given).
bool contentRange(const std::string &value, long long &first, long long &total) {
    long long a = 0, b = 0;
    if (std::sscanf(value.c_str(), "bytes %lld-%lld/%lld", &a, &b, &total) == 3) {
        first = a;
        return true;
    }
    total = -1;
    if (std::sscanf(value.c_str(), "bytes %lld-%lld/*", &a, &b) == 2) {
        first = a;
        return true;
    }
    return false;
}

// Also a marker: fetch() compares why with this text to tell a full disk from other write errors.
const char kFullText[] = "the store's disk is full";

// A resolve that failed for a reason the next start cannot mend (Problem's classes): the keep is
// not tried again at every start. The others (no network, a rate limit, a host that failed, the
// service stopping) are.
bool failedForGood(const std::string &problem) {
    // Only the word before the first space counts; without a space the whole text is the class. An
    // empty problem matches none, so such a failure is tried again.
    const std::string kind = problem.substr(0, problem.find(' '));
    for (const char *k : {"unavailable", "private", "age", "members", "geo", "drm"})
        if (kind == k) return true;
    return false;
}

// Wall clock rather than a steady one, since the stamp goes into a request file that outlives the
// process.
long long nowMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}
}  // namespace

std::string Keeper::State::Header() const {
    return state + " " + std::to_string(percent) + (reason.empty() ? "" : " " + reason);
}

Keeper::Keeper(Store &store, ResolveCache &cache, HostHealth &health, const Stop &stop)
    : m_store(store), m_cache(cache), m_health(health), m_stop(stop) {
    // The threads start in the body, when every member they use is already constructed.
    for (int i = 0; i < kWorkers; ++i) m_workers.emplace_back([this] { work(); });
}

Keeper::~Keeper() {
    {
        // Set under the mutex, so that a worker between testing its condition and going to sleep
        // can't miss the wake-up.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_ending = true;
    }
    m_changed.notify_all();
    // m_ending is seen only by workers looking for a job. One inside keep() is joined when that
    // keep ends, which a requested m_stop brings about sooner.
    for (std::thread &t : m_workers) t.join();
}

Keeper::State Keeper::Keep(const std::string &id, int cap, int caption, const std::string &signIn) {
    // Held from the check to the push, so two calls for the same ID can't both queue it. A state
    // of full, failed or refused doesn't block: the ID is simply queued anew.
    std::lock_guard<std::mutex> lock(m_mutex);
    State &s = m_states[id];
    if (s.state == "waiting" || s.state == "keeping") return s;  // one keep per ID
    if (m_store.Find(id) && m_store.Find(id)->damaged.empty()) {
        m_store.DropRequest(id);
        s = State{"kept", 100, {}, {}};
        return s;
    }
    s = State{"waiting", 0, {}, {}};
    if (!m_store.WriteRequest(KeepRequest{id, cap, caption, signIn, nowMicros()}))
        LogLine("KEEP " + PercentEncode(id) + " its request could not be written: it will not go on at the next start");
    m_waiting.push_back(Job{id, cap, caption, signIn});
    m_changed.notify_all();
    return s;
}

void Keeper::Resume(int maxHeight) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const KeepRequest &r : m_store.Requests()) {
        // Kept before its request went: nothing left to do.
        if (const auto kept = m_store.Find(r.id); kept && kept->damaged.empty()) {
            m_store.DropRequest(r.id);
            continue;
        }
        if (m_states[r.id].state == "waiting" || m_states[r.id].state == "keeping") continue;
        m_states[r.id] = State{"waiting", 0, {}, {}};
        // With maxHeight 1080, a request's cap of 1080 becomes 0, while 720 stays 720.
        m_waiting.push_back(Job{r.id, r.cap >= maxHeight ? 0 : r.cap, r.caption, r.signIn});
        LogLine("KEEP " + PercentEncode(r.id) + " goes on");
    }
    m_changed.notify_all();
}

Keeper::State Keeper::Progress(const std::string &id) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_states.find(id);
    // Work under way goes before the files, which may still be those of a damaged copy about to be
    // replaced.
    if (it != m_states.end() && (it->second.state == "waiting" || it->second.state == "keeping")) return it->second;
    // The files say whether it is kept, whatever this service did before.
    if (const auto kept = m_store.Find(id)) {
        if (!kept->damaged.empty()) return State{"damaged", 0, kept->damaged, {}};
        return State{"kept", 100, {}, {}};
    }
    // The store has nothing here, so a remembered "kept" is out of date and becomes "none"; full,
    // failed and refused are still reported with their reason.
    return it == m_states.end() || it->second.state == "kept" ? State{} : it->second;
}

std::map<std::string, Keeper::State> Keeper::Unfinished() {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::map<std::string, State> out;
    for (const auto &[id, s] : m_states)
        if (s.state != "none" && s.state != "kept" && s.state != "damaged") out.emplace(id, s);
    return out;
}

void Keeper::Delete(const std::string &id) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto it = m_waiting.begin(); it != m_waiting.end();)
            it = it->id == id ? m_waiting.erase(it) : it + 1;
        m_states.erase(id);
        // Marked only while a worker holds the ID, because only that worker clears the mark. A
        // mark on an idle ID would stay and stop its next keep.
        if (m_running.count(id)) m_cancelled.insert(id);
        m_store.DropRequest(id);
    }
    m_store.Forget(id);
    LogLine("KEEP " + PercentEncode(id) + " deleted");
}

bool Keeper::cancelled(const std::string &id) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_cancelled.count(id) > 0;
}

void Keeper::work() {
    while (true) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            // A deleted keep's worker lets go of its ID before the ID is kept again.
            const auto next = [this] {
                // Takes the first job whose ID isn't held by a worker, not just the front one. If
                // X was deleted while running and asked again, a queue of X, Y gives a free worker
                // Y.
                return std::find_if(m_waiting.begin(), m_waiting.end(), [this](const Job &j) { return !m_running.count(j.id); });
            };
            m_changed.wait(lock, [&] { return m_ending || next() != m_waiting.end(); });
            if (m_ending) return;
            const auto it = next();
            job = *it;
            m_waiting.erase(it);
            // Done under the same lock as the removal from the queue, so Keep and Delete find the
            // job either waiting or running, with no gap between.
            m_running.insert(job.id);
            m_states[job.id] = State{"keeping", 0, {}, {}};
        }
        keep(job);
        if (cancelled(job.id)) {
            m_store.Forget(job.id);  // what it wrote after the files were freed
            LogLine("KEEP " + PercentEncode(job.id) + " stopped");
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_running.erase(job.id);
            m_cancelled.erase(job.id);
        }
        // A job passed over because its ID was held can be taken now; without this wake-up the
        // idle workers would sleep on.
        m_changed.notify_all();
    }
}

void Keeper::set(const std::string &id, const std::string &state, const std::string &reason, const std::string &problem) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The entry in m_states may by now belong to a new keep of the same ID, which the old worker
    // must not overwrite.
    if (m_cancelled.count(id)) return;  // deleted: nothing of it stands
    State &s = m_states[id];
    s.state = state;
    s.reason = reason;
    s.problem = problem;
    if (state == "kept") s.percent = 100;
    // Full or failed for a while: its request stays, and the next start tries again.
    if (state == "kept" || state == "refused" || (state == "failed" && failedForGood(problem))) m_store.DropRequest(id);
    LogLine("KEEP " + PercentEncode(id) + " " + s.Header());
}

void Keeper::setPercent(const std::string &id, long long have, long long total) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_cancelled.count(id)) return;
    // The streams already whole and this one; a later stream's length is not known yet.
    const long long all = total > 0 ? m_doneBytes[id] + total : 0;
    if (all <= 0) return;
    m_states[id].percent = int(std::min<long long>(99, (m_doneBytes[id] + have) * 100 / all));
}

void Keeper::keep(const Job &job) {
    // The damaged copy's files must go first, or fetch() would find a stream already in its final
    // place and take it as whole.
    if (const auto kept = m_store.Find(job.id); kept && !kept->damaged.empty()) m_store.Forget(job.id);
    m_health.BeginLoad(job.id);
    Resolved r = m_cache.Lookup(job.id, job.cap, job.signIn);
    if (cancelled(job.id)) return;
    // The problem goes along so that set() can tell whether the request should outlive this
    // failure.
    if (r.status != 200) return set(job.id, "failed", r.reason, r.problem);
    if (r.hls) return set(job.id, "refused", "a live stream cannot be kept");
    KeptVideo v;
    v.title = r.title;
    v.height = job.cap;
    v.pictureHeight = r.height;
    v.length = r.duration;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_doneBytes[job.id] = 0;
        // Indexing m_states for a deleted ID would bring its erased entry back.
        if (!m_cancelled.count(job.id)) m_states[job.id].title = r.title;
    }
    if (!m_health.WaitForStart(r)) return set(job.id, "failed", "the service is stopping");
    // The tracks made by people, and the one in use; a track that cannot be had is left out.
    // First, while the resolve's addresses are fresh: small files, and after a long download
    // the caption addresses of the same resolve may have expired.
    for (size_t n = 0; n < r.captions.size(); ++n) {
        const CaptionSource &c = r.captions[n];
        if (c.kind != "made" && int(n) != job.caption) continue;
        const CaptionFetch got = CaptionFetch::Get(c.url, c.headers, m_stop);
        if (!got.ok) {
            LogLine("KEEP " + PercentEncode(job.id) + " caption " + c.lang + ":" + c.kind + " " + got.why);
            continue;
        }
        // Files are numbered by what was kept, not by the resolve's track number: if tracks 0 and
        // 2 are taken, they become captions 0 and 1, matching their places in v.captions.
        const size_t kept = v.captions.size();
        FILE *f = std::fopen(m_store.CaptionPath(job.id, kept).c_str(), "wb");
        const bool written = f && std::fwrite(got.text.data(), 1, got.text.size(), f) == got.text.size();
        // Buffered text may reach the disk only at the close, so its result counts too. Unlike a
        // track that can't be fetched, one that can't be written ends the keep.
        if (f && std::fclose(f) != 0) return set(job.id, "full", kFullText);
        if (!written) return set(job.id, errno == ENOSPC ? "full" : "failed", errno == ENOSPC ? kFullText : wire::kKeepUnwritable);
        v.captions.push_back({c.lang, c.kind});
    }
    std::string why;
    for (const bool audio : {false, true}) {
        if (audio && r.audioUrl.empty()) break;
        long long bytes = 0;
        // r goes in by reference: a fresh resolve made during the picture stream also gives the
        // sound its newer addresses.
        const Got got = fetch(job, r, audio, bytes, why);
        if (got == Got::Full) return set(job.id, "full", kFullText);
        // Also reached after a Delete, where set() then does nothing.
        if (got == Got::Stopped) return set(job.id, "failed", "the service is stopping");
        if (got == Got::Failed) return set(job.id, "failed", why);
        (audio ? v.audioBytes : v.videoBytes) = bytes;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_doneBytes[job.id] += bytes;
    }
    if (Store::FileSize(m_store.PicturePath(job.id)) <= 0) keepPicture(job.id, r.thumbnail);
    if (cancelled(job.id)) return;
    v.keptAt = std::time(nullptr);
    // The record comes last, after the streams, captions and picture it stands for.
    if (!m_store.Write(job.id, v)) return set(job.id, "failed", wire::kKeepUnwritable);
    set(job.id, "kept");
}

void Keeper::keepPicture(const std::string &id, const std::string &address) {
    if (address.empty()) return;
    const Thumbnails::Fetched got = Thumbnails::Fetch(address);
    if (!got.why.empty()) return LogLine("KEEP " + PercentEncode(id) + " picture " + got.why);
    // Written under a temporary name and renamed, since keep() takes any non-empty file at the
    // final path as the finished picture. Failures here don't fail the keep.
    const std::string path = m_store.PicturePath(id), temp = path + ".new";
    FILE *f = std::fopen(temp.c_str(), "wb");
    const bool written = f && std::fwrite(got.body.data(), 1, got.body.size(), f) == got.body.size();
    if (f && std::fclose(f) != 0) std::remove(temp.c_str());
    else if (!written || std::rename(temp.c_str(), path.c_str()) != 0) std::remove(temp.c_str());
}

Keeper::Got Keeper::fetch(const Job &job, Resolved &r, bool audio, long long &bytes, std::string &why) {
    const std::string part = m_store.PartialPath(job.id, audio), whole = m_store.StreamPath(job.id, audio);
    // Checked and moved into place by an earlier keep that stopped after it.
    if (const long long size = Store::FileSize(whole); size > 0 && Store::FileSize(part) < 0) {
        bytes = size;
        return Got::Whole;
    }
    // O_APPEND puts each write at the file's current end, so going on from a partial file, or
    // starting again after a truncation, needs no seek.
    const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        why = wire::kKeepUnwritable;
        return Got::Failed;
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    // have must equal the length of the partial file whenever a request is made: it is where the
    // next range starts. total stays -1 until the host states a length.
    long long have = Store::FileSize(part), total = -1;
    bool full = false;
    while (true) {
        if (m_stop.Requested() || cancelled(job.id)) return Got::Stopped;
        if (total >= 0 && have >= total) break;
        if (!m_health.Pace(job.id)) {
            why = HostHealth::UsedUp().reason;
            return Got::Failed;
        }
        const std::string url = audio ? r.audioUrl : r.mediaUrl;
        const size_t piece = audio ? r.audioPiece : r.piece;
        httplib::Headers up = audio ? r.audioHeaders : r.headers;
        // With a piece of 1000 and have 3000, the range is 3000-3999; a total of 3500 shortens it
        // to 3000-3499. With neither a piece nor a total it is left open, "bytes=3000-".
        long long last = piece > 0 ? have + static_cast<long long>(piece) - 1 : -1;
        if (total >= 0 && (last < 0 || last >= total)) last = total - 1;
        up.emplace("Range", "bytes=" + std::to_string(have) + "-" + (last >= 0 ? std::to_string(last) : ""));
        const HostRequest request(url);
        httplib::Client client = request.Client();
        client.set_follow_location(true);
        // Kept apart from result, because a handler that returns false cancels the request and
        // result then carries no response to read the status from.
        int status = 0;
        bool misplaced = false, gotBytes = false;
        const long long before = have;
        const auto result = client.Get(
            request.path, up,
            [&](const httplib::Response &res) {
                status = res.status;
                if (res.status == 206) {
                    long long first = 0, stated = -1;
                    // The body is appended blindly, so a range that starts anywhere but at have
                    // would corrupt the file.
                    if (!contentRange(res.get_header_value("Content-Range"), first, stated) || first != have) {
                        misplaced = true;
                        return false;
                    }
                    if (stated >= 0) total = stated;
                    return true;
                }
                if (res.status == 200) {
                    // The whole file whatever was asked: start it again.
                    if (::ftruncate(fd, 0) != 0) return false;
                    have = 0;
                    total = res.has_header("Content-Length") ? std::atoll(res.get_header_value("Content-Length").c_str()) : -1;
                    return true;
                }
                return false;
            },
            [&](const char *data, size_t size) {
                if (m_stop.Requested() || cancelled(job.id)) return false;
                size_t done = 0;
                while (done < size) {
                    const ssize_t n = ::write(fd, data + done, size - done);
                    if (n < 0 && errno == EINTR) continue;
                    if (n <= 0) {
                        full = true;
                        why = errno == ENOSPC ? kFullText : wire::kKeepUnwritable;
                        return false;
                    }
                    done += size_t(n);
                }
                // Counted only once the whole block is written. If have is 5000 and the disk fills
                // 300 bytes into a block, the file is 5300 long and is cut back to 5000 below.
                have += static_cast<long long>(size);
                gotBytes = true;
                setPercent(job.id, have, total);
                return true;
            });
        if (full) {
            // Only whole writes stand: a part of a write that did not go in is cut off again.
            (void)::ftruncate(fd, have);
            return why == kFullText ? Got::Full : Got::Failed;
        }
        if (m_stop.Requested() || cancelled(job.id)) return Got::Stopped;
        const bool ok = result && (status == 200 || status == 206) && !misplaced;
        if (ok && gotBytes) m_health.Flowed(job.id, r.generation);
        // With a known total, an answer that brought no new bytes and didn't finish the stream is
        // treated as a failure. That puts it under the pace and failure count instead of looping
        // without end.
        if (ok && (total < 0 ? true : have > before || have >= total)) {
            if (total < 0) total = have;  // no length stated: the answer ended it
            continue;
        }
        Relay::Failure failure;
        // After a 200 or 206 the transfer broke, not the host's answer, so no status is passed on.
        failure.status = (status == 200 || status == 206) ? 0 : status;
        failure.at = size_t(have);
        failure.gotBytes = gotBytes;
        // Broken transfers, no answer at all and 4xx other than 429 may be retried; 429, 5xx and a
        // misplaced range are marked as not.
        failure.retryable = !misplaced && (HostRequest::MayHaveExpired(status) || status == 200 || status == 206 || status == 0);
        // The unary plus turns each lambda into a plain function pointer, giving both branches one
        // type. For the sound, a fresh resolve without a sound address is no use.
        const auto fresh = m_health.Recover(job.id, job.cap, audio ? "keep-audio" : "keep-video", r.generation, r.availableAt, failure,
                                            audio ? +[](const Resolved &x) { return !x.audioUrl.empty(); }
                                                  : +[](const Resolved &) { return true; },
                                            job.signIn);
        if (!fresh) {
            why = status > 0 ? HostHealth::HostAnswered(status).reason : "the media host could not be read";
            return Got::Failed;
        }
        // The bytes already in the partial file stand; the next pass asks the new address from
        // have onwards.
        r = *fresh;
    }
    // The loop also ends when have has passed total, so a stream longer than stated fails here.
    if (have != total) {
        why = "the host sent " + std::to_string(have) + " bytes of " + std::to_string(total);
        return Got::Failed;
    }
    if (!Store::ContainerOpens(part)) {
        std::remove(part.c_str());  // nothing to go on from
        why = "what the host sent is not a movie file";
        return Got::Failed;
    }
    // Moved only after both checks, because a later keep takes a file at this path as whole
    // without checking it again.
    if (std::rename(part.c_str(), whole.c_str()) != 0) {
        why = wire::kKeepUnwritable;
        return Got::Failed;
    }
    bytes = have;
    return Got::Whole;
}
