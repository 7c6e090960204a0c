/*
 * Sorts the resolver's error text into a problem class by searching its lower-cased form for known
 * phrases. The table is scanned from the top, so its order decides when a line holds several
 * phrases. A line that matches nothing gives an empty string.
 */
#include "resolver/Problem.h"

#include <algorithm>
#include <cctype>

namespace {
struct Mark {
    const char *text;  // lower case
    // Returned unchanged as the class, so it has to be one of the values Problem.h lists.
    const char *kind;
};

// yt-dlp's own words for the live service's refusals, first match wins: a private video's
// text also asks to sign in, so "unavailable" comes before "restricted".
constexpr Mark kMarks[] = {
    {"private video", "unavailable"},
    {"video unavailable", "unavailable"},
    {"this video is private", "unavailable"},
    {"has been removed", "unavailable"},
    {"no longer available", "unavailable"},
    {"does not exist", "unavailable"},
    {"this video is not available", "unavailable"},
    {"rate-limited", "ratelimited"},
    {"try again later", "ratelimited"},
    {"http error 429", "ratelimited"},
    {"too many requests", "ratelimited"},
    {"live event will begin", "upcoming"},
    {"premieres in", "upcoming"},
    {"premiere will begin", "upcoming"},
    {"confirm your age", "restricted"},
    {"age-restricted", "restricted"},
    {"inappropriate", "restricted"},
    {"members-only", "restricted"},
    {"members only", "restricted"},
    {"join this channel", "restricted"},
    {"channel's members", "restricted"},
    {"sign in", "restricted"},
    {"login required", "restricted"},
    {"requires payment", "restricted"},
    {"requested format is not available", "resolver"},
    {"only images are available", "resolver"},
    {"n challenge solving failed", "resolver"},
    {"javascript runtime", "resolver"},
    {"signature extraction failed", "resolver"},
    {"failed to extract any player response", "resolver"},
    {"unable to extract", "resolver"},
};
}  // namespace

std::string Problem::OfErrorLine(const std::string &line) {
    std::string lower = line;
    // Taking unsigned char matters: std::tolower is undefined for negative values, which UTF-8
    // bytes can be as plain char.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    // "HTTP Error 429: Too Many Requests" has become "http error 429: too many requests" here and
    // gives "ratelimited".
    for (const Mark &m : kMarks)
        if (lower.find(m.text) != std::string::npos) return m.kind;
    return {};
}

// 1700000000 gives "upcoming 1700000000"; zero or a negative time gives the bare word.
std::string Problem::Upcoming(long long startsAt) {
    return startsAt > 0 ? "upcoming " + std::to_string(startsAt) : "upcoming";
}
