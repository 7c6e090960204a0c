/*
 * Streams one GET into memory under a size cap and sorts the outcome into got, failed for now or
 * failed for good. The two callbacks record the status and may break off the transfer, so the code
 * after the call judges by what they left behind and not by the client's result alone.
 */
#include "bridge/CaptionFetch.h"

#include "bridge/HostRequest.h"
#include "common/Captions.h"

CaptionFetch CaptionFetch::Get(const std::string &url, const httplib::Headers &headers, const Stop &stop) {
    CaptionFetch out;
    const HostRequest request(url);
    httplib::Client client = request.Client();
    bool tooLarge = false;
    std::string body;
    const auto result = client.Get(
        request.path, headers,
        [&](const httplib::Response &r) {
            out.status = r.status;
            // Returning false leaves the body of a refusal unread; the status is saved first, so
            // the failure branch can still name it.
            return r.status == 200 && !stop.Requested();
        },
        [&](const char *data, size_t size) {
            if (body.size() + size > kMaxCaptionBytes) {
                tooLarge = true;
                return false;
            }
            body.append(data, size);
            return !stop.Requested();
        });
    if (tooLarge) {
        out.forGood = true;
        out.why = "the caption is larger than " + std::to_string(kMaxCaptionBytes >> 20) + " MiB";
    } else if (!result || out.status != 200) {
        // A refusal ends the caption; a host that could not be reached may answer a second later.
        out.forGood = out.status != 0 && out.status != 200 && out.status != 429 && out.status < 500;
        out.why = out.status == 0 ? "the caption's host could not be reached"
                  : out.status == 200 ? "the caption's host cut it short"
                                      : "the caption's host answered " + std::to_string(out.status);
        // Comes after why and forGood, which both read the 200; a broken-off body then does not
        // look like a success to the caller.
        if (out.status == 200) out.status = 0;
    } else if (!LooksLikeWebVtt(body)) {
        out.forGood = true;
        out.why = "the caption is not WebVTT";
    } else {
        out.ok = true;
        out.text = std::move(body);
    }
    return out;
}
