#include "bridge/Bridge.h"

#include <thread>

#include "bridge/CaptionFetch.h"
#include "bridge/MovieFailure.h"
#include "common/Captions.h"
#include "common/Feed.h"
#include "common/Log.h"

namespace {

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
      m_search(resolverPath, resolverOptions, stop, &m_warm),
      m_resolver(std::move(resolverPath), std::move(watchUrl), std::move(resolverOptions), stop, maxHeight, &m_warm),
      m_cache([this](const std::string &id, int cap) { return m_resolver.Resolve(id, cap); },
              [this](const std::string &id, const Resolved &kept, int cap) { return m_resolver.FromKept(id, kept, cap); }),
      m_relay(stop),
      m_hls(stop, m_relay,
            {[this](const std::string &id, unsigned generation, const Relay::Failure &failure) {
                 // A live stream's playlist is the same whatever the cap.
                 return recover(id, 0, "hls", generation, failure, [](const Resolved &r) { return r.hls; });
             },
             [this](const std::string &id) { return pace(id); },
             [this](const std::string &id, unsigned generation) { flowed(id, generation); },
             [this](const std::string &id) {
                 std::lock_guard<std::mutex> lock(m_healthMutex);
                 const auto it = m_health.find(id);
                 return it == m_health.end() ? Resolved{} : it->second.latest;
             },
             [] { return UsedUp(kMaxFailures); }}) {}

void Bridge::AddRoutes(httplib::Server &server) {
    server.Get(R"(/feeds/api/videos/(.+))", [this](const httplib::Request &req, httplib::Response &res) {
        const Resolved r = m_cache.Lookup(req.matches[1], m_lastCap);
        if (r.status != 200) return AnswerFailure(r, res);
        res.set_content(FeedEntry(req.matches[1], r.title), kFeedType);
    });
    // httplib answers a HEAD through the GET handlers.
    server.Get(R"(/v/(.+))", [this](const httplib::Request &req, httplib::Response &res) {
        if (req.method == "HEAD") return headMovie(req.matches[1], req, res);
        serveMovie(req.matches[1], req, res);
    });
    // Search by words.
    server.Get("/search", [this](const httplib::Request &req, httplib::Response &res) {
        const std::string words = SearchAnswer::CleanWords(req.get_param_value("q"));
        if (words.empty()) return res.set_content(SearchAnswer::Json({}), "application/json");
        Searched s = m_search.Find(words);
        if (s.status != 200) return AnswerFailure(Resolved::Failure(s.status, s.reason, s.problem), res);
        m_thumbnails.Keep(s.found);
        res.set_content(SearchAnswer::Json(s.found), "application/json");
    });
    server.Get(R"(/thumb/(.+))", [this](const httplib::Request &req, httplib::Response &res) {
        m_thumbnails.Serve(req.matches[1], res);
    });
}

std::optional<int> Bridge::viewerCap(const httplib::Request &req) const {
    if (!req.has_param(kHeightParam)) return 0;
    const std::string text = req.get_param_value(kHeightParam);
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    const int cap = std::stoi(text);
    if (cap < 1) return std::nullopt;
    return cap >= m_resolver.MaxHeight() ? 0 : cap;  // the bridge's own bound stays the most
}

void Bridge::answerHeights(const Resolved &r, httplib::Response &res) const {
    std::string list;
    for (const int h : r.heights)
        if (h <= m_resolver.MaxHeight()) list += (list.empty() ? "" : ",") + std::to_string(h);
    if (!list.empty()) res.set_header(kHeightsHeader, list);
}

namespace {
Resolved badCap() {
    return Resolved::Failure(400, std::string(Bridge::kHeightParam) + " takes a whole number of picture lines");
}
}  // namespace

void Bridge::headMovie(const std::string &id, const httplib::Request &req, httplib::Response &res) {
    const std::optional<int> cap = viewerCap(req);
    if (!cap) return AnswerFailure(badCap(), res);
    m_lastCap = *cap;
    bool failedBefore = false;
    {
        std::lock_guard<std::mutex> lock(m_healthMutex);
        if (auto it = m_health.find(id); it != m_health.end()) {
            failedBefore = it->second.gaveUp;
            m_health.erase(it);
        }
        // A new Load asks for its captions afresh.
        const std::string prefix = id + '\n';
        for (auto it = m_captionHealth.lower_bound(prefix); it != m_captionHealth.end() && it->first.rfind(prefix, 0) == 0;)
            it = m_captionHealth.erase(it);
    }
    if (failedBefore) m_cache.Forget(id);  // a new Load does not start from an answer that failed
    const Resolved r = m_cache.Lookup(id, *cap);
    if (r.status != 200) return AnswerFailure(r, res);
    answerHeights(r, res);
    if (const long long wait = msUntil(r.availableAt); r.availableAt > 0 && wait > 0)
        res.set_header(kWaitHeader, std::to_string(wait));
    if (!r.audioUrl.empty()) {
        // The same path and query, so the sound is relayed under the same terms as the picture.
        std::string target = req.target.empty() ? req.path : req.target;
        target += target.find('?') == std::string::npos ? "?" : "&";
        res.set_header("Zembrin-Audio", target + kStreamParam + "=audio");
    }
    offerCaptions(r, res);
    res.status = 200;
}

void Bridge::offerCaptions(const Resolved &r, httplib::Response &res) {
    if (r.captions.empty()) return;
    std::vector<CaptionEntry> entries;
    for (const CaptionSource &c : r.captions) entries.push_back({c.lang, c.kind});
    res.set_header(kCaptionsHeader, CaptionsHeader(entries));
}

void Bridge::serveCaption(const std::string &id, const httplib::Request &req, httplib::Response &res) {
    const auto n = CaptionIndex(req);
    const Resolved r = m_cache.Lookup(id);
    if (r.status != 200) return AnswerNoCaption(r.reason, res);  // the movie says why, not its caption
    if (!n || *n >= r.captions.size()) return AnswerNoCaption("no such caption of this movie", res);
    const CaptionSource &c = r.captions[*n];
    const std::string key = id + '\n' + std::to_string(*n);
    const std::string line = "CAPTION " + PercentEncode(id) + " " + c.lang + ":" + c.kind;
    // As with the media: at most one request a second after a failure, kMaxFailures in a row.
    while (true) {
        Clock::time_point until;
        {
            std::lock_guard<std::mutex> lock(m_healthMutex);
            const auto it = m_captionHealth.find(key);
            if (it == m_captionHealth.end()) break;  // no failure yet
            if (it->second.ended || it->second.failures >= kMaxFailures)
                return AnswerNoCaption("the caption's host refused it", res);
            until = it->second.lastFailure + kFailurePause;
        }
        if (Clock::now() >= until) break;
        if (m_stop.Requested()) return AnswerNoCaption("the service is stopping", res);
        m_stop.Pause(200);
    }
    CaptionFetch got = CaptionFetch::Get(c.url, c.headers, m_stop);
    if (got.ok) {
        LogLine(line + " 200");
        return AnswerCaption(got.text, res);
    }
    LogLine(line + " " + std::to_string(got.status) + " " + got.why);
    {
        std::lock_guard<std::mutex> lock(m_healthMutex);
        if (m_captionHealth.size() >= kMaxHealthEntries && !m_captionHealth.count(key)) m_captionHealth.clear();
        CaptionHealth &h = m_captionHealth[key];
        ++h.failures;
        h.lastFailure = Clock::now();
        h.ended = h.ended || got.forGood;
    }
    AnswerNoCaption(got.why, res);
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

std::optional<Resolved> Bridge::recover(const std::string &id, int cap, const char *what, unsigned failedGeneration,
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
    const Resolved r = m_cache.Lookup(id, cap);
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

std::optional<Relay::Source> Bridge::reopen(const std::string &id, int cap, bool audio, const Relay::Source &failed,
                                            const Relay::Failure &failure) {
    const auto r = recover(id, cap, audio ? "audio" : "video", failed.generation, failure,
                           audio ? +[](const Resolved &r) { return !r.audioUrl.empty(); }
                                 : +[](const Resolved &) { return true; });
    if (!r) return std::nullopt;
    return sourceOf(*r, audio);
}

void Bridge::serveHls(const std::string &id, HlsTokens::Entry entry, const httplib::Request &req,
                      httplib::Response &res) {
    if (const auto failure = m_hls.Serve(id, std::move(entry), req, res)) AnswerFailure(*failure, res);
}

void Bridge::serveMovie(const std::string &id, const httplib::Request &req, httplib::Response &res) {
    if (AsksForCaption(req)) return serveCaption(id, req, res);
    if (req.has_param(HlsRoute::kParam)) {
        auto entry = m_hls.Find(id, req.get_param_value(HlsRoute::kParam));
        if (!entry) return AnswerFailure(Resolved::Failure(404, "no such address of this movie"), res);
        return serveHls(id, std::move(*entry), req, res);
    }
    const bool audio = req.has_param(kStreamParam) && req.get_param_value(kStreamParam) == "audio";
    const std::optional<int> cap = viewerCap(req);
    if (!cap) return AnswerFailure(badCap(), res);
    const Resolved r = m_cache.Lookup(id, *cap);
    if (r.status != 200) return AnswerFailure(r, res);
    if (audio && r.audioUrl.empty())
        return AnswerFailure(Resolved::Failure(404, "this movie's sound is not a stream of its own"), res);
    if (!waitForStart(r)) return AnswerFailure(Resolved::Failure(503, "the service is stopping"), res);
    if (r.hls) return serveHls(id, HlsRoute::Top(r), req, res);
    if (!pace(id)) return AnswerFailure(UsedUp(kMaxFailures), res);
    const int host = m_relay.Serve(
        sourceOf(r, audio),
        [this, id, cap = *cap, audio](const Relay::Source &failed, const Relay::Failure &failure) {
            return reopen(id, cap, audio, failed, failure);
        },
        [this, id](const Relay::Source &source) { flowed(id, source.generation); }, req, res);
    if (host != 200 && host != 206) AnswerFailure(HostAnswered(host), res);
}
