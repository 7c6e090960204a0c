#pragma once
// The picture's quality: what yt-dlp is asked for (its -f selector) and the same choice made
// again from a kept resolve's formats for another cap, side by side so the two cannot part.
#include <optional>
#include <string>

#include "resolver/Resolved.h"

namespace Quality {
// What the resolver is asked for: the best picture up to maxHeight lines plus the best sound,
// else one format holding both, else HLS (live streams). With a viewer's cap below
// maxHeight, the same up to that cap comes first, so a video without so small a picture
// still plays as it would without the cap.
std::string FormatSelector(int maxHeight, int viewerCap = 0);

// What a resolve under viewerCap would have played, chosen from kept's formats the way
// FormatSelector's alternatives choose; none when they cannot tell (a live stream, no
// format for either alternative, a choice the resolver would test first or that cannot be
// relayed), and a fresh resolve must answer.
std::optional<Resolved> ForCap(const Resolved &kept, int maxHeight, int viewerCap, long long unixNow);
}  // namespace Quality
