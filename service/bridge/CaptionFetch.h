#pragma once
// Fetches one caption track whole from its host (the resolver's request headers sent along):
// no redirect followed, at most kMaxCaptionBytes, and only a WebVTT file counts as got.
#include <httplib.h>

#include <string>

#include "common/Stop.h"

struct CaptionFetch {
    bool ok = false;
    std::string text;
    int status = 0;       // the host's, 0 when it could not be reached or cut the answer short
    bool forGood = false; // not ok, and asking again will not help: refused, too large, not WebVTT
    std::string why;      // when not ok: for the log and the answer

    static CaptionFetch Get(const std::string &url, const httplib::Headers &headers, const Stop &stop);
};
