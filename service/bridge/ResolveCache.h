#pragma once
// Kept and in-flight resolves per video ID and viewer's height cap, whoever runs them. One
// resolve serves a whole Load: a good answer is kept a few minutes (less when its media URL says
// it expires sooner), a failure is forgotten at once so the next Load tries afresh. Requests for an ID being
// resolved wait for that resolve; at most kMaxResolves run at once, past that the answer is 503.
// A cap not yet resolved for is answered from another cap's kept resolve of the ID when its
// formats tell what the new cap plays (Reuse): the same resolve, under its generation and for no
// longer than it is kept, so a failure of either drops both.
#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "resolver/Resolver.h"

class ResolveCache {
public:
    using Clock = std::chrono::steady_clock;
    // cap: the viewer's height cap, 0 for none (the bridge's own bound).
    // signIn: the browser whose session the resolve reads, as the request that started it asked.
    using Resolve = std::function<Resolved(const std::string &id, int cap, const std::string &signIn)>;
    // What kept, a good resolve of id under another cap, plays under cap; none: resolve afresh.
    using Reuse = std::function<std::optional<Resolved>(const std::string &id, const Resolved &kept, int cap)>;

    static constexpr int kMaxResolves = 4;
    static constexpr size_t kMaxEntries = 64;
    static constexpr std::chrono::minutes kKeep{5};  // well inside a media URL's life

    explicit ResolveCache(Resolve resolve, Reuse reuse = {});

    // The resolve of id under cap: a kept one, one under way, one made from the newest kept
    // resolve of another cap, or a new one.
    // While another cap's resolve of the ID is under way, waits for it first: its formats may
    // tell this cap too.
    // A resolve it starts reads signIn's session; kept answers serve every browser alike (a
    // failure is never kept, so a Load after choosing a browser resolves afresh under it).
    Resolved Lookup(const std::string &id, int cap = 0, const std::string &signIn = {});
    // Any resolve of id: the newest kept or under way whatever its cap, else a new one with no
    // cap. For what every cap shares (the title).
    Resolved LookupAny(const std::string &id, const std::string &signIn = {});
    // Drops the kept resolves of id, whatever their cap (its media URLs no longer hold); one
    // under way stays. With a generation, only that resolve and older ones, whose addresses are
    // older still: a fresher one that another request got stays.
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
    // The answer for key reused from the newest kept resolve of its ID, kept beside it; none
    // when there is no such resolve or it does not tell. Called with m_mutex held.
    std::optional<Resolved> reuse(const std::pair<std::string, int> &key, Clock::time_point now);
    // The newest resolve of id under way, or also kept when kept is true. Called with m_mutex held.
    const Entry *newestOf(const std::string &id, Clock::time_point now, bool kept) const;

    const Resolve m_resolve;
    const Reuse m_reuse;
    std::mutex m_mutex;
    using Key = std::pair<std::string, int>;  // ID, cap
    std::map<Key, Entry> m_entries;
    int m_running = 0;
    unsigned m_generation = 0;
};
