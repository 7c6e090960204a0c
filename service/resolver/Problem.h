#pragma once
// Why the resolver could not give a video, in the few classes the program explains to the user
// (it keeps the Japanese texts; the bridge names the class in a Zembrin-Problem header).
#include <string>
#include <vector>

namespace Problem {
// The class of the resolver's error line ("ERROR: [youtube] ID: Private video. ..."), one per
// remedy, as the header's value: "offline" (no network), "unavailable" (not found or removed),
// "private", "signin" (sign in, the bot check), "age", "members" (members only, paid), "geo",
// "drm", "upcoming [in <seconds>|soon]" (a live event or premiere not begun),
// "ratelimited [<seconds>]" (the longest wait when the line names one), "resolver" (too old, or
// without its JavaScript runtime); empty when the line is none of them.
std::string OfErrorLine(const std::string &line);
// The class of all the resolver printed on its error output: its last error line's, with the
// countries of a geo block ("geo <names>", the names as yt-dlp prints them, %-escaped beyond
// printable ASCII), and "resolver" where a bare refusal or an unknown failure comes from a
// resolver that says it is too old or has no JavaScript runtime.
std::string OfErrorOutput(const std::string &err);
// The lines of what the resolver printed that hold more than blanks, control characters made
// blanks (so no line can break a header or a log line).
std::vector<std::string> PrintedLines(const std::string &text);
// "upcoming <unix time>", or "upcoming" when the time is not known (0).
std::string Upcoming(long long startsAt);
}  // namespace Problem
