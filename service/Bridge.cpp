#include "Bridge.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <ctime>
#include <regex>

#include "Feed.h"
#include "Log.h"
#include "Process.h"
#include "Relay.h"
#include "ResolverCommand.h"

namespace {
using Clock = std::chrono::steady_clock;

// One format holding both video and audio (yt-dlp's "b"), fetched over plain http(s) so
// libmpv's demuxers open it from a redirect; HLS where nothing else is offered (live streams).
// DASH manifests are left out: they split video and audio.
constexpr char kFormat[] = "b[protocol^=http][protocol!*=dash]/b[protocol^=m3u8]";
constexpr size_t kOutputCap = size_t(32) << 20;  // a watch page's JSON with every format is a few MiB

// Headers yt-dlp lists for every request it makes; a player may send its own instead. Any other
// (an origin, a token) has to travel with the media request: then the bridge relays the media.
bool optionalHeader(std::string name) {
    for (char &c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
    return name == "user-agent" || name == "accept" || name == "accept-language" || name == "sec-fetch-mode" ||
           name == "referer";
}

bool startsWithNoCase(const std::string &text, const std::string &prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

// Printable ASCII only: nothing that could end a header line or need quoting.
bool plainUrl(const std::string &url) {
    for (unsigned char c : url)
        if (c <= 0x20 || c >= 0x7F) return false;
    return startsWithNoCase(url, "http://") || startsWithNoCase(url, "https://");
}

// The line of the resolver's errors that says most: its last "ERROR:" line, else its last line.
std::string lastErrorLine(const std::string &err) {
    std::string last, lastError;
    size_t start = 0;
    while (start < err.size()) {
        size_t end = err.find('\n', start);
        if (end == std::string::npos) end = err.size();
        std::string line = err.substr(start, end - start);
        for (char &c : line)
            if (static_cast<unsigned char>(c) < 0x20) c = ' ';
        if (line.find_first_not_of(' ') != std::string::npos) {
            last = line;
            if (line.rfind("ERROR:", 0) == 0) lastError = line;
        }
        start = end + 1;
    }
    std::string line = lastError.empty() ? last : lastError;
    if (const size_t plea = line.find("; please report this issue"); plea != std::string::npos) line.resize(plea);
    if (line.size() > 300) line.resize(300);
    return line;
}

// yt-dlp reports a video that is gone, private or unplayable with an ERROR line; a failure to
// reach the service is told apart by these words.
bool unreachable(const std::string &line) {
    for (const char *mark : {"urlopen error", "timed out", "Connection", "HTTP Error 5", "HTTP Error 429",
                             "Temporary failure", "Name or service", "Network is unreachable", "SSL"})
        if (line.find(mark) != std::string::npos) return true;
    return false;
}

Resolved failure(int status, std::string reason) {
    Resolved r;
    r.status = status;
    r.reason = std::move(reason);
    return r;
}

Resolved fromJson(const std::string &out) {
    const auto info = nlohmann::json::parse(out, nullptr, false);
    if (info.is_discarded()) return failure(502, "the resolver printed no JSON");
    if (info.is_null()) return failure(404, "the resolver found no video");
    if (!info.is_object()) return failure(502, "the resolver's JSON is not an object");
    const auto title = info.find("title");
    if (title == info.end() || !title->is_string() || title->get<std::string>().empty())
        return failure(502, "the resolver's JSON has no title");
    if (info.contains("requested_formats"))
        return failure(502, "the resolver chose separate video and audio streams");
    const auto url = info.find("url");
    if (url == info.end() || !url->is_string()) return failure(502, "the resolver's JSON has no media URL");
    if (!plainUrl(url->get<std::string>())) return failure(502, "the media URL is not a plain http or https URL");
    Resolved r;
    if (const auto headers = info.find("http_headers"); headers != info.end() && headers->is_object()) {
        bool needed = false;
        for (const auto &[name, value] : headers->items()) {
            if (!value.is_string()) continue;
            const std::string text = value.get<std::string>();
            if (name.empty() || name.find_first_of(":\r\n") != std::string::npos ||
                text.find_first_of("\r\n") != std::string::npos || text.find('\0') != std::string::npos)
                return failure(502, "the resolver's JSON has a malformed request header");
            r.headers.emplace(name, text);
            needed = needed || !optionalHeader(name);
        }
        if (!needed) r.headers.clear();
    }
    // Cookies come with a domain and a lifetime of their own; passing them on is not worth the risk.
    if (const auto cookies = info.find("cookies"); cookies != info.end() && cookies->is_string() &&
                                                   !cookies->get<std::string>().empty())
        return failure(502, "the media needs cookies");
    r.status = 200;
    r.title = title->get<std::string>();
    r.mediaUrl = url->get<std::string>();
    return r;
}

// How long a media URL is kept: kKeep, or less when the URL says it expires sooner.
Clock::duration keepFor(const std::string &url) {
    static const std::regex expire(R"([?&/]expire[=/](\d{9,11})(?:[&/]|$))");
    std::smatch m;
    Clock::duration keep = Bridge::kKeep;
    if (std::regex_search(url, m, expire)) {
        const long long left = std::stoll(m[1]) - static_cast<long long>(std::time(nullptr));
        keep = std::min(keep, Clock::duration(std::chrono::seconds(std::max(0LL, left / 2))));
    }
    return keep;
}

void answerFailure(const Resolved &r, httplib::Response &res) {
    res.status = r.status;
    res.set_content(r.reason + "\n", "text/plain");
}
}  // namespace

Bridge::Bridge(std::string resolverPath, std::string watchUrl)
    : m_resolver(std::move(resolverPath)), m_watchUrl(std::move(watchUrl)) {}

std::optional<std::string> Bridge::CheckResolver(const std::string &program, std::string &path) {
    path = FindProgram(program);
    if (path.empty()) {
        std::fprintf(stderr,
                     "zembrin-service: no resolver: %s %s; install yt-dlp, or point --resolver at one "
                     "(--resolver /path/to/yt-dlp)\n",
                     program.c_str(),
                     program.find('/') == std::string::npos ? "is not on PATH" : "is not an executable file");
        return std::nullopt;
    }
    const ProcessResult r = RunProcess({path, "--version"}, std::chrono::seconds(20), 4096);
    const std::string version = r.out.substr(0, r.out.find('\n'));
    if (r.ending != ProcessResult::Ending::Exited || r.exitCode != 0 || version.empty()) {
        std::fprintf(stderr,
                     "zembrin-service: the resolver %s does not run (%s --version failed: %s); point --resolver "
                     "at a working yt-dlp (--resolver /path/to/yt-dlp)\n",
                     path.c_str(), path.c_str(),
                     r.startError.empty() ? lastErrorLine(r.err).c_str() : r.startError.c_str());
        return std::nullopt;
    }
    return version;
}

Resolved Bridge::resolve(const std::string &id) const {
    std::string url = m_watchUrl;
    url.replace(url.find("{id}"), 4, PercentEncode(id));
    const auto started = Clock::now();
    const ProcessResult p = RunProcess(ResolveCommand(m_resolver, kFormat, url), kResolveLimit, kOutputCap);
    Resolved r;
    switch (p.ending) {
    case ProcessResult::Ending::NotStarted: r = failure(502, "cannot run " + m_resolver + ": " + p.startError); break;
    case ProcessResult::Ending::TimedOut: r = failure(504, "the resolver ran past 25 s and was stopped"); break;
    case ProcessResult::Ending::TooMuchOutput: r = failure(502, "the resolver printed too much"); break;
    case ProcessResult::Ending::Stopped: r = failure(503, "the service is stopping"); break;
    case ProcessResult::Ending::Signalled:
        r = failure(502, "the resolver died of signal " + std::to_string(p.signal));
        break;
    case ProcessResult::Ending::Exited:
        if (p.exitCode == 0) {
            r = fromJson(p.out);
        } else {
            const std::string line = lastErrorLine(p.err);
            const bool reported = line.rfind("ERROR:", 0) == 0;
            r = failure(reported && !unreachable(line) ? 404 : 502,
                        line.empty() ? "the resolver failed with exit code " + std::to_string(p.exitCode) : line);
        }
        break;
    }
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count();
    std::string log = "RESOLVE " + PercentEncode(id) + " " + std::to_string(r.status) + " " + std::to_string(ms) + "ms";
    if (r.status != 200) {
        // yt-dlp's own words when it failed; ours when its output was the trouble.
        const bool itFailed = p.ending == ProcessResult::Ending::Exited && p.exitCode != 0 && !p.err.empty();
        log += " error=" + (itFailed ? lastErrorLine(p.err) : r.reason);
    }
    LogLine(log);
    return r;
}

void Bridge::makeRoom(Clock::time_point now) {
    for (auto it = m_entries.begin(); it != m_entries.end();)
        it = it->second.expires <= now ? m_entries.erase(it) : std::next(it);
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

Resolved Bridge::Lookup(const std::string &id) {
    if (id.size() > 256) return failure(404, "no video has so long an ID");
    std::unique_lock<std::mutex> lock(m_mutex);
    const auto now = Clock::now();
    if (auto it = m_entries.find(id); it != m_entries.end()) {
        if (it->second.expires > now) {  // kept, or under way
            auto result = it->second.result;
            lock.unlock();
            return result.get();
        }
        m_entries.erase(it);  // expired: its media URL may no longer hold
    }
    if (m_running >= kMaxResolves) {
        LogLine("RESOLVE " + PercentEncode(id) + " 503 0ms error=" + std::to_string(kMaxResolves) +
                " resolves already under way");
        return failure(503, "too many resolves at once");
    }
    makeRoom(now);
    std::promise<Resolved> promise;
    const unsigned generation = ++m_generation;
    m_entries[id] = Entry{promise.get_future().share(), generation, Clock::time_point::max()};
    ++m_running;
    lock.unlock();

    Resolved r = resolve(id);
    promise.set_value(r);

    lock.lock();
    --m_running;
    if (auto it = m_entries.find(id); it != m_entries.end() && it->second.generation == generation) {
        if (r.status == 200) it->second.expires = Clock::now() + keepFor(r.mediaUrl);
        else m_entries.erase(it);  // a failure is tried afresh by the next Load
    }
    return r;
}

void Bridge::AddRoutes(httplib::Server &server) {
    server.Get(R"(/feeds/api/videos/(.+))", [this](const httplib::Request &req, httplib::Response &res) {
        const Resolved r = Lookup(req.matches[1]);
        if (r.status != 200) return answerFailure(r, res);
        res.set_content(FeedEntry(req.matches[1], r.title), kFeedType);
    });
    server.Get(R"(/v/(.+))", [this](const httplib::Request &req, httplib::Response &res) {
        serveMovie(req.matches[1], req, res);
    });
}

void Bridge::forget(const std::string &id) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (auto it = m_entries.find(id); it != m_entries.end() && it->second.expires != Clock::time_point::max())
        m_entries.erase(it);
}

void Bridge::serveMovie(const std::string &id, const httplib::Request &req, httplib::Response &res) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        const Resolved r = Lookup(id);
        if (r.status != 200) return answerFailure(r, res);
        if (r.headers.empty()) return res.set_redirect(r.mediaUrl);
        const int host = RelayMedia(r.mediaUrl, r.headers, req, res);
        if (host == 200 || host == 206) return;
        // A kept media URL that the host now refuses (hosts answer an expired one with 403,
        // 404, 410 or the like): resolve once more.
        if (attempt == 0 && host >= 400 && host < 500) {
            forget(id);
            continue;
        }
        return answerFailure(failure(502, "the media host answered " + std::to_string(host)), res);
    }
}
