#pragma once
// How the media hosts have done for each ID since its Load began, and what to do after a failed
// request: the one retry policy of the relay, the live stream's addresses and the caption fetch.
// At most one request a second after a failure, kMaxFailures in a row; a failure that a fresh
// resolve may get over resolves afresh (once for every stream of the ID together). A refusal
// just after an address's start time is the host's clock running behind the one the resolver
// reported: the same address is asked again, under the same pace and count, before a fresh resolve.
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "bridge/Relay.h"
#include "bridge/ResolveCache.h"
#include "common/FailureAnswer.h"
#include "common/Stop.h"
#include "resolver/Resolver.h"

class HostHealth {
public:
    // Failed requests to the media host per ID since bytes last came, and the least time
    // between them.
    static constexpr int kMaxFailures = 5;
    static constexpr std::chrono::seconds kFailurePause{1};
    // How long after an address's start time a refusal is still taken for the host's clock.
    static constexpr std::chrono::seconds kStartEdge{4};

    HostHealth(const Stop &stop, ResolveCache &cache);

    // A Load of id begins: its media and captions are asked afresh. True when the last
    // failure of its previous Load was not got over.
    bool BeginLoad(const std::string &id);
    // Waits until the pause after the ID's last failure is over; false when the ID has used up
    // its failures or the service stops.
    bool Pace(const std::string &id);
    // Bytes came from an address of resolve `generation`: the failures before them are over.
    void Flowed(const std::string &id, unsigned generation);
    // After a failed request for an address of resolve failedGeneration, held back until Unix
    // time failedOpensAt (0: not held back): counts and logs it (what names the stream in the
    // RETRY line), resolves afresh under cap when that may help and waits out the pause. The
    // resolve to go on from (the same one when refused at its start time's edge), or none when
    // usable says it will not do. signIn: the browser a fresh resolve reads, as the failed
    // request asked.
    std::optional<Resolved> Recover(const std::string &id, int cap, const char *what, unsigned failedGeneration,
                                    long long failedOpensAt, const Relay::Failure &failure,
                                    bool (*usable)(const Resolved &), const std::string &signIn = {});
    // Whether a failure of an address held back until opensAt (Unix time, 0: not held back) is
    // a refusal at its start time's edge, at unixNowMs.
    static bool AtStartEdge(long long opensAt, const Relay::Failure &failure, long long unixNowMs);
    // The fresh resolve made after the ID's last failure (not hls when none).
    Resolved Latest(const std::string &id);
    // Waits until r's streams may be asked for (their start time); false when the service stops.
    bool WaitForStart(const Resolved &r) const;
    // The answer when an ID has used up its failures.
    static FailureAnswer UsedUp();
    // The answer when the media host answered status instead of the media.
    static FailureAnswer HostAnswered(int status) { return {502, "the media host answered " + std::to_string(status), {}}; }

    // Captions, per ID and track, under the same pace: none when the track may be asked for
    // now, else why not (refused for good, too many failures, the service stopping).
    std::optional<std::string> PaceCaption(const std::string &id, size_t track);
    void CaptionFailed(const std::string &id, size_t track, bool forGood);

private:
    using Clock = std::chrono::steady_clock;
    struct Health {
        int failures = 0;
        Clock::time_point lastFailure{};
        unsigned fresh = 0;  // the resolve made after a failure, 0 when none
        bool gaveUp = false;  // the last failure was not got over
        Resolved latest;      // that fresh resolve: HLS addresses of older ones are moved to it
        unsigned flowed = 0;  // the newest resolve whose addresses have given bytes
    };
    struct CaptionHealth {
        Clock::time_point lastFailure{};
        int failures = 0;
        bool ended = false;  // refused for good: not asked again in this Load
    };

    const Stop &m_stop;
    ResolveCache &m_cache;
    std::mutex m_mutex;
    std::map<std::string, Health> m_health;
    std::map<std::string, CaptionHealth> m_captionHealth;  // by ID and track
};
