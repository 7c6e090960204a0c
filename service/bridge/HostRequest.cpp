/*
 * Splits a URL into the origin to connect to and the path to request.
 */
#include "bridge/HostRequest.h"

HostRequest::HostRequest(const std::string &url) {
    const size_t scheme = url.find("://");
    const size_t slash = url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
    origin = url.substr(0, slash);
    path = slash == std::string::npos ? "/" : url.substr(slash);
    if (const size_t hash = path.find('#'); hash != std::string::npos) path.resize(hash);
}

httplib::Client HostRequest::Client() const {
    httplib::Client client(origin);
    client.set_connection_timeout(10);
    client.set_read_timeout(30);
    client.set_decompress(false);
    return client;
}
