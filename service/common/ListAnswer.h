#pragma once
// A list's page of both modes (the route and its JSON in wire/Wire.h).
#include <optional>
#include <string>
#include <vector>

#include <httplib.h>

struct ListEntry {
    std::string id;       // always a playable ID (SearchAnswer::PlayableId)
    std::string title;    // UTF-8, empty when the list gives none
    long long duration = -1;
    std::string reason;   // empty: plays; else one of wire::kListReasons
};

struct ListPage {
    int start = 1;  // from 1
    int count = 0;  // 1 to wire::kMaxListPage
};

namespace ListAnswer {
// The page asked for: start and count default to 1 and kMaxListPage; a count above it is cut to
// it; none when either is not a whole number of at least 1.
std::optional<ListPage> ReadPage(const httplib::Request &req);
// The answer's JSON body: the list's total, the page's entries, and how many entries of the list
// the page covered (read; -1: as many as it holds), where the next page starts.
std::string Json(long long total, const std::vector<ListEntry> &entries, int read = -1);
}  // namespace ListAnswer
