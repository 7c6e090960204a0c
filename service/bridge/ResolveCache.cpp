/*
 * Shares one resolve among callers by entering its future in a map before the work starts. Lookup
 * tries an entry for the same ID and cap, then one made by reuse, then waits for another cap's
 * resolve, and last starts its own. An entry's expires time doubles as its state, the largest
 * value meaning under way. m_mutex guards the map and both counters; Lookup and LookupAny let it
 * go while a resolve runs or is waited for.
 */
#include "bridge/ResolveCache.h"

#include <ctime>
#include <regex>

#include "common/Feed.h"
#include "common/Log.h"

ResolveCache::ResolveCache(Resolve resolve, Reuse reuse) : m_resolve(std::move(resolve)), m_reuse(std::move(reuse)) {}

ResolveCache::Clock::duration ResolveCache::KeepFor(const std::string &url, long long unixNow) {
    static const std::regex expire(R"([?&/]expire[=/](\d{9,11})(?:[&/]|$))");
    std::smatch m;
    Clock::duration keep = kKeep;
    if (std::regex_search(url, m, expire)) {
        // A URL naming 1000000400, read at 1000000000, has 400 seconds left and is kept 200; one
        // with an hour left would get 1800 and is cut to kKeep. A time already past gives zero, so
        // its entry counts as expired from the start.
        const long long left = std::stoll(m[1]) - unixNow;
        keep = std::min(keep, Clock::duration(std::chrono::seconds(std::max(0LL, left / 2))));
    }
    return keep;
}

void ResolveCache::makeRoom(Clock::time_point now) {
    for (auto it = m_entries.begin(); it != m_entries.end();)
        it = it->second.expires <= now ? m_entries.erase(it) : std::next(it);
    // Goes on until one place is free for the caller's insert, giving up the entry nearest its
    // expiry first.
    while (m_entries.size() >= kMaxEntries) {
        auto oldest = m_entries.end();
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
            if (it->second.expires != Clock::time_point::max() &&
                (oldest == m_entries.end() || it->second.expires < oldest->second.expires))
                oldest = it;
        if (oldest == m_entries.end()) return;  // all under way: at most kMaxResolves of them
        m_entries.erase(oldest);
    }
}

std::optional<Resolved> ResolveCache::reuse(const Key &key, Clock::time_point now) {
    if (!m_reuse) return std::nullopt;
    const Entry *newest = nullptr;
    for (auto it = m_entries.lower_bound(Key{key.first, 0}); it != m_entries.end() && it->first.first == key.first; ++it)
        if (it->second.expires != Clock::time_point::max() && it->second.expires > now &&
            (!newest || it->second.generation > newest->generation))
            newest = &it->second;
    if (!newest) return std::nullopt;
    // Copied because makeRoom below may erase the entry newest points to. The get can block
    // briefly, since Lookup sets expires before it fills the promise, but filling takes no lock,
    // so the wait ends. m_reuse runs with m_mutex held and must not call back into the cache.
    const Entry from = *newest;
    std::optional<Resolved> r = m_reuse(key.first, from.result.get(), key.second);
    if (!r) return std::nullopt;
    makeRoom(now);
    std::promise<Resolved> answer;
    answer.set_value(*r);
    const auto keep = std::min(KeepFor(r->mediaUrl, std::time(nullptr)), KeepFor(r->audioUrl, std::time(nullptr)));
    // With 120 seconds left on the source entry, a new URL good for 300 is still kept only 120.
    m_entries[key] = Entry{answer.get_future().share(), from.generation, std::min(from.expires, now + keep)};
    return r;
}

Resolved ResolveCache::Lookup(const std::string &id, int cap, const std::string &signIn) {
    if (id.size() > 256) return Resolved::Failure(404, "no video has so long an ID");
    std::unique_lock<std::mutex> lock(m_mutex);
    const auto now = Clock::now();
    const Key key{id, cap};
    if (auto it = m_entries.find(key); it != m_entries.end()) {
        if (it->second.expires > now) {  // kept, or under way
            // A copy of the future lets the wait go on without the lock, even if the entry is
            // erased meanwhile.
            auto result = it->second.result;
            lock.unlock();
            return result.get();
        }
        m_entries.erase(it);  // expired: its media URL may no longer hold
    }
    if (std::optional<Resolved> r = reuse(key, now)) return *r;
    if (m_reuse) {
        if (const Entry *other = newestOf(id, now, false)) {
            auto pending = other->result;
            lock.unlock();
            pending.wait();
            // Starts over: a good result is now kept for reuse to try, while a failed one is gone
            // and a new resolve can begin.
            return Lookup(id, cap, signIn);
        }
    }
    // Checked and raised under one hold of the lock, so two callers cannot both take the last
    // place. Those merely waiting do not count.
    if (m_running >= kMaxResolves) {
        LogLine("RESOLVE " + PercentEncode(id) + " 503 0ms error=" + std::to_string(kMaxResolves) +
                " resolves already under way");
        return Resolved::Failure(503, "too many resolves at once");
    }
    makeRoom(now);
    std::promise<Resolved> promise;
    const unsigned generation = ++m_generation;
    m_entries[key] = Entry{promise.get_future().share(), generation, Clock::time_point::max()};
    ++m_running;
    lock.unlock();

    Resolved r = m_resolve(id, cap, signIn);
    r.generation = generation;

    // Kept before it is told, so whoever waited on it finds it kept.
    lock.lock();
    --m_running;
    if (auto it = m_entries.find(key); it != m_entries.end() && it->second.generation == generation) {
        if (r.status == 200)
            it->second.expires = Clock::now() + std::min(KeepFor(r.mediaUrl, std::time(nullptr)),
                                                          KeepFor(r.audioUrl, std::time(nullptr)));
        else m_entries.erase(it);  // a failure is tried afresh by the next Load
    }
    lock.unlock();
    promise.set_value(r);
    return r;
}

const ResolveCache::Entry *ResolveCache::newestOf(const std::string &id, Clock::time_point now, bool kept) const {
    const Entry *newest = nullptr;
    for (auto it = m_entries.lower_bound(Key{id, 0}); it != m_entries.end() && it->first.first == id; ++it) {
        const bool underWay = it->second.expires == Clock::time_point::max();
        if ((underWay || (kept && it->second.expires > now)) && (!newest || it->second.generation > newest->generation))
            newest = &it->second;
    }
    return newest;
}

Resolved ResolveCache::LookupAny(const std::string &id, const std::string &signIn) {
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (const Entry *e = newestOf(id, Clock::now(), true)) {
            auto result = e->result;
            lock.unlock();
            return result.get();
        }
    }
    // The lock above is released by now, as Lookup takes the same non-recursive mutex.
    return Lookup(id, 0, signIn);
}

void ResolveCache::Forget(const std::string &id, unsigned generation) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto it = m_entries.lower_bound(Key{id, 0}); it != m_entries.end() && it->first.first == id;) {
        // With generations 3 and 5 kept, forgetting 4 drops 3 and leaves 5. Generations start at
        // 1, which frees 0 to mean no limit.
        const bool drop = it->second.expires != Clock::time_point::max() &&
                          (generation == 0 || it->second.generation <= generation);
        it = drop ? m_entries.erase(it) : std::next(it);
    }
}
