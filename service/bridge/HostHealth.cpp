/*
 * Keeps the media host's failures per video ID, and those of caption tracks apart, and decides
 * from them whether a request waits, goes on or is given up. BeginLoad wipes the ID's record; a
 * stream then asks Pace before a request, reports bytes through Flowed and a failure through
 * Recover, which counts it and hands back the next source once the pause is over. Captions go
 * through PaceCaption and CaptionFailed instead. One mutex guards both maps and is let go during
 * sleeps and resolves.
 */
#include "bridge/HostHealth.h"

#include <thread>

#include "common/Feed.h"
#include "common/Log.h"

namespace {
constexpr size_t kMaxHealthEntries = 256;

std::string captionKey(const std::string &id, size_t track) { return id + '\n' + std::to_string(track); }
}  // namespace

HostHealth::HostHealth(const Stop &stop, ResolveCache &cache) : m_stop(stop), m_cache(cache) {}

FailureAnswer HostHealth::UsedUp() {
    return {502, "the media host failed " + std::to_string(kMaxFailures) + " times in a row; a new Load tries afresh", {}};
}

bool HostHealth::BeginLoad(const std::string &id) {
    std::lock_guard<std::mutex> lock(m_mutex);
    bool failedBefore = false;
    if (auto it = m_health.find(id); it != m_health.end()) {
        failedBefore = it->second.gaveUp;
        m_health.erase(it);
    }
    const std::string prefix = id + '\n';
    // The map is sorted, so the tracks of an ID stand together from the prefix on. The newline in
    // the prefix keeps a Load of abc from wiping the tracks of abcd.
    for (auto it = m_captionHealth.lower_bound(prefix); it != m_captionHealth.end() && it->first.rfind(prefix, 0) == 0;)
        it = m_captionHealth.erase(it);
    return failedBefore;
}

// False means the failures are used up or the service is stopping. The record is read again after
// each sleep of at most 200 ms, so a newer failure lengthens the wait and a new Load ends it.
bool HostHealth::Pace(const std::string &id) {
    while (!m_stop.Requested()) {
        Clock::time_point until;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            const auto it = m_health.find(id);
            if (it == m_health.end()) return true;
            if (it->second.failures >= kMaxFailures) return false;
            until = it->second.lastFailure + kFailurePause;
        }
        const auto now = Clock::now();
        if (now >= until) return true;
        std::this_thread::sleep_for(std::min<Clock::duration>(until - now, std::chrono::milliseconds(200)));
    }
    return false;
}

bool HostHealth::WaitForStart(const Resolved &r) const {
    // The host refuses the streams until then; a request before it would pass for an expiry.
    while (r.availableAt > 0 && !m_stop.Requested()) {
        const auto at = std::chrono::system_clock::time_point(std::chrono::seconds(r.availableAt));
        const long long wait =
            std::chrono::duration_cast<std::chrono::milliseconds>(at - std::chrono::system_clock::now()).count();
        if (wait <= 0) return true;
        // Short slices let a stop be noticed, and the clock is read anew each time: with 500 ms to
        // go, the pauses are about 200, 200 and 100 ms.
        m_stop.Pause(int(std::min(wait, 200LL)));
    }
    return !m_stop.Requested();
}

void HostHealth::Flowed(const std::string &id, unsigned generation) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Kept before any failure too: a later refusal of an address that gave bytes is its expiry.
    if (m_health.size() >= kMaxHealthEntries && !m_health.count(id)) m_health.clear();
    Health &h = m_health[id];
    h.failures = 0;
    h.gaveUp = false;
    // The maximum keeps a slow stream on an old address from setting the mark back: after 3, a
    // report for 2 leaves 3.
    h.flowed = std::max(h.flowed, generation);
}

Resolved HostHealth::Latest(const std::string &id) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_health.find(id);
    return it == m_health.end() ? Resolved{} : it->second.latest;
}

// Tells a refusal by a host not quite open yet from a real one. If the edge were 2 s and opensAt
// 100, a 403 without bytes at 101500 ms would count, and one at 102000 ms would not.
bool HostHealth::AtStartEdge(long long opensAt, const Relay::Failure &failure, long long unixNowMs) {
    const long long edgeMs = std::chrono::duration_cast<std::chrono::milliseconds>(kStartEdge).count();
    return opensAt > 0 && failure.status == 403 && !failure.gotBytes && unixNowMs < opensAt * 1000 + edgeMs;
}

std::optional<Resolved> HostHealth::Recover(const std::string &id, int cap, const char *what,
                                            unsigned failedGeneration, long long failedOpensAt,
                                            const Relay::Failure &failure, bool (*usable)(const Resolved &),
                                            const std::string &signIn) {
    std::string line = "RETRY " + PercentEncode(id) + " " + what + " " + std::to_string(failure.status) +
                       " at=" + std::to_string(failure.at);
    const long long nowMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::system_clock::now().time_since_epoch())
                                .count();
    const bool clockEdge = AtStartEdge(failedOpensAt, failure, nowMs);
    bool edge, giveUp;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // At the cap a new ID empties the whole map, so the other IDs start again with no failures
        // counted.
        if (m_health.size() >= kMaxHealthEntries && !m_health.count(id)) m_health.clear();
        Health &h = m_health[id];
        ++h.failures;
        h.lastFailure = Clock::now();
        line += " failures=" + std::to_string(h.failures);
        // An address that has given bytes was open: a refusal now is its expiry, not the edge.
        edge = clockEdge && h.flowed != failedGeneration;
        // A fresh URL that is refused outright will not do better the next time; one that has
        // given bytes since has merely expired in its turn.
        const bool refusedOutright = failedGeneration == h.fresh && h.flowed != failedGeneration && !failure.gotBytes;
        // If resolve 5 was recorded as fresh and refuses before giving a byte, the first such
        // failure ends it, unless the start edge explains it. Had 5 given bytes, retryable
        // failures would go on up to kMaxFailures.
        giveUp = !failure.retryable || h.failures >= kMaxFailures || (refusedOutright && !edge);
    }
    if (giveUp) {
        LogLine(line + " gave up");
        std::lock_guard<std::mutex> lock(m_mutex);
        // The lock was let go for the log line, so the entry is looked up again. BeginLoad returns
        // this mark to the next Load.
        m_health[id].gaveUp = true;
        return std::nullopt;
    }
    LogLine(edge ? line + " same address" : line);
    // The kept answer no longer holds: resolve afresh (once, for every stream of the ID together).
    // At the start time's edge it still does: the kept resolve, unless another stream has
    // already had a fresh one.
    if (!edge) m_cache.Forget(id, failedGeneration);
    // Runs without the mutex, as a resolve can take long and other streams need the records
    // meanwhile.
    const Resolved r = m_cache.Lookup(id, cap, signIn);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        Health &h = m_health[id];
        if (r.status != 200 || !usable(r)) {
            h.gaveUp = true;
            return std::nullopt;
        }
        // The same generation can come back at the start edge; it is not recorded as fresh, since
        // a later refusal would then pass for that of a new address.
        if (r.generation != failedGeneration) {
            h.fresh = r.generation;
            h.latest = r;
        }
    }
    // Both waits are done before returning, so the caller may send its request at once.
    if (!Pace(id) || !WaitForStart(r)) return std::nullopt;
    return r;
}

// Returns the reason not to ask, or none when the track may be fetched now.
std::optional<std::string> HostHealth::PaceCaption(const std::string &id, size_t track) {
    const std::string key = captionKey(id, track);
    while (true) {
        Clock::time_point until;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            const auto it = m_captionHealth.find(key);
            if (it == m_captionHealth.end()) return std::nullopt;  // no failure yet
            if (it->second.ended || it->second.failures >= kMaxFailures) return "the caption's host refused it";
            until = it->second.lastFailure + kFailurePause;
        }
        if (Clock::now() >= until) return std::nullopt;
        if (m_stop.Requested()) return "the service is stopping";
        m_stop.Pause(200);
    }
}

void HostHealth::CaptionFailed(const std::string &id, size_t track, bool forGood) {
    const std::string key = captionKey(id, track);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_captionHealth.size() >= kMaxHealthEntries && !m_captionHealth.count(key)) m_captionHealth.clear();
    CaptionHealth &h = m_captionHealth[key];
    ++h.failures;
    h.lastFailure = Clock::now();
    // Once ended, a track stays so: a later passing failure cannot reopen it.
    h.ended = h.ended || forGood;
}
