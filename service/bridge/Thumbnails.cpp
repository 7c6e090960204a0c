/*
 * Hands out local paths for search results' pictures and fetches the pictures on demand. Keep
 * swaps each http address for a path and remembers the address by ID; Serve looks the ID up and
 * has Fetch get the image. The map is the state the two share, and m_mutex guards it. No fetched
 * picture is stored, so a repeated request goes to the host again.
 */
#include "bridge/Thumbnails.h"

#include "bridge/HostRequest.h"

#include <cstdlib>

namespace {
bool image(const std::string &type) { return type.rfind("image/", 0) == 0; }

void refuse(httplib::Response &res, int status, const std::string &why) {
    res.status = status;
    res.set_content(why + "\n", "text/plain");
}
}  // namespace

void Thumbnails::Keep(std::vector<Found> &found) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Over the limit the whole map goes, not its oldest entries: with 2040 kept, 20 new results
    // make 2060 > 2048, so only this search's addresses remain and older paths answer 404. An ID
    // already in the map counts twice here.
    if (m_address.size() + found.size() > kMaxKept) m_address.clear();
    for (Found &f : found) {
        const bool plain = f.thumbnail.rfind("http://", 0) == 0 || f.thumbnail.rfind("https://", 0) == 0;
        if (!plain) {
            // An older search's address for the ID is not this one's.
            m_address.erase(f.id);
            f.thumbnail.clear();
            continue;
        }
        m_address[f.id] = f.thumbnail;
        f.thumbnail = SearchAnswer::ThumbnailPath(f.id);
    }
}

void Thumbnails::Serve(const std::string &id, httplib::Response &res) {
    std::string address;
    {
        // The address is copied out so that the lock is not held during the fetch, which would
        // stall searches and other pictures.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (const auto it = m_address.find(id); it != m_address.end()) address = it->second;
    }
    if (address.empty()) return refuse(res, 404, "no picture for this ID");
    const Fetched got = Fetch(address);
    if (!got.why.empty()) return refuse(res, got.status, got.why);
    res.set_content(got.body, got.type);
}

Thumbnails::Fetched Thumbnails::Fetch(const std::string &address) {
    Fetched out;
    const auto fail = [&out](const std::string &why) {
        out.status = 502;
        out.why = why;
        out.body.clear();
        return out;
    };
    if (address.rfind("http://", 0) != 0 && address.rfind("https://", 0) != 0) return fail("the picture's address is not http");
    const HostRequest request(address);
    httplib::Client client = request.Client();
    client.set_follow_location(false);  // only the host the resolver named
    std::string body, type;
    bool tooBig = false;
    int status = 0;
    const auto answer = client.Get(
        request.path,
        [&](const httplib::Response &r) {
            status = r.status;
            type = r.get_header_value("Content-Type");
            // A declared length over the limit ends the transfer before the body. The count below
            // is still needed for a host that declares none or too little; exactly 262144 bytes
            // passes.
            if (r.has_header("Content-Length") && std::strtoull(r.get_header_value("Content-Length").c_str(), nullptr, 10) > kMaxBytes)
                tooBig = true;
            return status == 200 && image(type) && !tooBig;
        },
        [&](const char *data, size_t size) {
            body.append(data, size);
            tooBig = body.size() > kMaxBytes;
            return !tooBig;
        });
    // A handler that returned false makes the answer fail too, so the exact reasons are tested
    // before the general one.
    if (tooBig) return fail("the picture is larger than 256 KiB");
    if (status != 200) return fail("the picture's host answered " + std::to_string(status));
    if (!image(type)) return fail("the picture's host sent no image");
    if (!answer) return fail("the picture could not be fetched");
    out.body = std::move(body);
    out.type = std::move(type);
    return out;
}
