/*
 * Misbehaves on purpose when the feed is asked for, as options.feedMode says. ServeHostileFeed
 * fills in a redirect or a 404 itself; the other modes only install a content provider, which
 * httplib calls after the handler has returned. So stop must outlive the response, and the entry
 * is held through a shared_ptr. Each provider reports its running byte count to RequestLog and
 * ends the connection by returning false.
 */
#include "catalog/TestModes.h"

#include "wire/Wire.h"

#include <algorithm>
#include <memory>

#include "common/Feed.h"
#include "common/RequestLog.h"

namespace {
// A body far larger than any socket buffers, so a client that reads it is seen.
void hugeBody(int status, const Stop &stop, httplib::Response &res) {
    res.status = status;
    const size_t size = size_t(32) << 20;
    res.set_content_provider(size, "text/plain", [&stop](size_t offset, size_t length, httplib::DataSink &sink) {
        static const std::string block(64 * 1024, 'x');
        // httplib passes the bytes still owed as length, so the last write cannot pass the
        // declared size; 32 MiB goes out as 512 blocks of 64 KiB when none is cut.
        const size_t n = std::min(length, block.size());
        if (stop.Requested() || !sink.write(block.data(), n)) return false;
        RequestLog::Sent(static_cast<long long>(offset + n));
        return true;
    });
    RequestLog::Sent(0);
}

// The first byte goes at once and each later one waits a second, so a 300-byte entry takes about
// 299 seconds.
void drip(std::shared_ptr<std::string> body, const Stop &stop, httplib::Response &res) {
    res.set_content_provider(body->size(), kFeedType, [body, &stop](size_t offset, size_t, httplib::DataSink &sink) {
        if (offset > 0 && !stop.Pause(1000)) return false;
        if (!sink.write(body->data() + offset, 1)) return false;
        RequestLog::Sent(static_cast<long long>(offset + 1));
        return true;
    });
    RequestLog::Sent(0);
}

// Sends the whole entry again on each call; sink.done() is never called, so the chunked body gets
// no final chunk.
void endless(std::shared_ptr<std::string> body, const Stop &stop, httplib::Response &res) {
    res.set_chunked_content_provider(kFeedType, [body, &stop](size_t offset, httplib::DataSink &sink) {
        if (stop.Requested() || !sink.write(body->data(), body->size())) return false;
        RequestLog::Sent(static_cast<long long>(offset + body->size()));
        return true;
    });
    RequestLog::Sent(0);
}

// An entry of 301 bytes is declared as 301, but only 150 are written.
void cutShort(std::shared_ptr<std::string> body, httplib::Response &res) {
    res.set_content_provider(body->size(), kFeedType, [body](size_t, size_t, httplib::DataSink &sink) {
        const size_t half = body->size() / 2;
        sink.write(body->data(), half);
        RequestLog::Sent(static_cast<long long>(half));
        return false;  // ends the connection short of the length
    });
    RequestLog::Sent(0);
}
}  // namespace

bool ServeHostileFeed(const Catalog &catalog, const Options &options, const Stop &stop, const std::string &id,
                      const httplib::Request &req, httplib::Response &res) {
    // These modes do not need the entry, so they answer before the lookup, even for an unknown ID.
    switch (options.feedMode) {
    case FeedMode::Normal: return false;
    case FeedMode::Redirect:
    case FeedMode::RedirectLoop:
        // Redirects carry a body, as real servers' do; a client must not take it for the entry.
        res.set_redirect(options.feedMode == FeedMode::Redirect ? std::string("/real") + wire::kFeedRoute + id : req.path);
        res.set_content("<title>redirect</title>\n", "text/html");
        return true;
    case FeedMode::Status: hugeBody(options.feedStatus, stop, res); return true;
    default: break;
    }
    auto body = catalog.Feed(id);
    if (!body) {
        res.status = 404;
        res.set_content("unknown video\n", "text/plain");
        return true;
    }
    auto shared = std::make_shared<std::string>(std::move(*body));
    switch (options.feedMode) {
    case FeedMode::Slow: drip(shared, stop, res); break;
    case FeedMode::Endless: endless(shared, stop, res); break;
    default: cutShort(shared, res); break;  // FeedMode::Reset
    }
    return true;
}
