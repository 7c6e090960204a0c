#pragma once
// Fetches a playlist of the media host whole (the resolver's request headers sent along),
// following its redirects itself so that the playlist's own addresses resolve against where it
// really came from; only http and https, and at most HlsPlaylist::kMaxSize bytes.
#include <httplib.h>

#include <string>

#include "bridge/Relay.h"
#include "common/Stop.h"

struct PlaylistFetch {
    bool ok = false;
    std::string text;
    std::string url;          // where it came from in the end
    Relay::Failure failure;   // when not ok: as the relay sees a failed request
    std::string why;          // when not ok: for the log and the answer
    bool tooLarge = false;    // not ok for good: the playlist itself is at fault, not its address

    static PlaylistFetch Get(const std::string &url, const httplib::Headers &headers, const Stop &stop);
};
