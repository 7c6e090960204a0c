/*
 * Serves a video's title as a feed entry, and its movie by redirect or relay. Both routes look the
 * ID up in one cache, filled through the resolver. A failed lookup is answered with its own status
 * and reason.
 */
#include "Bridge.h"

#include "Feed.h"

namespace {
void answerFailure(const Resolved &r, httplib::Response &res) {
    res.status = r.status;
    res.set_content(r.reason + "\n", "text/plain");
}
}  // namespace

// The path is copied for m_warm before m_resolver takes it by move, so the class must declare
// m_warm first.
Bridge::Bridge(std::string resolverPath, std::string watchUrl, std::vector<std::string> resolverOptions,
               const Stop &stop, WarmResolver::Limits warmLimits)
    : m_warm(WarmResolver::Interpreter(resolverPath), resolverPath, warmLimits, stop),
      m_resolver(std::move(resolverPath), std::move(watchUrl), std::move(resolverOptions), stop, &m_warm),
      m_cache([this](const std::string &id) { return m_resolver.Resolve(id); }),
      m_relay(stop) {}

// The handlers capture this, so the Bridge must outlive the server's use of them.
void Bridge::AddRoutes(httplib::Server &server) {
    server.Get(R"(/feeds/api/videos/(.+))", [this](const httplib::Request &req, httplib::Response &res) {
        const Resolved r = m_cache.Lookup(req.matches[1]);
        if (r.status != 200) return answerFailure(r, res);
        res.set_content(FeedEntry(req.matches[1], r.title), kFeedType);
    });
    server.Get(R"(/v/(.+))", [this](const httplib::Request &req, httplib::Response &res) {
        serveMovie(req.matches[1], req, res);
    });
}

void Bridge::serveMovie(const std::string &id, const httplib::Request &req, httplib::Response &res) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        const Resolved r = m_cache.Lookup(id);
        if (r.status != 200) return answerFailure(r, res);
        // A redirect cannot make the client send these headers, so results with headers are
        // relayed.
        if (r.headers.empty()) return res.set_redirect(r.mediaUrl);
        const int host = m_relay.Serve(r.mediaUrl, r.headers, req, res);
        if (host == 200 || host == 206) return;
        // A kept media URL that the host now refuses (hosts answer an expired one with 403,
        // 404, 410 or the like): resolve once more.
        if (attempt == 0 && host >= 400 && host < 500) {
            // Otherwise the second Lookup could return the refused URL. Two 403s end as 502; a 500
            // does so at once.
            m_cache.Forget(id);
            continue;
        }
        return answerFailure(Resolved::Failure(502, "the media host answered " + std::to_string(host)), res);
    }
}
