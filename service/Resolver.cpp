#include "Resolver.h"

#include <nlohmann/json.hpp>

#include "Feed.h"
#include "Log.h"
#include "Process.h"

namespace {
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

}  // namespace

std::string LastErrorLine(const std::string &err) {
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

namespace {
// yt-dlp reports a video that is gone, private or unplayable with an ERROR line; a failure to
// reach the service is told apart by these words.
bool unreachable(const std::string &line) {
    for (const char *mark : {"urlopen error", "timed out", "Connection", "HTTP Error 5", "HTTP Error 429",
                             "Temporary failure", "Name or service", "Network is unreachable", "SSL"})
        if (line.find(mark) != std::string::npos) return true;
    return false;
}

}  // namespace

Resolved Resolved::Failure(int status, std::string reason) {
    Resolved r;
    r.status = status;
    r.reason = std::move(reason);
    return r;
}

Resolved Resolver::FromJson(const std::string &out) {
    const auto info = nlohmann::json::parse(out, nullptr, false);
    if (info.is_discarded()) return Resolved::Failure(502, "the resolver printed no JSON");
    if (info.is_null()) return Resolved::Failure(404, "the resolver found no video");
    if (!info.is_object()) return Resolved::Failure(502, "the resolver's JSON is not an object");
    const auto title = info.find("title");
    if (title == info.end() || !title->is_string() || title->get<std::string>().empty())
        return Resolved::Failure(502, "the resolver's JSON has no title");
    if (info.contains("requested_formats"))
        return Resolved::Failure(502, "the resolver chose separate video and audio streams");
    const auto url = info.find("url");
    if (url == info.end() || !url->is_string()) return Resolved::Failure(502, "the resolver's JSON has no media URL");
    if (!plainUrl(url->get<std::string>())) return Resolved::Failure(502, "the media URL is not a plain http or https URL");
    Resolved r;
    if (const auto headers = info.find("http_headers"); headers != info.end() && headers->is_object()) {
        bool needed = false;
        for (const auto &[name, value] : headers->items()) {
            if (!value.is_string()) continue;
            const std::string text = value.get<std::string>();
            if (name.empty() || name.find_first_of(":\r\n") != std::string::npos ||
                text.find_first_of("\r\n") != std::string::npos || text.find('\0') != std::string::npos)
                return Resolved::Failure(502, "the resolver's JSON has a malformed request header");
            r.headers.emplace(name, text);
            needed = needed || !optionalHeader(name);
        }
        if (!needed) r.headers.clear();
    }
    // Cookies come with a domain and a lifetime of their own; passing them on is not worth the risk.
    if (const auto cookies = info.find("cookies"); cookies != info.end() && cookies->is_string() &&
                                                   !cookies->get<std::string>().empty())
        return Resolved::Failure(502, "the media needs cookies");
    r.status = 200;
    r.title = title->get<std::string>();
    r.mediaUrl = url->get<std::string>();
    return r;
}

Resolver::Resolver(std::string path, std::string watchUrl, std::vector<std::string> options, const Stop &stop,
                   WarmResolver *warm)
    : m_path(std::move(path)), m_watchUrl(std::move(watchUrl)), m_options(std::move(options)), m_stop(stop),
      m_warm(warm) {}

std::vector<std::string> Resolver::Arguments(const std::string &id) const {
    std::string url = m_watchUrl;
    url.replace(url.find("{id}"), 4, PercentEncode(id));
    std::vector<std::string> argv{m_path, "--ignore-config"};
    argv.insert(argv.end(), m_options.begin(), m_options.end());
    argv.insert(argv.end(), {"--no-playlist", "-J", "-f", kFormat, "--", url});
    return argv;
}

Resolved Resolver::Resolve(const std::string &id) const {
    const auto started = std::chrono::steady_clock::now();
    const std::vector<std::string> argv = Arguments(id);
    std::optional<ProcessResult> warm;
    if (m_warm) warm = m_warm->Run({argv.begin() + 1, argv.end()}, kLimit, kOutputCap);
    const ProcessResult p = warm ? std::move(*warm) : RunProcess(argv, kLimit, kOutputCap, m_stop);
    Resolved r;
    switch (p.ending) {
    case ProcessResult::Ending::NotStarted: r = Resolved::Failure(502, "cannot run " + m_path + ": " + p.startError); break;
    case ProcessResult::Ending::TimedOut: r = Resolved::Failure(504, "the resolver ran past 25 s and was stopped"); break;
    case ProcessResult::Ending::TooMuchOutput: r = Resolved::Failure(502, "the resolver printed too much"); break;
    case ProcessResult::Ending::Stopped: r = Resolved::Failure(503, "the service is stopping"); break;
    case ProcessResult::Ending::Signalled:
        r = Resolved::Failure(502, "the resolver died of signal " + std::to_string(p.signal));
        break;
    case ProcessResult::Ending::Exited:
        if (p.exitCode == 0) {
            r = FromJson(p.out);
        } else {
            const std::string line = LastErrorLine(p.err);
            const bool reported = line.rfind("ERROR:", 0) == 0;
            r = Resolved::Failure(reported && !unreachable(line) ? 404 : 502,
                        line.empty() ? "the resolver failed with exit code " + std::to_string(p.exitCode) : line);
        }
        break;
    }
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
    std::string log = "RESOLVE " + PercentEncode(id) + " " + std::to_string(r.status) + " " + std::to_string(ms) + "ms";
    if (r.status != 200) {
        // yt-dlp's own words when it failed; ours when its output was the trouble.
        const bool itFailed = p.ending == ProcessResult::Ending::Exited && p.exitCode != 0 && !p.err.empty();
        log += " error=" + (itFailed ? LastErrorLine(p.err) : r.reason);
    }
    if (warm) log += " warm";
    LogLine(log);
    return r;
}
