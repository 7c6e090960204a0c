#pragma once
// Bridge mode's routes: the feed route answers the resolved title, the movie route relays the
// resolved media (picture and sound apart when the resolve names them apart; a live stream
// through HlsRoute). The movie route keeps count of the media host's failures per ID. Who
// resolves (Resolver) and what is kept (ResolveCache) live apart from the routes; so does the relay.
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "bridge/HlsRoute.h"
#include "bridge/Relay.h"
#include "bridge/ResolveCache.h"
#include "bridge/Thumbnails.h"
#include "resolver/Resolver.h"
#include "resolver/Search.h"
#include "common/Stop.h"

class Bridge {
public:
    // resolverOptions go to every resolve (its cache, its JavaScript runtime); maxHeight caps
    // the picture's lines.
    Bridge(std::string resolverPath, std::string watchUrl, std::vector<std::string> resolverOptions, int maxHeight,
           const Stop &stop, WarmResolver::Limits warmLimits = {});

    void AddRoutes(httplib::Server &server);
    // Threads for the server: requests waiting on a resolve hold one each, so leave room for
    // the movie route.
    static constexpr int kThreads = 4 * ResolveCache::kMaxResolves;
    // Failed requests to the media host per ID since bytes last came, and the least time
    // between them.
    static constexpr int kMaxFailures = 5;
    static constexpr std::chrono::seconds kFailurePause{1};
    // The query parameter that asks the movie route for the sound.
    static constexpr char kStreamParam[] = "zembrin-stream";
    // The HEAD's header that tells how many milliseconds the movie must wait for its start.
    static constexpr char kWaitHeader[] = "Zembrin-Wait";
    // The query parameter with the viewer's height cap (picture lines), below the bridge's own
    // bound; and the HEAD's header listing the heights the video has up to that bound.
    static constexpr char kHeightParam[] = "zembrin-height";
    static constexpr char kHeightsHeader[] = "Zembrin-Heights";

private:
    using Clock = std::chrono::steady_clock;
    // How the media host has done for an ID since its Load began.
    struct Health {
        int failures = 0;
        Clock::time_point lastFailure{};
        unsigned fresh = 0;  // the resolve made after a failure, 0 when none
        bool gaveUp = false;  // the last failure was not got over
        Resolved latest;      // that fresh resolve: HLS addresses of older ones are moved to it
        unsigned flowed = 0;  // the newest resolve whose addresses have given bytes
    };

    void serveMovie(const std::string &id, const httplib::Request &req, httplib::Response &res);
    // Captions: the HEAD names the resolve's tracks; a track is fetched from its host when asked
    // for, under the media's pace (one request a second after a failure); a refusal ends that
    // track for the Load, never the movie: a track that cannot be had is answered without cues.
    static void offerCaptions(const Resolved &r, httplib::Response &res);
    void serveCaption(const std::string &id, const httplib::Request &req, httplib::Response &res);
    // The viewer's cap a movie request asks for: 0 for none or one at or above the bridge's
    // bound, nothing when the parameter is not a whole number of lines.
    std::optional<int> viewerCap(const httplib::Request &req) const;
    // Names the heights of r the viewer may choose, up to the bridge's bound, in the HEAD.
    void answerHeights(const Resolved &r, httplib::Response &res) const;
    // A HEAD of the movie route: a Load begins. Names the sound's address when it has one.
    void headMovie(const std::string &id, const httplib::Request &req, httplib::Response &res);
    // After a failed request to the media host: counts it, logs it, waits out the pause and
    // resolves afresh when that may help; the source to go on from, or none.
    std::optional<Relay::Source> reopen(const std::string &id, int cap, bool audio, const Relay::Source &failed,
                                        const Relay::Failure &failure);
    // The part of reopen that every kind of media shares: counts and logs the failure (what
    // names the stream in the RETRY line), resolves afresh when that may help and waits out the
    // pause. The fresh resolve (under the viewer's cap), or none when usable says it will not do.
    std::optional<Resolved> recover(const std::string &id, int cap, const char *what, unsigned failedGeneration,
                                    const Relay::Failure &failure, bool (*usable)(const Resolved &));
    // A live stream's playlist or segment; failures answered here.
    void serveHls(const std::string &id, HlsTokens::Entry entry, const httplib::Request &req,
                  httplib::Response &res);
    // Waits until the pause after the ID's last failure is over; false when the ID has used up
    // its failures or the service stops.
    bool pace(const std::string &id);
    // Waits until r's streams may be asked for (their start time); false when the service stops.
    bool waitForStart(const Resolved &r);
    // Bytes came from an address of resolve `generation`: the failures before them are over.
    void flowed(const std::string &id, unsigned generation);

    const Stop &m_stop;
    WarmResolver m_warm;
    // Search by words: the route GET /search and its pictures, GET /thumb/<ID>.
    Search m_search;
    Thumbnails m_thumbnails;
    Resolver m_resolver;
    ResolveCache m_cache;
    Relay m_relay;
    std::mutex m_healthMutex;
    std::map<std::string, Health> m_health;
    struct CaptionHealth {
        Clock::time_point lastFailure{};
        int failures = 0;
        bool ended = false;  // refused for good: not asked again in this Load
    };
    std::map<std::string, CaptionHealth> m_captionHealth;  // by ID and track, under m_healthMutex
    // The viewer's cap the movie route was last asked for: a title lookup resolves under it, so
    // the Load's movie takes the same resolve.
    std::atomic_int m_lastCap{0};
    HlsRoute m_hls;  // after what it uses
};
