/*
 * Answers the bridge's routes from a catalog folder instead of a resolver. CatalogAnswers
 * implements the Answers interface and passes each request to a helper, which asks the catalog,
 * list or search code and fills the response; AddCatalogRoutes registers it and adds two routes of
 * its own. The folder is read per request, so changes show without a restart. Catalog, options and
 * stop are held by reference and must outlive the server's use of them, and options.catalogDir
 * must name the catalog's own folder.
 */
#include "catalog/Routes.h"

#include <fstream>
#include <iterator>
#include <memory>

#include "catalog/CatalogList.h"
#include "catalog/CatalogSearch.h"
#include "catalog/TestModes.h"
#include "common/Captions.h"
#include "common/Feed.h"
#include "common/SearchAnswer.h"
#include "wire/Wire.h"

namespace fs = std::filesystem;

namespace {
void unknown(httplib::Response &res) {
    res.status = 404;
    res.set_content("unknown video\n", "text/plain");
}

// Streams the clip in pieces instead of loading it whole. The size is taken up front because the
// response needs its length before the first piece is read.
void serveMedia(const Catalog &catalog, const Stop &stop, const std::string &id, httplib::Response &res) {
    auto path = catalog.Media(id);
    if (!path) return unknown(res);
    std::error_code ec;
    const auto size = fs::file_size(*path, ec);
    if (ec) {
        res.status = 500;
        return;
    }
    // The provider runs after this function has returned, so the open file is shared with the
    // lambda and closes when the response drops it.
    auto file = std::make_shared<std::ifstream>(*path, std::ios::binary);
    res.set_header("Accept-Ranges", "bytes");
    // The server calls this until the length asked for is sent, moving offset on by what was
    // written. A clip of 150000 bytes goes out as 65536, 65536 and 18928. Seeking each time also
    // lets a range request start anywhere.
    res.set_content_provider(size, Catalog::MediaType(*path), [file, &stop](size_t offset, size_t length, httplib::DataSink &sink) {
        char buffer[64 * 1024];
        file->seekg(static_cast<std::streamoff>(offset));
        file->read(buffer, static_cast<std::streamsize>(std::min(length, sizeof buffer)));
        const auto got = file->gcount();
        // False breaks the response off. It ends one whose file became shorter after its size was
        // taken, and lets a stop take effect between pieces instead of after the whole clip.
        if (got <= 0 || stop.Requested()) return false;
        return sink.write(buffer, static_cast<size_t>(got));
    });
}

// The HEAD of a Load names the clip's captions, as bridge mode names the resolve's.
void offerCaptions(const Catalog &catalog, const std::string &id, httplib::Response &res) {
    std::vector<CaptionEntry> entries;
    for (const auto &[lang, path] : catalog.Captions(id)) entries.push_back({lang, "made"});
    OfferCaptions(entries, res);
}

void serveCaption(const Catalog &catalog, const std::string &id, std::optional<size_t> n, httplib::Response &res) {
    // The number is a position in the list offerCaptions names. The list is built again here, so
    // both agree as long as the folder's caption files stay the same.
    const auto captions = catalog.Captions(id);
    if (!n || *n >= captions.size()) return AnswerNoCaption("no such caption of this clip", res);
    std::error_code ec;
    // The size is asked before reading, so an oversized file is never loaded into memory.
    const auto size = fs::file_size(captions[*n].second, ec);
    if (ec || size > kMaxCaptionBytes) return AnswerNoCaption("the caption is larger than 4 MiB", res);
    std::ifstream in(captions[*n].second, std::ios::binary);
    AnswerCaption(std::string(std::istreambuf_iterator<char>(in), {}), res);
}

void serveFeed(const Catalog &catalog, const Options &options, const Stop &stop, const std::string &id,
               const httplib::Request &req, httplib::Response &res) {
    // True means the request has been answered already, and the normal entry must not be written
    // over it.
    if (ServeHostileFeed(catalog, options, stop, id, req, res)) return;
    const auto body = catalog.Feed(id);
    if (!body) return unknown(res);
    res.set_content(*body, kFeedType);
}

// A watch page as a video site serves it: the title and an HTML5 video element.
void serveWatchPage(const Catalog &catalog, const std::string &id, httplib::Response &res) {
    const auto title = catalog.Title(id);
    // A title or feed file alone is enough for Title, so the media is checked as well; otherwise
    // the page would point at a movie that answers 404.
    if (!title || !catalog.Media(id)) return unknown(res);
    // The title is escaped so that '<' or '&' in it stays text, and the ID is percent-encoded
    // because it may hold quotes or blanks that would end the attribute.
    res.set_content("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + XmlEscape(*title) +
                        "</title></head>\n<body><video controls src=\"" + wire::kMovieRoute + PercentEncode(id) +
                        "\"></video></body></html>\n",
                    "text/html; charset=utf-8");
}

class CatalogAnswers : public Answers {
public:
    CatalogAnswers(const Catalog &catalog, const Options &options, const Stop &stop)
        : m_catalog(catalog), m_options(options), m_stop(stop) {}

    void Feed(const std::string &id, const httplib::Request &req, httplib::Response &res) override {
        serveFeed(m_catalog, m_options, m_stop, id, req, res);
    }
    void MovieHead(const std::string &id, const httplib::Request &, httplib::Response &res) override {
        // The captions are offered before the media answer is set up. For an ID without media the
        // caption list is empty and serveMedia answers 404.
        offerCaptions(m_catalog, id, res);
        serveMedia(m_catalog, m_stop, id, res);
    }
    void Movie(const std::string &id, const httplib::Request &, httplib::Response &res) override {
        serveMedia(m_catalog, m_stop, id, res);
    }
    void Caption(const std::string &id, std::optional<size_t> n, const httplib::Request &,
                 httplib::Response &res) override {
        serveCaption(m_catalog, id, n, res);
    }
    // By words in the titles, and the pictures beside the clips.
    void Search(const std::string &words, const httplib::Request &, httplib::Response &res) override {
        // No match, or no words at all, is still a normal answer with an empty result list, not a
        // 404.
        res.set_content(SearchAnswer::Json(SearchCatalog(m_catalog, m_options.catalogDir, words)), "application/json");
    }
    void Thumbnail(const std::string &id, httplib::Response &res) override {
        const auto picture = CatalogThumbnail(m_options.catalogDir, id);
        if (!picture) return unknown(res);
        std::ifstream in(*picture, std::ios::binary);
        res.set_content(std::string(std::istreambuf_iterator<char>(in), {}), "image/jpeg");
    }

    // From the list file, a page at a time.
    void List(const std::string &listId, const ListPage &page, const httplib::Request &,
              httplib::Response &res) override {
        const auto entries = ReadCatalogList(m_catalog, m_options.catalogDir, listId);
        if (!entries) {
            res.status = 404;
            return res.set_content("unknown list\n", "text/plain");
        }
        std::vector<ListEntry> shown;
        // The page's start counts from 1: start 3 and count 2 of five entries take indexes 2 and
        // 3, the third and fourth. A start past the end gives an empty page.
        for (std::size_t i = std::size_t(page.start - 1); i < entries->size() && shown.size() < std::size_t(page.count); ++i)
            shown.push_back((*entries)[i]);
        // The total is that of the whole list, not of this page, so the asker can tell whether
        // more pages follow.
        res.set_content(ListAnswer::Json((long long)entries->size(), shown), "application/json");
    }

private:
    const Catalog &m_catalog;
    const Options &m_options;
    const Stop &m_stop;
};
}  // namespace

// The caller must keep the returned object for as long as the server runs, since the routes answer
// through it.
std::unique_ptr<Answers> AddCatalogRoutes(httplib::Server &server, const Catalog &catalog, const Options &options,
                                          const Stop &stop) {
    auto answers = std::make_unique<CatalogAnswers>(catalog, options, stop);
    AddRoutes(server, *answers);
    // Where the redirect mode points: the normal entry.
    server.Get(std::string("/real") + wire::kFeedRoute + "(.+)", [&](const httplib::Request &req, httplib::Response &res) {
        // Default options replace the server's own here; with those, a redirected request would
        // meet the redirect mode again instead of the entry.
        serveFeed(catalog, Options{}, stop, req.matches[1], req, res);
    });
    server.Get("/watch", [&](const httplib::Request &req, httplib::Response &res) {
        // Without a "v" parameter the value is empty, which ValidId refuses, so the answer is 404.
        serveWatchPage(catalog, req.get_param_value("v"), res);
    });
    return answers;
}
