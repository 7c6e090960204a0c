#pragma once
// The wire between the program and its local video service: every route, header and query
// parameter the two speak, and the small encoders and decoders of each, read by both sides.
// Plain C++17 with no Qt and no HTTP library, so the program (Qt) and the service
// (cpp-httplib) include the same text and cannot drift apart.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wire {

// Routes. The feed and the movie take the video ID after the prefix.
inline constexpr char kFeedRoute[] = "/feeds/api/videos/";
inline constexpr char kMovieRoute[] = "/v/";
inline constexpr char kSearchRoute[] = "/search";
inline constexpr char kSearchWords[] = "q";  // the words, percent-encoded
inline constexpr char kThumbRoute[] = "/thumb/";
// A list's entries, a page at a time: /list/<LISTID>?zembrin-start=1&zembrin-count=100. Start
// counts from 1; a page holds at most kMaxListPage entries. The answer:
//   {"total": n, "entries": [{"id", "title", "duration", "reason"}], "read": n}
// total 0 is an empty list; duration is whole seconds or -1; reason is empty for an entry that
// plays, else one of kListReasons; read counts the list's entries the page covered, those left
// out of it too (the next page starts there).
inline constexpr char kListRoute[] = "/list/";
inline constexpr char kListStartParam[] = "zembrin-start";
inline constexpr char kListCountParam[] = "zembrin-count";
inline constexpr int kMaxListPage = 100;
inline constexpr const char *kListReasons[] = {"private", "deleted", "unavailable"};
// A list ID: 2 to 64 letters, digits, '-' and '_' (checked before anything is asked of it).
inline bool ValidListId(std::string_view id) {
    if (id.size() < 2 || id.size() > 64) return false;
    for (const char c : id)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_'))
            return false;
    return true;
}
inline bool ValidListReason(std::string_view r) {
    for (const std::string_view known : kListReasons)
        if (r == known) return true;
    return false;
}

// Headers of the answers. Header names match without regard to case.
inline constexpr char kProblemHeader[] = "Zembrin-Problem";    // a failure's class (the program's texts)
inline constexpr char kAudioHeader[] = "Zembrin-Audio";        // HEAD: the sound's path, when apart
inline constexpr char kWaitHeader[] = "Zembrin-Wait";          // HEAD: ms the movie is held back
inline constexpr char kCaptionsHeader[] = "Zembrin-Captions";  // HEAD: the caption tracks
inline constexpr char kHeightsHeader[] = "Zembrin-Heights";    // HEAD: the heights one may cap at

// Query parameters of the movie route.
inline constexpr char kHeightParam[] = "zembrin-height";    // the viewer's height cap
inline constexpr char kCaptionParam[] = "zembrin-caption";  // track n of the captions header
inline constexpr char kStreamParam[] = "zembrin-stream";    // "audio": the sound of its own
inline constexpr char kAudioStream[] = "audio";
inline constexpr char kHlsParam[] = "zembrin-hls";          // an address of a live stream's playlist
// Of the feed, movie and search routes: the browser whose signed-in session the resolver uses.
inline constexpr char kSignInParam[] = "zembrin-signin";

// The browsers the resolver reads a session from (yt-dlp's --cookies-from-browser on Linux).
inline bool ValidSignInBrowser(std::string_view name) {
    for (const std::string_view b : {"brave", "chrome", "chromium", "edge", "firefox", "opera", "vivaldi", "whale"})
        if (name == b) return true;
    return false;
}

// url with name=value added to its query.
inline std::string WithParam(std::string url, std::string_view name, std::string_view value) {
    url += url.find('?') == std::string::npos ? '?' : '&';
    url.append(name).append("=").append(value);
    return url;
}

// A whole number of at most five digits, at least 1; none for anything else.
inline std::optional<int> ReadCount(std::string_view text) {
    if (text.empty() || text.size() > 5) return std::nullopt;
    int n = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + (c - '0');
    }
    if (n < 1) return std::nullopt;
    return n;
}

// The height cap: added to a movie URL (0, no cap, adds nothing) and read back (none when the
// value is not a whole number of lines).
inline std::string WithHeightCap(std::string url, int cap) {
    return cap > 0 ? WithParam(std::move(url), kHeightParam, std::to_string(cap)) : url;
}
inline std::optional<int> ReadHeightCap(std::string_view text) { return ReadCount(text); }

// The caption track asked for: at most four digits.
inline std::optional<std::size_t> ReadCaptionIndex(std::string_view text) {
    if (text.empty() || text.size() > 4) return std::nullopt;
    std::size_t n = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + std::size_t(c - '0');
    }
    return n;
}

// The captions header lists the tracks as "ja:made,en:auto,ja:tran" (language and kind), in the
// order they are numbered. made: written by people; auto: generated from the speech; tran:
// generated, then translated.
struct CaptionEntry {
    std::string lang;
    std::string kind;
};
inline constexpr int kMaxCaptionTracks = 400;  // two lists of 200 languages

// A language code as the lists name them ("ja", "en-US", "zh-Hans"): a letter, then letters,
// digits and hyphens, 35 at most. Anything else could not travel in the header as it is.
inline bool ValidLanguage(std::string_view lang) {
    auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (lang.empty() || lang.size() > 35 || !letter(lang[0])) return false;
    for (const char c : lang)
        if (!(letter(c) || (c >= '0' && c <= '9') || c == '-')) return false;
    return true;
}
inline bool ValidCaptionKind(std::string_view kind) { return kind == "made" || kind == "auto" || kind == "tran"; }

inline std::string EncodeCaptions(const std::vector<CaptionEntry> &entries) {
    std::string out;
    for (const CaptionEntry &e : entries) {
        if (!out.empty()) out += ',';
        out += e.lang + ':' + e.kind;
    }
    return out;
}

namespace detail {
inline std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}
inline std::vector<std::string_view> split(std::string_view s) {
    std::vector<std::string_view> parts;
    for (std::size_t at = 0;;) {
        const std::size_t comma = s.find(',', at);
        parts.push_back(trimmed(s.substr(at, comma == std::string_view::npos ? std::string_view::npos : comma - at)));
        if (comma == std::string_view::npos) return parts;
        at = comma + 1;
    }
}
}  // namespace detail

// Each entry of the header in its place (track n is entry n), none where an entry is not a
// language and a kind; at most kMaxCaptionTracks.
inline std::vector<std::optional<CaptionEntry>> DecodeCaptions(std::string_view header) {
    std::vector<std::optional<CaptionEntry>> out;
    for (const std::string_view part : detail::split(header)) {
        if (out.size() >= std::size_t(kMaxCaptionTracks)) break;
        const std::size_t colon = part.find(':');
        const std::string_view lang = part.substr(0, colon);
        const std::string_view kind = colon == std::string_view::npos ? std::string_view() : part.substr(colon + 1);
        if (colon != std::string_view::npos && ValidLanguage(lang) && ValidCaptionKind(kind))
            out.push_back(CaptionEntry{std::string(lang), std::string(kind)});
        else out.push_back(std::nullopt);
    }
    return out;
}

// The heights header: "1080,720,360", highest first.
inline constexpr int kMaxHeights = 16;
inline std::string EncodeHeights(const std::vector<int> &heights) {
    std::string out;
    for (const int h : heights) out += (out.empty() ? "" : ",") + std::to_string(h);
    return out;
}
// The heights named, or none at all when any entry is not a whole number of lines or there are
// more than kMaxHeights.
inline std::vector<int> DecodeHeights(std::string_view header) {
    if (header.empty()) return {};
    const std::vector<std::string_view> parts = detail::split(header);
    if (parts.size() > std::size_t(kMaxHeights)) return {};
    std::vector<int> heights;
    for (const std::string_view part : parts) {
        const std::optional<int> h = ReadCount(part);
        if (!h) return {};
        heights.push_back(*h);
    }
    return heights;
}

// The wait header: ms from 1 to at most maxMs; 0 for none or anything else.
inline long long DecodeWaitMs(std::string_view header, long long maxMs) {
    header = detail::trimmed(header);
    if (header.empty() || header.size() > 18) return 0;
    long long ms = 0;
    for (const char c : header) {
        if (c < '0' || c > '9') return 0;
        ms = ms * 10 + (c - '0');
    }
    return ms > 0 && ms <= maxMs ? ms : 0;
}

// Keeping a video: POST starts it (under the movie's cap), GET names its state; both answer the
// state in the header, "<state> <percent>[ <reason>]".
inline constexpr char kKeepRoute[] = "/keep/";
inline constexpr char kKeepHeader[] = "Zembrin-Keep";
// The states the header names. waiting and keeping go on; the others have ended (full: the
// store's disk; refused: a live stream; damaged: found so at play, to be kept again).
inline constexpr const char *kKeepStates[] = {"none", "waiting", "keeping", "kept", "full", "failed", "refused", "damaged"};
// The reason of a failed keep whose store cannot be written (the program says so in its words);
// a keep that failed on its resolve names the resolve's class in the problem header.
inline constexpr char kKeepUnwritable[] = "the store cannot be written";
// DELETE on the keep route stops a keep under way and frees the video's files. The kept
// videos, as the store's files stand:
//   {"videos": [{"id", "title", "duration", "bytes", "kept", "height", "state", "percent",
//                "reason"}], "total": bytes, "free": bytes}
// duration in whole seconds or -1, kept a Unix time (0: not yet), height the picture's lines
// (0: not known), percent -1 when not known, free -1 when not known. A service that keeps
// nothing answers no videos.
inline constexpr char kKeptRoute[] = "/kept";
// kept: plays from disk; damaged: will not play (reason says why); waiting, keeping: under way;
// partial: stopped before it was whole (a new keep goes on from it).
inline constexpr const char *kKeptStates[] = {"kept", "damaged", "waiting", "keeping", "partial"};

}  // namespace wire
