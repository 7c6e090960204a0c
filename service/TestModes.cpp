/*
 * Answers the catalog's feed route as a well-behaved server or as one that misbehaves in a chosen
 * way. ServeCatalogFeed picks the answer from options.feedMode; the streaming helpers only install
 * a provider, which the server calls later to write the body piece by piece. Each helper sets
 * t_bodySent to 0 so that the answer counts as streamed, and its provider then updates the count.
 */
#include "TestModes.h"

#include <algorithm>
#include <memory>

#include "Feed.h"
#include "Log.h"

namespace {
// A body far larger than any socket buffers, so a client that reads it is seen.
void hugeBody(int status, httplib::Response &res) {
    res.status = status;
    const size_t size = size_t(32) << 20;
    res.set_content_provider(size, "text/plain", [](size_t offset, size_t length, httplib::DataSink &sink) {
        static const std::string block(64 * 1024, 'x');
        const size_t n = std::min(length, block.size());
        if (g_stopping || !sink.write(block.data(), n)) return false;
        t_bodySent = static_cast<long long>(offset + n);
        return true;
    });
    t_bodySent = 0;
}

void drip(std::shared_ptr<std::string> body, httplib::Response &res) {
    res.set_content_provider(body->size(), kFeedType, [body](size_t offset, size_t, httplib::DataSink &sink) {
        // The first byte goes out at once and each later one after a second, so a body of 300
        // bytes takes about five minutes.
        if (offset > 0 && !Pause(1000)) return false;
        if (!sink.write(body->data() + offset, 1)) return false;
        t_bodySent = static_cast<long long>(offset + 1);
        return true;
    });
    t_bodySent = 0;
}

void endless(std::shared_ptr<std::string> body, httplib::Response &res) {
    // sink.done() is not called, so the body repeats until the client leaves or the service stops.
    res.set_chunked_content_provider(kFeedType, [body](size_t offset, httplib::DataSink &sink) {
        if (g_stopping || !sink.write(body->data(), body->size())) return false;
        t_bodySent = static_cast<long long>(offset + body->size());
        return true;
    });
    t_bodySent = 0;
}

void cutShort(std::shared_ptr<std::string> body, httplib::Response &res) {
    res.set_content_provider(body->size(), kFeedType, [body](size_t, size_t, httplib::DataSink &sink) {
        // A body of 501 bytes is announced as 501 but stops after 250.
        const size_t half = body->size() / 2;
        sink.write(body->data(), half);
        t_bodySent = static_cast<long long>(half);
        return false;  // ends the connection short of the length
    });
    t_bodySent = 0;
}
}  // namespace

void ServeCatalogFeed(const Catalog &catalog, const Options &options, const std::string &id,
                      const httplib::Request &req, httplib::Response &res) {
    // Redirects carry a body, as real servers' do; a client must not take it for the entry.
    if (options.feedMode == FeedMode::Redirect || options.feedMode == FeedMode::RedirectLoop) {
        res.set_redirect(options.feedMode == FeedMode::Redirect ? "/real/feeds/api/videos/" + id : req.path);
        res.set_content("<title>redirect</title>\n", "text/html");
        return;
    }
    // Comes before the lookup, so an unknown ID gets the chosen status too.
    if (options.feedMode == FeedMode::Status) return hugeBody(options.feedStatus, res);
    auto body = catalog.Feed(id);
    if (!body) {
        res.status = 404;
        res.set_content("unknown video\n", "text/plain");
        return;
    }
    // The providers run after this function has returned, so they share ownership of the body.
    auto shared = std::make_shared<std::string>(std::move(*body));
    switch (options.feedMode) {
    case FeedMode::Slow: return drip(shared, res);
    case FeedMode::Endless: return endless(shared, res);
    case FeedMode::Reset: return cutShort(shared, res);
    default: res.set_content(*shared, kFeedType);
    }
}
