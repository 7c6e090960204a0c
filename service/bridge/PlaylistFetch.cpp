/*
 * Asks for a playlist one address at a time and sorts the outcome into text or a failure. A
 * redirect only replaces out.url and goes round the loop again, so each address passes the same
 * scheme check and request set-up. The two handlers record status, location and body in locals,
 * and the code after the request decides from those.
 */
#include "bridge/PlaylistFetch.h"

#include "bridge/HlsPlaylist.h"
#include "bridge/HostRequest.h"

namespace {
constexpr int kMaxRedirects = 5;

bool httpUrl(const std::string &url) { return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0; }
}  // namespace

PlaylistFetch PlaylistFetch::Get(const std::string &start, const httplib::Headers &headers, const Stop &stop) {
    PlaylistFetch out;
    out.url = start;
    // Hop 0 is the first request, so five redirects allow six requests in all.
    for (int hop = 0; hop <= kMaxRedirects && !stop.Requested(); ++hop) {
        if (!httpUrl(out.url)) {
            out.why = "the media host sent the playlist to an address that is not http or https";
            return out;
        }
        const HostRequest request(out.url);
        httplib::Client client = request.Client();
        int status = 0;
        std::string location;
        bool gotBytes = false;
        std::string body;
        const auto result = client.Get(
            request.path, headers,
            [&](const httplib::Response &r) {
                status = r.status;
                if (r.status >= 300 && r.status < 400) location = r.get_header_value("Location");
                // False ends the request before its body is read; the status and location noted
                // above still tell why.
                return r.status == 200;
            },
            [&](const char *data, size_t size) {
                gotBytes = true;
                // Tested before appending, so body never grows past the limit.
                if (body.size() + size > HlsPlaylist::kMaxSize) {
                    out.tooLarge = true;
                    return false;
                }
                body.append(data, size);
                return true;
            });
        if (!location.empty()) {
            out.url = HlsPlaylist::JoinUrl(out.url, location);
            continue;
        }
        // A 200 that still failed is reported as 0, the relay's status for an answer cut short.
        out.failure.status = status == 200 ? 0 : status;
        out.failure.gotBytes = gotBytes;
        // Returns before retryable is set, so it stays false.
        if (out.tooLarge) {
            out.why = "the media host's playlist is larger than " + std::to_string(HlsPlaylist::kMaxSize >> 20) + " MiB";
            return out;
        }
        if (result && status == 200) {
            out.ok = true;
            out.text = std::move(body);
            return out;
        }
        // As with the media: a refusal (not 429) or an answer cut short may mean the address expired.
        out.failure.retryable = HostRequest::MayHaveExpired(status) || status == 200;
        out.why = status == 0 ? "the media host could not be reached"
                  : status == 200 ? "the media host cut the playlist short"
                                  : "the media host answered " + std::to_string(status);
        return out;
    }
    out.why = "the media host redirected the playlist too often";
    return out;
}
