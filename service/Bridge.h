#pragma once
// Bridge mode's routes: the feed route answers the resolved title, the movie route redirects to
// the resolved media URL, or relays the media when the host wants request headers of its own.
// Who resolves (Resolver) and what is kept (ResolveCache) live apart from the routes.
#include <httplib.h>

#include <string>

#include "Relay.h"
#include "ResolveCache.h"
#include "Resolver.h"
#include "Stop.h"

class Bridge {
public:
    // resolverOptions go to every resolve (its cache, its JavaScript runtime).
    Bridge(std::string resolverPath, std::string watchUrl, std::vector<std::string> resolverOptions, const Stop &stop,
           WarmResolver::Limits warmLimits = {});

    void AddRoutes(httplib::Server &server);
    // Threads for the server: requests waiting on a resolve hold one each, so leave room for
    // the movie route.
    static constexpr int kThreads = 4 * ResolveCache::kMaxResolves;

private:
    void serveMovie(const std::string &id, const httplib::Request &req, httplib::Response &res);

    WarmResolver m_warm;
    Resolver m_resolver;
    ResolveCache m_cache;
    Relay m_relay;
};
