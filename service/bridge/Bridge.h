#pragma once
// Bridge mode's answers to the routes of the wire (common/Routes): the feed route answers the
// resolved title, the movie route relays the resolved media (picture and sound apart when the
// resolve names them apart; a live stream through HlsRoute) and the captions, under the
// hosts' health (HostHealth). Who resolves (Resolver) and what is kept (ResolveCache) live
// apart from the routes; so does the relay. Nothing passes between routes but the kept resolve.
#include <httplib.h>

#include <memory>
#include <optional>
#include <string>

#include "bridge/HlsRoute.h"
#include "bridge/HostHealth.h"
#include "bridge/Keeper.h"
#include "bridge/Relay.h"
#include "bridge/ResolveCache.h"
#include "bridge/Store.h"
#include "bridge/Thumbnails.h"
#include "common/Routes.h"
#include "common/Stop.h"
#include "resolver/FlatList.h"
#include "resolver/Resolver.h"
#include "resolver/Search.h"

class Bridge : public Answers {
public:
    // resolverOptions go to every resolve (its cache, its JavaScript runtime); maxHeight caps
    // the picture's lines.
    Bridge(std::string resolverPath, std::string watchUrl, std::vector<std::string> resolverOptions, int maxHeight,
           const Stop &stop, WarmResolver::Limits warmLimits = {}, std::string storeFolder = {});
    ~Bridge();

    void AddRoutes(httplib::Server &server);
    // Queues again the keeps the store's request files hold; after the port is told, so the
    // first line out stays the port.
    void ResumeKeeps();
    // Threads for the server: requests waiting on a resolve hold one each, so leave room for
    // the movie route.
    static constexpr int kThreads = 4 * ResolveCache::kMaxResolves;

    // The title: from whichever resolve of the ID is kept or under way, so a Load's lookup and
    // its movie share one resolve whatever the cap.
    void Feed(const std::string &id, const httplib::Request &req, httplib::Response &res) override;
    // A Load begins. Names the heights, the wait, the sound's address and the captions.
    void MovieHead(const std::string &id, const httplib::Request &req, httplib::Response &res) override;
    void Movie(const std::string &id, const httplib::Request &req, httplib::Response &res) override;
    // A track is fetched from its host when asked for, from the resolve of the movie's own cap,
    // under the media's pace; a refusal ends that track for the Load, never the movie: a track
    // that cannot be had is answered without cues.
    void Caption(const std::string &id, std::optional<size_t> n, const httplib::Request &req,
                 httplib::Response &res) override;
    void Search(const std::string &words, const httplib::Request &req, httplib::Response &res) override;
    void Thumbnail(const std::string &id, httplib::Response &res) override;
    // A page through the resolver's flat read (FlatList), kept a while like a search.
    void List(const std::string &listId, const ListPage &page, const httplib::Request &req,
              httplib::Response &res) override;
    // What the store's files hold, with this run's keeps under way; no videos without --store.
    void Kept(const httplib::Request &req, httplib::Response &res) override;

private:
    // The viewer's cap a movie request asks for: 0 for none or one at or above the bridge's
    // bound, nothing when the parameter is not a whole number of lines.
    std::optional<int> viewerCap(const httplib::Request &req) const;
    // The browser whose signed-in session the request's resolves read: empty for none, nothing
    // when the parameter names no browser the resolver reads.
    static std::optional<std::string> signIn(const httplib::Request &req);
    // Names the heights of r the viewer may choose, up to the bridge's bound, in the HEAD.
    void answerHeights(const Resolved &r, httplib::Response &res) const;
    // After a failed request to the media host: the source to go on from, or none.
    std::optional<Relay::Source> reopen(const std::string &id, int cap, const std::string &signIn, bool audio,
                                        const Relay::Source &failed, const Relay::Failure &failure);
    // A live stream's playlist or segment; failures answered here.
    // The routes of a kept video, answered from the store alone; false when id is not kept.
    // Whether the store answers id: false when nothing of it is kept; true with v the kept video,
    // or with v empty when its files are damaged (answered 410 with why, here).
    bool findKept(const std::string &id, httplib::Response &res, std::optional<KeptVideo> &v);
    bool keptHead(const std::string &id, const httplib::Request &req, httplib::Response &res);
    bool keptMovie(const std::string &id, const httplib::Request &req, httplib::Response &res);
    bool keptCaption(const std::string &id, std::optional<size_t> n, httplib::Response &res);
    void keepRoute(const std::string &id, const httplib::Request &req, httplib::Response &res);
    void serveHls(const std::string &id, HlsTokens::Entry entry, const httplib::Request &req,
                  httplib::Response &res);

    const Stop &m_stop;
    WarmResolver m_warm;
    ::Search m_search;
    FlatList m_lists;
    Thumbnails m_thumbnails;
    Resolver m_resolver;
    ResolveCache m_cache;
    Relay m_relay;
    HostHealth m_health;
    HlsRoute m_hls;  // after what it uses
    std::unique_ptr<Store> m_store;    // none without --store
    std::unique_ptr<Keeper> m_keeper;  // goes first: its workers use the rest
};
