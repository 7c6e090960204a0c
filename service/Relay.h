#pragma once
// Relays a media URL that needs request headers of its own (which a redirect cannot carry):
// the headers and the client's Range go to the media host, its answer streams back.
#include <httplib.h>

#include <string>

// Starts the relay into res and returns the media host's status (200 or 206); any other status
// (0 when the host could not be reached) leaves res untouched for the caller to answer.
int RelayMedia(const std::string &url, const httplib::Headers &headers, const httplib::Request &req,
               httplib::Response &res);
