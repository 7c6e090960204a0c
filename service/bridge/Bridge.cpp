#include "bridge/Bridge.h"

#include <thread>

#include "common/Feed.h"
#include "bridge/HlsPlaylist.h"
#include "common/Log.h"
#include "bridge/PlaylistFetch.h"

namespace {
void answerFailure(const Resolved &r, httplib::Response &res) {
    res.status = r.status;
    if (!r.problem.empty()) res.set_header("Zembrin-Problem", r.problem);
    res.set_content(r.reason + "\n", "text/plain");
}

Resolved usedUp() {
    return Resolved::Failure(502, "the media host failed " + std::to_string(Bridge::kMaxFailures) +
                                      " times in a row; a new Load tries afresh");
}

Resolved hostAnswered(int status) { return Resolved::Failure(502, "the media host answered " + std::to_string(status)); }

Relay::Source sourceOf(const Resolved &r, bool audio) {
    return audio ? Relay::Source{r.audioUrl, r.audioHeaders, r.generation, r.audioPiece}
                 : Relay::Source{r.mediaUrl, r.headers, r.generation, r.piece};
}

long long msUntil(long long unixTime) {
    const auto at = std::chrono::system_clock::time_point(std::chrono::seconds(unixTime));
    return std::chrono::duration_cast<std::chrono::milliseconds>(at - std::chrono::system_clock::now()).count();
}

constexpr size_t kMaxHealthEntries = 256;
}  // namespace

Bridge::Bridge(std::string resolverPath, std::string watchUrl, std::vector<std::string> resolverOptions,
               int maxHeight, const Stop &stop, WarmResolver::Limits warmLimits)
    : m_stop(stop),
      m_warm(WarmResolver::Interpreter(resolverPath), resolverPath, warmLimits, stop),
      m_resolver(std::move(resolverPath), std::move(watchUrl), std::move(resolverOptions), stop, maxHeight, &m_warm),
      m_cache([this](const std::string &id) { return m_resolver.Resolve(id); }),
      m_relay(stop) {}

void Bridge::AddRoutes(httplib::Server &server) {
    server.Get(R"(/feeds/api/videos/(.+))", [this](const httplib::Request &req, httplib::Response &res) {
        const Resolved r = m_cache.Lookup(req.matches[1]);
        if (r.status != 200) return answerFailure(r, res);
        res.set_content(FeedEntry(req.matches[1], r.title), kFeedType);
    });
    // httplib answers a HEAD through the GET handlers.
    server.Get(R"(/v/(.+))", [this](const httplib::Request &req, httplib::Response &res) {
        if (req.method == "HEAD") return headMovie(req.matches[1], req, res);
        serveMovie(req.matches[1], req, res);
    });
}

void Bridge::headMovie(const std::string &id, const httplib::Request &req, httplib::Response &res) {
    bool failedBefore = false;
    {
        std::lock_guard<std::mutex> lock(m_healthMutex);
        if (auto it = m_health.find(id); it != m_health.end()) {
            failedBefore = it->second.gaveUp;
            m_health.erase(it);
        }
    }
    if (failedBefore) m_cache.Forget(id);  // a new Load does not start from an answer that failed
    const Resolved r = m_cache.Lookup(id);
    if (r.status != 200) return answerFailure(r, res);
    if (const long long wait = msUntil(r.availableAt); r.availableAt > 0 && wait > 0)
        res.set_header(kWaitHeader, std::to_string(wait));
    if (!r.audioUrl.empty()) {
        // The same path and query, so the sound is relayed under the same terms as the picture.
        std::string target = req.target.empty() ? req.path : req.target;
        target += target.find('?') == std::string::npos ? "?" : "&";
        res.set_header("Zembrin-Audio", target + kStreamParam + "=audio");
    }
    res.status = 200;
}

bool Bridge::pace(const std::string &id) {
    while (!m_stop.Requested()) {
        Clock::time_point until;
        {
            std::lock_guard<std::mutex> lock(m_healthMutex);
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

bool Bridge::waitForStart(const Resolved &r) {
    // The host refuses the streams until then; a request before it would pass for an expiry.
    while (r.availableAt > 0 && !m_stop.Requested()) {
        const long long wait = msUntil(r.availableAt);
        if (wait <= 0) return true;
        m_stop.Pause(int(std::min(wait, 200LL)));
    }
    return !m_stop.Requested();
}

void Bridge::flowed(const std::string &id, unsigned generation) {
    std::lock_guard<std::mutex> lock(m_healthMutex);
    const auto it = m_health.find(id);
    if (it == m_health.end()) return;
    it->second.failures = 0;
    it->second.gaveUp = false;
    it->second.flowed = std::max(it->second.flowed, generation);
}

std::optional<Resolved> Bridge::recover(const std::string &id, const char *what, unsigned failedGeneration,
                                        const Relay::Failure &failure, bool (*usable)(const Resolved &)) {
    std::string line = "RETRY " + PercentEncode(id) + " " + what + " " + std::to_string(failure.status) +
                       " at=" + std::to_string(failure.at);
    bool giveUp;
    {
        std::lock_guard<std::mutex> lock(m_healthMutex);
        if (m_health.size() >= kMaxHealthEntries && !m_health.count(id)) m_health.clear();
        Health &h = m_health[id];
        ++h.failures;
        h.lastFailure = Clock::now();
        line += " failures=" + std::to_string(h.failures);
        // A fresh URL that is refused outright will not do better the next time; one that has
        // given bytes since has merely expired in its turn.
        const bool refusedOutright = failedGeneration == h.fresh && h.flowed != failedGeneration && !failure.gotBytes;
        giveUp = !failure.retryable || h.failures >= kMaxFailures || refusedOutright;
    }
    if (giveUp) {
        LogLine(line + " gave up");
        std::lock_guard<std::mutex> lock(m_healthMutex);
        m_health[id].gaveUp = true;
        return std::nullopt;
    }
    LogLine(line);
    // The kept answer no longer holds: resolve afresh (once, for every stream of the ID together).
    m_cache.Forget(id, failedGeneration);
    const Resolved r = m_cache.Lookup(id);
    {
        std::lock_guard<std::mutex> lock(m_healthMutex);
        Health &h = m_health[id];
        if (r.status != 200 || !usable(r)) {
            h.gaveUp = true;
            return std::nullopt;
        }
        if (r.generation != failedGeneration) {
            h.fresh = r.generation;
            h.latest = r;
        }
    }
    if (!pace(id) || !waitForStart(r)) return std::nullopt;
    return r;
}

std::optional<Relay::Source> Bridge::reopen(const std::string &id, bool audio, const Relay::Source &failed,
                                            const Relay::Failure &failure) {
    const auto r = recover(id, audio ? "audio" : "video", failed.generation, failure,
                           audio ? +[](const Resolved &r) { return !r.audioUrl.empty(); }
                                 : +[](const Resolved &) { return true; });
    if (!r) return std::nullopt;
    return sourceOf(*r, audio);
}

std::optional<HlsTokens::Entry> Bridge::locate(const std::string &id, const Resolved &r, const HlsTokens::Entry &from,
                                               Relay::Failure &failure, Miss &miss, std::string &why) {
    // For a live stream the newest copy of a playlist is the right answer; a segment is found
    // again by its media sequence number. A copy is fetched again only when it lacks the place.
    HlsTokens::Entry next{r.mediaUrl, r.headers, r.generation, {}, true};
    std::string key = id + "\n" + std::to_string(r.generation);
    for (const std::string &locator : from.chain) {
        std::shared_ptr<const HlsPlaylist> playlist;
        {
            std::lock_guard<std::mutex> lock(m_playlistsMutex);
            if (const auto it = m_playlists.find(key); it != m_playlists.end()) playlist = it->second;
        }
        if (!playlist || !playlist->Find(locator)) {
            const PlaylistFetch p = PlaylistFetch::Get(next.url, next.headers, m_stop);
            if (!p.ok) {
                failure = p.failure;
                why = p.why;
                miss = Miss::Fetch;
                return std::nullopt;
            }
            auto fresh = std::make_shared<HlsPlaylist>();
            if (!fresh->Parse(p.text, p.url, why)) {
                miss = Miss::Bad;
                return std::nullopt;
            }
            playlist = fresh;
            std::lock_guard<std::mutex> lock(m_playlistsMutex);
            if (m_playlists.size() >= 64) m_playlists.clear();
            m_playlists[key] = playlist;
        }
        const HlsPlaylist::Item *item = playlist->Find(locator);
        if (!item) {
            why = "the live stream's playlist no longer holds that part";
            miss = Miss::Gone;
            return std::nullopt;
        }
        next.url = item->url;
        next.playlist = item->playlist;
        next.chain.push_back(locator);
        key += "\n" + locator;
    }
    return next;
}

std::optional<HlsTokens::Entry> Bridge::reopenHls(const std::string &id, const HlsTokens::Entry &failed,
                                                  Relay::Failure failure, std::string &why) {
    unsigned generation = failed.generation;
    while (true) {
        const auto r = recover(id, "hls", generation, failure, [](const Resolved &r) { return r.hls; });
        if (!r) return std::nullopt;
        generation = r->generation;
        Miss miss = Miss::Bad;
        if (auto next = locate(id, *r, failed, failure, miss, why)) return next;
        if (miss != Miss::Fetch) return std::nullopt;
    }
}

void Bridge::serveHls(const std::string &id, HlsTokens::Entry entry, const httplib::Request &req,
                      httplib::Response &res) {
    if (!pace(id)) return answerFailure(usedUp(), res);
    Resolved latest;
    {
        std::lock_guard<std::mutex> lock(m_healthMutex);
        if (const auto it = m_health.find(id); it != m_health.end()) latest = it->second.latest;
    }
    if (latest.hls && latest.generation > entry.generation) {
        // An address of a resolve that has since failed: the same place in the fresh one,
        // without asking the host for the old address again.
        Relay::Failure failure;
        Miss miss = Miss::Bad;
        std::string why;
        auto moved = locate(id, latest, entry, failure, miss, why);
        if (!moved && miss == Miss::Fetch) {
            entry.generation = latest.generation;
            moved = reopenHls(id, entry, failure, why);
        }
        if (!moved) return answerFailure(Resolved::Failure(miss == Miss::Gone ? 404 : 502, why), res);
        entry = *moved;
    }
    if (!entry.playlist) {
        const std::vector<std::string> chain = entry.chain;
        const int host = m_relay.Serve(
            Relay::Source{entry.url, entry.headers, entry.generation},
            [this, id, chain](const Relay::Source &failed, const Relay::Failure &failure) -> std::optional<Relay::Source> {
                std::string why;
                const auto next = reopenHls(id, HlsTokens::Entry{failed.url, failed.headers, failed.generation, chain, false},
                                            failure, why);
                if (!next) {
                    if (!why.empty()) LogLine("HLS " + PercentEncode(id) + " " + why);
                    return std::nullopt;
                }
                return Relay::Source{next->url, next->headers, next->generation};
            },
            [this, id](const Relay::Source &source) { flowed(id, source.generation); }, req, res);
        if (host != 200 && host != 206) answerFailure(hostAnswered(host), res);
        return;
    }
    while (true) {
        const PlaylistFetch fetched = PlaylistFetch::Get(entry.url, entry.headers, m_stop);
        std::string why = fetched.why;
        if (fetched.ok) {
            HlsPlaylist playlist;
            if (!playlist.Parse(fetched.text, fetched.url, why)) return answerFailure(Resolved::Failure(502, why), res);
            std::vector<std::string> addresses;
            for (const HlsPlaylist::Item &item : playlist.Items()) {
                HlsTokens::Entry e{item.url, entry.headers, entry.generation, entry.chain, item.playlist};
                e.chain.push_back(item.locator);
                addresses.push_back("/v/" + PercentEncode(id) + "?" + kHlsParam + "=" + m_tokens.Mint(id, e));
            }
            res.set_content(playlist.Rewrite(addresses), "application/vnd.apple.mpegurl");
            return;
        }
        if (fetched.tooLarge) return answerFailure(Resolved::Failure(502, why), res);
        const auto next = reopenHls(id, entry, fetched.failure, why);
        if (!next) return answerFailure(Resolved::Failure(502, why), res);
        entry = *next;
    }
}

void Bridge::serveMovie(const std::string &id, const httplib::Request &req, httplib::Response &res) {
    if (req.has_param(kHlsParam)) {
        auto entry = m_tokens.Find(id, req.get_param_value(kHlsParam));
        if (!entry) return answerFailure(Resolved::Failure(404, "no such address of this movie"), res);
        return serveHls(id, std::move(*entry), req, res);
    }
    const bool audio = req.has_param(kStreamParam) && req.get_param_value(kStreamParam) == "audio";
    const Resolved r = m_cache.Lookup(id);
    if (r.status != 200) return answerFailure(r, res);
    if (audio && r.audioUrl.empty())
        return answerFailure(Resolved::Failure(404, "this movie's sound is not a stream of its own"), res);
    if (!waitForStart(r)) return answerFailure(Resolved::Failure(503, "the service is stopping"), res);
    if (r.hls) return serveHls(id, HlsTokens::Entry{r.mediaUrl, r.headers, r.generation, {}, true}, req, res);
    if (!pace(id)) return answerFailure(usedUp(), res);
    const int host = m_relay.Serve(
        sourceOf(r, audio),
        [this, id, audio](const Relay::Source &failed, const Relay::Failure &failure) {
            return reopen(id, audio, failed, failure);
        },
        [this, id](const Relay::Source &source) { flowed(id, source.generation); }, req, res);
    if (host != 200 && host != 206) answerFailure(hostAnswered(host), res);
}
