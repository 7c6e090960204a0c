// Reading the resolver's JSON: the streams and their terms, the captions, the heights and the
// formats kept for another cap.
#include <nlohmann/json.hpp>

#include <algorithm>

#include "common/Captions.h"
#include "common/Log.h"
#include "resolver/Problem.h"
#include "resolver/Resolver.h"

namespace {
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

// A whole number of a format's field, or 0 when it is missing, not a number or not above 0.
long long positive(const nlohmann::json &object, const char *key) {
    const auto v = object.find(key);
    if (v == object.end() || !v->is_number()) return 0;
    const double d = v->get<double>();
    return d >= 1 && d < 9e15 ? static_cast<long long>(d) : 0;
}

// What the host asks of a stream before it serves it: its start time and its piece size
// (yt-dlp's available_at and downloader_options.http_chunk_size). A piece size over kMaxPiece
// is no limit anyone needs, and counts as none.
void readTerms(const nlohmann::json &info, long long &availableAt, size_t &piece) {
    availableAt = std::max(availableAt, positive(info, "available_at"));
    if (const auto d = info.find("downloader_options"); d != info.end() && d->is_object()) {
        const long long size = positive(*d, "http_chunk_size");
        if (size > 0 && size_t(size) <= Resolver::kMaxPiece) piece = size_t(size);
    }
}

// One stream of the answer: its URL and the headers to send with it (the bridge relays them).
std::string readStream(const nlohmann::json &info, std::string &url, httplib::Headers &headers) {
    const auto u = info.find("url");
    if (u == info.end() || !u->is_string()) return "the resolver's JSON has no media URL";
    if (!plainUrl(u->get<std::string>())) return "the media URL is not a plain http or https URL";
    if (const auto h = info.find("http_headers"); h != info.end() && h->is_object()) {
        for (const auto &[name, value] : h->items()) {
            if (!value.is_string()) continue;
            const std::string text = value.get<std::string>();
            if (name.empty() || name.find_first_of(":\r\n") != std::string::npos ||
                text.find_first_of("\r\n") != std::string::npos || text.find('\0') != std::string::npos)
                return "the resolver's JSON has a malformed request header";
            headers.emplace(name, text);
        }
    }
    url = u->get<std::string>();
    return {};
}

// The host of an http(s) URL, lower case; empty for anything else, or one that names a user.
std::string hostOf(const std::string &url) {
    if (!plainUrl(url)) return {};
    const size_t start = url.find("://") + 3;
    const std::string authority = url.substr(start, url.find_first_of("/?#", start) - start);
    if (authority.find('@') != std::string::npos) return {};
    std::string host = authority;
    if (const size_t colon = host.rfind(':'); colon != std::string::npos && host.back() != ']') host.resize(colon);
    std::transform(host.begin(), host.end(), host.begin(), [](unsigned char c) { return std::tolower(c); });
    return host;
}

// yt-dlp builds an automatic translation's address with the target language in tlang.
bool translated(const std::string &url) {
    const size_t query = url.find('?');
    return query != std::string::npos &&
           (url.find("?tlang=", query) != std::string::npos || url.find("&tlang=", query) != std::string::npos);
}

// The WebVTT format of each language of yt-dlp's subtitles (made by people) and
// automatic_captions (generated; "<lang>-orig" repeats the original language, and a translation
// names tlang). A track on another host, not http(s), or with a malformed header is left out,
// and so is every language past kMaxCaptionLanguages of a list.
std::vector<CaptionSource> readCaptions(const nlohmann::json &info, const std::vector<std::string> &hosts,
                                        const httplib::Headers &mediaHeaders) {
    std::vector<CaptionSource> out;
    for (const auto &[key, kind] : {std::pair{"subtitles", "made"}, std::pair{"automatic_captions", "auto"}}) {
        const auto list = info.find(key);
        if (list == info.end() || !list->is_object()) continue;
        size_t languages = 0;
        for (const auto &[lang, formats] : list->items()) {
            if (++languages > kMaxCaptionLanguages) {
                LogLine(std::string("CAPTIONS ") + key + " past " + std::to_string(kMaxCaptionLanguages) +
                        " languages left out");
                break;
            }
            if (!ValidLanguage(lang) || !formats.is_array() ||
                (lang.size() > 5 && lang.compare(lang.size() - 5, 5, "-orig") == 0))
                continue;
            for (const auto &f : formats) {
                if (!f.is_object() || f.value("ext", "") != "vtt") continue;
                CaptionSource c{lang, kind, {}, {}};
                if (!readStream(f, c.url, c.headers).empty()) break;
                if (std::find(hosts.begin(), hosts.end(), hostOf(c.url)) == hosts.end()) break;
                if (f.find("http_headers") == f.end()) c.headers = mediaHeaders;
                if (c.kind == std::string("auto") && translated(c.url)) c.kind = "tran";
                out.push_back(std::move(c));
                break;
            }
        }
    }
    const auto rank = [](const CaptionSource &c) {
        const int kind = c.kind == "made" ? 0 : c.kind == "auto" ? 1 : 2;
        const bool japanese = c.lang == "ja" || c.lang.rfind("ja-", 0) == 0;
        return kind * 2 + (japanese ? 0 : 1);
    };
    std::stable_sort(out.begin(), out.end(), [&](const CaptionSource &a, const CaptionSource &b) { return rank(a) < rank(b); });
    return out;
}

bool codecNone(const nlohmann::json &format, const char *key) {
    const auto c = format.find(key);
    return c != format.end() && c->is_string() && c->get<std::string>() == "none";
}

constexpr size_t kMaxHeights = 16;
// More formats than any watch page has: such a resolve is not chosen from again.
constexpr size_t kMaxKept = 256;

// A format FormatSelector can take: plain http, no DASH.
bool selectable(const nlohmann::json &format) {
    const auto protocol = format.find("protocol");
    if (protocol == format.end() || !protocol->is_string()) return false;
    const std::string p = protocol->get<std::string>();
    return p.rfind("http", 0) == 0 && p.find("dash") == std::string::npos;
}

// The heights of the formats with a picture that FormatSelector can pick.
std::vector<int> pictureHeights(const nlohmann::json &info) {
    std::vector<int> out;
    const auto formats = info.find("formats");
    if (formats == info.end() || !formats->is_array()) return out;
    for (const auto &f : *formats) {
        if (!f.is_object() || codecNone(f, "vcodec") || !selectable(f)) continue;
        const long long h = positive(f, "height");
        if (h > 0 && h < 100000 && std::find(out.begin(), out.end(), int(h)) == out.end()) out.push_back(int(h));
    }
    std::sort(out.rbegin(), out.rend());
    if (out.size() > kMaxHeights) out.resize(kMaxHeights);
    return out;
}

// Python's truth of a JSON value, as the resolver reads has_drm.
bool truthy(const nlohmann::json &v) {
    if (v.is_boolean()) return v.get<bool>();
    if (v.is_number()) return v.get<double>() != 0;
    if (v.is_string() || v.is_array() || v.is_object()) return !v.empty();
    return false;
}

std::shared_ptr<const KeptFormats> keptFormats(const nlohmann::json &info) {
    const auto formats = info.find("formats");
    if (formats == info.end() || !formats->is_array()) return nullptr;
    auto kept = std::make_shared<KeptFormats>();
    bool anyPicture = false, anySound = false;
    for (const auto &f : *formats) {
        if (!f.is_object()) continue;
        KeptFormat k;
        k.video = !codecNone(f, "vcodec");
        k.audio = !codecNone(f, "acodec");
        anyPicture |= k.video;
        anySound |= k.audio;
        if (!selectable(f)) continue;
        if (kept->list.size() == kMaxKept) return nullptr;
        if (const auto h = f.find("height"); h != f.end() && h->is_number()) k.height = h->get<double>();
        if (const auto drm = f.find("has_drm"); drm != f.end()) k.drm = truthy(*drm);
        k.problem = readStream(f, k.url, k.headers);
        readTerms(f, k.availableAt, k.piece);
        kept->list.push_back(std::move(k));
    }
    kept->incomplete = !anyPicture || !anySound;
    kept->availableAt = positive(info, "available_at");
    return kept;
}
}  // namespace

Resolved Resolved::Failure(int status, std::string reason, std::string problem) {
    Resolved r;
    r.status = status;
    r.reason = std::move(reason);
    r.problem = std::move(problem);
    return r;
}

Resolved Resolver::FromJson(const std::string &out, long long unixNow, const std::string &watchUrl) {
    const auto info = nlohmann::json::parse(out, nullptr, false);
    if (info.is_discarded()) return Resolved::Failure(502, "the resolver printed no JSON");
    if (info.is_null()) return Resolved::Failure(404, "the resolver found no video");
    if (!info.is_object()) return Resolved::Failure(502, "the resolver's JSON is not an object");
    const auto title = info.find("title");
    if (title == info.end() || !title->is_string() || title->get<std::string>().empty())
        return Resolved::Failure(502, "the resolver's JSON has no title");
    // Cookies come with a domain and a lifetime of their own; passing them on is not worth the risk.
    if (const auto cookies = info.find("cookies"); cookies != info.end() && cookies->is_string() &&
                                                   !cookies->get<std::string>().empty())
        return Resolved::Failure(502, "the media needs cookies");
    if (const auto live = info.find("live_status"); live != info.end() && *live == "is_upcoming")
        return Resolved::Failure(404, "the live event has not begun", Problem::Upcoming(positive(info, "release_timestamp")));
    Resolved r;
    if (const auto split = info.find("requested_formats"); split != info.end()) {
        // Picture and sound apart: exactly one stream with a picture and one with sound only.
        const nlohmann::json *video = nullptr, *audio = nullptr;
        if (split->is_array() && split->size() == 2) {
            for (const auto &f : *split) {
                if (!f.is_object()) continue;
                if (!codecNone(f, "vcodec")) video = video ? nullptr : &f;
                else if (!codecNone(f, "acodec")) audio = &f;
            }
        }
        if (!video || !audio) return Resolved::Failure(502, "the resolver's separate streams are not one picture and one sound");
        std::string why = readStream(*video, r.mediaUrl, r.headers);
        if (why.empty()) why = readStream(*audio, r.audioUrl, r.audioHeaders);
        if (!why.empty()) return Resolved::Failure(502, why);
        readTerms(*video, r.availableAt, r.piece);
        readTerms(*audio, r.availableAt, r.audioPiece);
        r.height = int(std::min<long long>(positive(*video, "height"), 100000));
    } else if (const std::string why = readStream(info, r.mediaUrl, r.headers); !why.empty()) {
        // No stream at all: the service may have said why in its availability.
        const auto a = info.find("availability");
        const std::string availability = a != info.end() && a->is_string() ? a->get<std::string>() : "";
        std::string problem;
        if (availability == "needs_auth") problem = "signin";
        else if (availability == "premium_only" || availability == "subscriber_only") problem = "members";
        return Resolved::Failure(502, why, problem);
    } else if (const auto protocol = info.find("protocol"); protocol != info.end() && protocol->is_string()) {
        r.hls = protocol->get<std::string>().rfind("m3u8", 0) == 0;
    }
    if (r.audioUrl.empty()) readTerms(info, r.availableAt, r.piece);
    if (r.hls) r.piece = 0;  // a playlist's segments are short
    if (r.availableAt > unixNow + kMaxWaitSeconds)
        return Resolved::Failure(404, "the media is held back until " + std::to_string(r.availableAt),
                                 Problem::Upcoming(r.availableAt));
    if (r.availableAt <= unixNow) r.availableAt = 0;
    std::vector<std::string> hosts{hostOf(r.mediaUrl)};
    if (const std::string watchHost = hostOf(watchUrl); !watchHost.empty()) hosts.push_back(watchHost);
    r.captions = readCaptions(info, hosts, r.headers);
    r.status = 200;
    r.title = title->get<std::string>();
    r.heights = pictureHeights(info);
    if (!r.hls) r.formats = keptFormats(info);
    if (r.height == 0) r.height = int(std::min<long long>(positive(info, "height"), 100000));
    if (const auto d = info.find("duration"); d != info.end() && d->is_number() && d->get<double>() >= 0 &&
                                              d->get<double>() < 1e9)
        r.duration = static_cast<long long>(d->get<double>());
    if (const auto t = info.find("thumbnail"); t != info.end() && t->is_string()) r.thumbnail = t->get<std::string>();
    return r;
}
