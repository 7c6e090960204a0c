#pragma once
// Kept and in-flight resolves per video ID and viewer's height cap, whoever runs them. One
// resolve serves a whole Load: a good answer is kept a few minutes (less when its media URL says
// it expires sooner), a failure is forgotten at once so the next Load tries afresh. Requests for an ID being
// resolved wait for that resolve; at most kMaxResolves run at once, past that the answer is 503.
#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "resolver/Resolver.h"

class ResolveCache {
public:
    using Clock = std::chrono::steady_clock;
    // cap: the viewer's height cap, 0 for none (the bridge's own bound).
    using Resolve = std::function<Resolved(const std::string &id, int cap)>;

    static constexpr int kMaxResolves = 4;
    static constexpr size_t kMaxEntries = 64;
    static constexpr std::chrono::minutes kKeep{5};  // well inside a media URL's life

    explicit ResolveCache(Resolve resolve);

    // The resolve of id under cap: a kept one, one under way, or a new one. Each cap is a
    // resolve of its own: its formats differ.
    Resolved Lookup(const std::string &id, int cap = 0);
    // Drops the kept resolves of id, whatever their cap (its media URLs no longer hold); one
    // under way stays. With a generation, only that resolve: a fresher one that another request got stays.
    void Forget(const std::string &id, unsigned generation = 0);

    // How long a good answer for url is kept, counted from unixNow: kKeep, or half what is left
    // of the URL's own life when it names one ("expire=<unix time>").
    static Clock::duration KeepFor(const std::string &url, long long unixNow);

private:
    struct Entry {
        std::shared_future<Resolved> result;
        unsigned generation = 0;
        Clock::time_point expires = Clock::time_point::max();  // max: under way
    };

    void makeRoom(Clock::time_point now);

    const Resolve m_resolve;
    std::mutex m_mutex;
    using Key = std::pair<std::string, int>;  // ID, cap
    std::map<Key, Entry> m_entries;
    int m_running = 0;
    unsigned m_generation = 0;
};
