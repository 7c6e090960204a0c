#include "resolver/Quality.h"

#include <algorithm>

namespace {
// The height caps of FormatSelector's alternatives, in their order.
std::vector<int> selectorCaps(int maxHeight, int viewerCap) {
    if (viewerCap > 0 && viewerCap < maxHeight) return {viewerCap, maxHeight};
    return {maxHeight};
}

// kept with the streams of the chosen formats, under FromJson's rules for them.
std::optional<Resolved> withStreams(const Resolved &kept, const KeptFormat &video, const KeptFormat *audio,
                                    long long unixNow) {
    for (const KeptFormat *f : {&video, audio})
        if (f && (f->drm || !f->problem.empty())) return std::nullopt;
    Resolved r = kept;
    r.mediaUrl = video.url;
    r.headers = video.headers;
    r.piece = video.piece;
    r.audioUrl = audio ? audio->url : std::string();
    r.audioHeaders = audio ? audio->headers : httplib::Headers();
    r.audioPiece = audio ? audio->piece : 0;
    r.height = int(video.height);
    // One format alone stands in the resolve's own fields, over the video's.
    r.availableAt = audio ? std::max(video.availableAt, audio->availableAt)
                          : video.availableAt > 0 ? video.availableAt : kept.formats->availableAt;
    if (r.availableAt > unixNow + Resolved::kMaxWaitSeconds) return std::nullopt;
    if (r.availableAt <= unixNow) r.availableAt = 0;
    return r;
}
}  // namespace

std::string Quality::FormatSelector(int maxHeight, int viewerCap) {
    // Plain http(s) only, never DASH manifests: the bridge relays each stream byte for byte.
    const std::string plain = "[protocol^=http][protocol!*=dash]";
    std::string out;
    // "<=?": a format whose height is not known passes too. A viewer's cap comes first, so a
    // video without so small a picture still plays as it would without it.
    for (const int height : selectorCaps(maxHeight, viewerCap)) {
        const std::string cap = "[height<=?" + std::to_string(height) + "]";
        out += "bv*" + cap + plain + "+ba" + plain + "/b" + cap + plain + "/";
    }
    return out + "b[protocol^=m3u8]";
}

std::optional<Resolved> Quality::ForCap(const Resolved &kept, int maxHeight, int viewerCap, long long unixNow) {
    if (kept.status != 200 || kept.hls || !kept.formats) return std::nullopt;
    const std::vector<KeptFormat> &all = kept.formats->list;
    // The best that fits: the list runs from worst to best.
    const auto best = [&all](const auto &fits) -> const KeptFormat * {
        for (auto it = all.rbegin(); it != all.rend(); ++it)
            if (fits(*it)) return &*it;
        return nullptr;
    };
    const KeptFormat *sound = best([](const KeptFormat &f) { return !f.video && f.audio; });  // ba
    for (const int cap : selectorCaps(maxHeight, viewerCap)) {
        const auto under = [cap](const KeptFormat &f) { return f.height <= cap; };
        // bv*+ba: a picture that has its own sound takes none besides.
        const KeptFormat *picture = best([&](const KeptFormat &f) { return under(f) && f.video; });
        if (picture && sound) return withStreams(kept, *picture, picture->audio ? nullptr : sound, unixNow);
        // b: picture and sound in one; when the video has no sound at all (or no picture), either.
        const KeptFormat *both = best([&](const KeptFormat &f) { return under(f) && f.video && f.audio; });
        if (!both && kept.formats->incomplete)
            both = best([&](const KeptFormat &f) { return under(f) && (f.video || f.audio); });
        if (both) return withStreams(kept, *both, nullptr, unixNow);
    }
    return std::nullopt;  // HLS is the last alternative: a fresh resolve tells
}
