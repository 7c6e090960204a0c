#pragma once
// A search of both modes: the words as data, cleaned the one way, and the JSON answer.
//
//     GET /search?q=<words>   200 {"results": [{"id", "title", "channel", "duration", "thumbnail"}]}
//
// "duration" is whole seconds, -1 when not known; "thumbnail" is this service's own path to the
// result's picture (/thumb/<ID>), empty when there is none. A failure answers as the feed
// route does: its status, a Zembrin-Problem header naming the class, the reason as text.
#include <string>
#include <vector>

struct Found {
    std::string id;       // always kIdLength characters of A-Z a-z 0-9 - _
    std::string title;    // UTF-8
    std::string channel;  // UTF-8, may be empty
    long long duration = -1;
    std::string thumbnail;  // in the answer: our own path; from the resolver: the host's address
};

namespace SearchAnswer {
constexpr size_t kMaxWords = 200;  // characters
constexpr size_t kMaxResults = 20;
constexpr size_t kIdLength = 11;

// The words as searched: invalid UTF-8 and control characters dropped, blanks at either end
// trimmed, at most kMaxWords characters.
std::string CleanWords(const std::string &raw);
// An ID the program can load: exactly kIdLength characters, each a letter, a digit, - or _.
bool PlayableId(const std::string &id);
// The answer's JSON body.
std::string Json(const std::vector<Found> &found);
// The path a result's picture is served at.
std::string ThumbnailPath(const std::string &id);
}  // namespace SearchAnswer
