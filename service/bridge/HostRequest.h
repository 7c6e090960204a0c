#pragma once
// What every request of the bridge to a media host shares: where it goes, its time limits,
// and which refusals mean an address that a fresh resolve may mend.
#include <httplib.h>

#include <string>

struct HostRequest {
    std::string origin;  // scheme, host and port
    std::string path;    // path and query, without a fragment

    explicit HostRequest(const std::string &url);
    // A client for origin: 10 s to connect, 30 s between reads, the body as it came.
    httplib::Client Client() const;

    // An expired address is refused (403, 404, 410, or another 4xx); not 429, too many
    // requests, which another request only makes worse.
    static bool MayHaveExpired(int status) { return status >= 400 && status < 500 && status != 429; }
};
