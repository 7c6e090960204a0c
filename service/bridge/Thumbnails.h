#pragma once
// The search results' pictures, relayed from the host the resolver named for each: the
// answer of a search hands out our own path (/thumb/<ID>), and a request for it fetches the
// address the newest search gave that ID. Plain http or https addresses only, an image of at
// most kMaxBytes; anything else is refused.
#include <httplib.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "common/SearchAnswer.h"

class Thumbnails {
public:
    static constexpr size_t kMaxBytes = 256 * 1024;
    static constexpr size_t kMaxKept = 2048;

    // Takes each result's host address and gives it our own path instead (empty: none).
    void Keep(std::vector<Found> &found);
    // Answers GET /thumb/<id>: the picture, or 404 (none kept) or 502 (the host failed, or
    // answered something other than an image of at most kMaxBytes).
    void Serve(const std::string &id, httplib::Response &res);

    // One picture from its host, under the same terms: the image and its type, or why not
    // (with the status to answer).
    struct Fetched {
        std::string body, type, why;
        int status = 200;
    };
    static Fetched Fetch(const std::string &address);

private:
    std::mutex m_mutex;
    std::map<std::string, std::string> m_address;  // ID -> the host's address
};
