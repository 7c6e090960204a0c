#include "resolver/Problem.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <vector>

namespace {
struct Mark {
    // Lower case, and never an apostrophe: the service writes both U+0027 and U+2019.
    const char *text;
    const char *kind;
    bool bare = false;  // says only that the video cannot be had, not why
};

// yt-dlp's own words (its youtube extractor, its HTTP layer, the service's reasons it passes
// on), first match wins, so a line that holds two remedies' words goes to the one it means:
// the rate limit's line begins "Video unavailable", a geo block says "This video is not
// available from your location", a private video's text and the age check's ask to sign in.
constexpr Mark kMarks[] = {
    {"failed to resolve", "offline"},
    {"name or service not known", "offline"},
    {"temporary failure in name resolution", "offline"},
    {"nodename nor servname", "offline"},
    {"getaddrinfo failed", "offline"},
    {"no address associated with hostname", "offline"},
    {"failed to establish a new connection", "offline"},
    {"connection refused", "offline"},
    {"network is unreachable", "offline"},
    {"no route to host", "offline"},
    {"timed out", "offline"},
    {"rate-limited", "ratelimited"},
    {"try again later", "ratelimited"},
    {"http error 429", "ratelimited"},
    {"too many requests", "ratelimited"},
    {"available in your country", "geo"},
    {"from your location", "geo"},
    {"geo restrict", "geo"},
    {"drm protected", "drm"},
    {"live event will begin", "upcoming"},
    {"premieres in", "upcoming"},
    {"premiere will begin", "upcoming"},
    {"private video", "private"},
    {"this video is private", "private"},
    {"members-only", "members"},
    {"members only", "members"},
    {"join this channel", "members"},
    {"requires payment", "members"},
    {"confirm your age", "age"},
    {"age-restricted", "age"},
    {"inappropriate", "age"},
    {"not a bot", "signin"},
    {"captcha", "signin"},
    {"sign in", "signin"},
    {"login required", "signin"},
    {"login details", "signin"},
    {"has been removed", "unavailable"},
    {"no longer available", "unavailable"},
    {"does not exist", "unavailable"},
    {"been terminated", "unavailable"},
    {"incomplete youtube id", "unavailable"},
    {"video unavailable", "unavailable", true},
    {"video is unavailable", "unavailable", true},
    {"video is not available", "unavailable", true},
    {"requested format is not available", "resolver"},
    {"only images are available", "resolver"},
    {"challenge solving failed", "resolver"},
    {"signature solving failed", "resolver"},
    {"javascript runtime", "resolver"},
    {"signature extraction failed", "resolver"},
    {"failed to extract any player response", "resolver"},
    {"unable to extract", "resolver"},
    {"no video formats found", "resolver"},
    {"older than 90 days", "resolver"},
};

std::string lowered(const std::string &line) {
    std::string out = line;
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

const Mark *markOf(const std::string &lower) {
    for (const Mark &m : kMarks)
        if (lower.find(m.text) != std::string::npos) return &m;
    return nullptr;
}

long long unitSeconds(const std::string &unit) {
    if (unit.rfind("second", 0) == 0) return 1;
    if (unit.rfind("minute", 0) == 0) return 60;
    if (unit.rfind("hour", 0) == 0) return 3600;
    if (unit.rfind("day", 0) == 0) return 86400;
    return 7 * 86400;
}

// "3 hours", "an hour": the seconds, 0 when the words are none of these.
long long spanAfter(const std::string &lower, const std::regex &lead) {
    std::smatch m;
    if (!std::regex_search(lower, m, lead)) return 0;
    const std::string count = m[1];
    const long long n = count == "a" || count == "an" || count == "one" ? 1 : std::atoll(count.c_str());
    return n > 0 && n < 10000 ? n * unitSeconds(m[2]) : 0;
}

std::string withDetail(const std::string &kind, const std::string &lower) {
    if (kind == "ratelimited") {
        // "... has been rate-limited by YouTube for up to an hour."
        static const std::regex upTo(R"(for up to (\d+|an|a|one) (second|minute|hour|day|week))");
        if (const long long s = spanAfter(lower, upTo); s > 0) return kind + " " + std::to_string(s);
    } else if (kind == "upcoming") {
        // The service's own words: "This live event will begin in 3 hours.", "Premieres in 20
        // minutes", "... will begin in a few moments."
        static const std::regex in(R"((?:begin|premieres) in (\d+|an|a|one) (second|minute|hour|day|week))");
        if (const long long s = spanAfter(lower, in); s > 0) return kind + " in " + std::to_string(s);
        if (lower.find("a few moments") != std::string::npos || lower.find("shortly") != std::string::npos)
            return kind + " soon";
    }
    return kind;
}


// A header value stays printable ASCII whatever the names hold.
std::string escaped(const std::string &text) {
    std::string out;
    for (const unsigned char c : text) {
        if (c >= 0x20 && c < 0x7f && c != '%') {
            out += char(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

// yt-dlp's line after a geo block's: "This video is available in Japan, United States."
std::string countriesAfter(const std::vector<std::string> &lines, size_t errorAt) {
    static const std::string lead = "This video is available in ";
    for (size_t i = errorAt + 1; i < lines.size(); ++i) {
        const size_t at = lines[i].find(lead);
        if (at == std::string::npos) continue;
        std::string names = lines[i].substr(at + lead.size());
        while (!names.empty() && (names.back() == '.' || names.back() == ' ')) names.pop_back();
        names = escaped(names);
        // Whole names only, and not without end: the program reads the header up to a bound.
        constexpr size_t kMaxNames = 400;
        if (names.size() > kMaxNames) {
            const size_t cut = names.rfind(", ", kMaxNames);
            names = cut == std::string::npos ? std::string() : names.substr(0, cut);
        }
        return names;
    }
    return {};
}
}  // namespace

std::vector<std::string> Problem::PrintedLines(const std::string &text) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        for (char &c : line)
            if (static_cast<unsigned char>(c) < 0x20) c = ' ';
        if (line.find_first_not_of(' ') != std::string::npos) out.push_back(line);
        start = end + 1;
    }
    return out;
}

std::string Problem::OfErrorLine(const std::string &line) {
    const std::string lower = lowered(line);
    const Mark *m = markOf(lower);
    return m ? withDetail(m->kind, lower) : std::string();
}

std::string Problem::OfErrorOutput(const std::string &err) {
    const std::vector<std::string> lines = PrintedLines(err);
    if (lines.empty()) return {};
    size_t errorAt = lines.size() - 1;
    for (size_t i = lines.size(); i-- > 0;)
        if (lines[i].rfind("ERROR:", 0) == 0) {
            errorAt = i;
            break;
        }
    const std::string lower = lowered(lines[errorAt]);
    const Mark *m = markOf(lower);
    if (m && std::string(m->kind) == "geo") {
        const std::string names = countriesAfter(lines, errorAt);
        return names.empty() ? "geo" : "geo " + names;
    }
    if (!m || m->bare) {
        // A video this resolver cannot read, from a resolver that says why: the bare refusal of
        // a made-for-kids video to the client yt-dlp falls back on without a runtime, say.
        for (const std::string &line : lines)
            if (const Mark *w = markOf(lowered(line)); w && std::string(w->kind) == "resolver") return "resolver";
    }
    return m ? withDetail(m->kind, lower) : std::string();
}

// 1700000000 gives "upcoming 1700000000"; zero or a negative time gives the bare word.
std::string Problem::Upcoming(long long startsAt) {
    return startsAt > 0 ? "upcoming " + std::to_string(startsAt) : "upcoming";
}
