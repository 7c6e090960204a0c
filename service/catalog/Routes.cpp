#include "catalog/Routes.h"

#include <fstream>
#include <iterator>
#include <memory>

#include "common/Captions.h"
#include "common/Feed.h"
#include "common/RequestLog.h"
#include "catalog/TestModes.h"
#include "catalog/CatalogSearch.h"
#include "common/SearchAnswer.h"

namespace fs = std::filesystem;

namespace {
void unknown(httplib::Response &res) {
    res.status = 404;
    res.set_content("unknown video\n", "text/plain");
}

void serveMedia(const Catalog &catalog, const Stop &stop, const std::string &id, httplib::Response &res) {
    auto path = catalog.Media(id);
    if (!path) return unknown(res);
    std::error_code ec;
    const auto size = fs::file_size(*path, ec);
    if (ec) {
        res.status = 500;
        return;
    }
    auto file = std::make_shared<std::ifstream>(*path, std::ios::binary);
    res.set_header("Accept-Ranges", "bytes");
    res.set_content_provider(size, Catalog::MediaType(*path), [file, &stop](size_t offset, size_t length, httplib::DataSink &sink) {
        char buffer[64 * 1024];
        file->seekg(static_cast<std::streamoff>(offset));
        file->read(buffer, static_cast<std::streamsize>(std::min(length, sizeof buffer)));
        const auto got = file->gcount();
        if (got <= 0 || stop.Requested()) return false;
        return sink.write(buffer, static_cast<size_t>(got));
    });
}

// The HEAD of a Load names the clip's captions, as bridge mode names the resolve's.
void offerCaptions(const Catalog &catalog, const std::string &id, httplib::Response &res) {
    std::vector<CaptionEntry> entries;
    for (const auto &[lang, path] : catalog.Captions(id)) entries.push_back({lang, "made"});
    if (!entries.empty()) res.set_header(kCaptionsHeader, CaptionsHeader(entries));
}

void serveCaption(const Catalog &catalog, const std::string &id, const httplib::Request &req, httplib::Response &res) {
    const auto captions = catalog.Captions(id);
    const auto n = CaptionIndex(req);
    if (!n || *n >= captions.size()) return AnswerNoCaption("no such caption of this clip", res);
    std::error_code ec;
    const auto size = fs::file_size(captions[*n].second, ec);
    if (ec || size > kMaxCaptionBytes) return AnswerNoCaption("the caption is larger than 4 MiB", res);
    std::ifstream in(captions[*n].second, std::ios::binary);
    AnswerCaption(std::string(std::istreambuf_iterator<char>(in), {}), res);
}

void serveFeed(const Catalog &catalog, const Options &options, const Stop &stop, const std::string &id,
               const httplib::Request &req, httplib::Response &res) {
    if (ServeHostileFeed(catalog, options, stop, id, req, res)) return;
    const auto body = catalog.Feed(id);
    if (!body) return unknown(res);
    res.set_content(*body, kFeedType);
}

// A watch page as a video site serves it: the title and an HTML5 video element.
void serveWatchPage(const Catalog &catalog, const std::string &id, httplib::Response &res) {
    const auto title = catalog.Title(id);
    if (!title || !catalog.Media(id)) return unknown(res);
    res.set_content("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + XmlEscape(*title) +
                        "</title></head>\n<body><video controls src=\"/v/" + PercentEncode(id) +
                        "\"></video></body></html>\n",
                    "text/html; charset=utf-8");
}
}  // namespace

void GuardHost(httplib::Server &server, const std::atomic<int> &port) {
    server.set_pre_routing_handler([&port](const httplib::Request &req, httplib::Response &res) {
        RequestLog::Begin();
        const std::string host = req.get_header_value("Host");
        const std::string suffix = ":" + std::to_string(port.load());
        if (host == "127.0.0.1" + suffix || host == "localhost" + suffix)
            return httplib::Server::HandlerResponse::Unhandled;
        res.status = 403;
        res.set_content("this service answers only requests to its own address\n", "text/plain");
        return httplib::Server::HandlerResponse::Handled;
    });
}

void AddCatalogRoutes(httplib::Server &server, const Catalog &catalog, const Options &options, const Stop &stop) {
    server.Get(R"(/feeds/api/videos/(.+))", [&](const httplib::Request &req, httplib::Response &res) {
        serveFeed(catalog, options, stop, req.matches[1], req, res);
    });
    // Where the redirect mode points: the normal entry.
    server.Get(R"(/real/feeds/api/videos/(.+))", [&](const httplib::Request &req, httplib::Response &res) {
        serveFeed(catalog, Options{}, stop, req.matches[1], req, res);
    });
    server.Get(R"(/v/(.+))", [&](const httplib::Request &req, httplib::Response &res) {
        if (AsksForCaption(req)) return serveCaption(catalog, req.matches[1], req, res);
        if (req.method == "HEAD") offerCaptions(catalog, req.matches[1], res);
        serveMedia(catalog, stop, req.matches[1], res);
    });
    server.Get("/watch", [&](const httplib::Request &req, httplib::Response &res) {
        serveWatchPage(catalog, req.get_param_value("v"), res);
    });
    // Search by words in the titles, and the pictures beside the clips.
    server.Get("/search", [&](const httplib::Request &req, httplib::Response &res) {
        const std::string words = SearchAnswer::CleanWords(req.get_param_value("q"));
        res.set_content(SearchAnswer::Json(SearchCatalog(catalog, options.catalogDir, words)), "application/json");
    });
    server.Get(R"(/thumb/(.+))", [&](const httplib::Request &req, httplib::Response &res) {
        const auto picture = CatalogThumbnail(options.catalogDir, req.matches[1]);
        if (!picture) return unknown(res);
        std::ifstream in(*picture, std::ios::binary);
        res.set_content(std::string(std::istreambuf_iterator<char>(in), {}), "image/jpeg");
    });
}
