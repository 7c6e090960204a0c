#pragma once
// Why the resolver could not give a video, in the few classes the program explains to the user
// (it keeps the Japanese texts; the bridge names the class in a Zembrin-Problem header).
#include <string>

namespace Problem {
// The class of the resolver's error line ("ERROR: [youtube] ID: Private video. ..."), as the
// header's value: "unavailable" (gone, private), "restricted" (age, members, sign-in),
// "upcoming" (a live event or premiere not begun), "ratelimited", "resolver" (too old, or
// without its JavaScript runtime); empty when the line is none of them.
std::string OfErrorLine(const std::string &line);
// "upcoming <unix time>", or "upcoming" when the time is not known (0).
std::string Upcoming(long long startsAt);
}  // namespace Problem
