// zembrin-service --port N --catalog DIR [--mode MODE]
//
// Serves a catalog folder on 127.0.0.1 the way the video service answers the player:
//   GET /feeds/api/videos/<ID>   the video's feed entry (UTF-8 Atom), 404 for an unknown ID
//   GET /v/<ID>?...              the media file, with Range support, 404 for an unknown ID
// A catalog holds <ID>.<ext> media files (mp4, webm, mkv, ...), optional <ID>.title files
// (the title, UTF-8; without one the title is the ID) and optional <ID>.feed files, served
// verbatim as the feed body (for byte-exact test feeds). An ID is known when any of them exists.
//
// --port 0 picks a free port. The first line of stdout is the port; after it comes one line
// per request: method, target, user agent, status, and for streamed feed bodies the bytes sent.
//
// Modes change only the feed route (normal when none is given):
//   slow            drips the entry one byte per second
//   endless         200 with a body that never ends
//   status:<N>      answers status N with a 32 MiB body
//   redirect        302 to /real/feeds/api/videos/<ID>, which answers normally
//   redirect-loop   302 to the same path, for ever
//   reset           declares the full length, sends half the entry, closes the connection
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <pthread.h>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {
std::atomic<bool> g_stopping{false};
std::mutex g_logMutex;
thread_local long long t_bodySent = -1;  // bytes of a streamed body, for the log line

void logLine(const std::string &line) {
    std::lock_guard<std::mutex> lock(g_logMutex);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Sleeps up to ms, waking early when the service is told to stop.
bool pause(int ms) {
    for (int waited = 0; waited < ms; waited += 50) {
        if (g_stopping) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return !g_stopping;
}

std::optional<std::string> readFile(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string xmlEscape(const std::string &text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '\'': out += "&apos;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

const std::map<std::string, std::string> kMediaTypes = {
    {".mp4", "video/mp4"},        {".m4v", "video/mp4"},   {".webm", "video/webm"},
    {".mkv", "video/x-matroska"}, {".ogv", "video/ogg"},   {".mov", "video/quicktime"},
    {".flv", "video/x-flv"},      {".avi", "video/x-msvideo"}, {".swf", "application/x-shockwave-flash"},
};

class Catalog {
public:
    explicit Catalog(fs::path dir) : m_dir(std::move(dir)) {}

    // IDs may hold anything but a path separator or a leading dot.
    bool validId(const std::string &id) const {
        return !id.empty() && id[0] != '.' && id.find('/') == std::string::npos &&
               id.find('\0') == std::string::npos;
    }

    std::optional<fs::path> media(const std::string &id) const {
        if (!validId(id)) return std::nullopt;
        for (const auto &[ext, type] : kMediaTypes) {
            fs::path p = m_dir / (id + ext);
            std::error_code ec;
            if (fs::is_regular_file(p, ec)) return p;
        }
        return std::nullopt;
    }

    // The feed body for id, or nothing when the ID is unknown.
    std::optional<std::string> feed(const std::string &id) const {
        if (!validId(id)) return std::nullopt;
        if (auto raw = readFile(m_dir / (id + ".feed"))) return raw;
        auto title = readFile(m_dir / (id + ".title"));
        if (!title && !media(id)) return std::nullopt;
        std::string t = title ? *title : id;
        while (!t.empty() && (t.back() == '\n' || t.back() == '\r')) t.pop_back();
        return "<?xml version='1.0' encoding='UTF-8'?>\n"
               "<entry xmlns='http://www.w3.org/2005/Atom'>"
               "<id>http://127.0.0.1/feeds/api/videos/" + xmlEscape(id) + "</id>"
               "<title type='text'>" + xmlEscape(t) + "</title>"
               "<content type='application/x-shockwave-flash' src='/v/" + xmlEscape(id) + "'/>"
               "</entry>\n";
    }

private:
    fs::path m_dir;
};

constexpr char kFeedType[] = "application/atom+xml; charset=UTF-8";

void serveFeed(const Catalog &catalog, const std::string &mode, const std::string &id,
               httplib::Response &res) {
    if (mode.rfind("status:", 0) == 0) {
        res.status = std::atoi(mode.c_str() + 7);
        // A body far larger than any socket buffers, so a client that reads it is seen.
        const size_t size = size_t(32) << 20;
        res.set_content_provider(size, "text/plain", [](size_t offset, size_t length, httplib::DataSink &sink) {
            static const std::string block(64 * 1024, 'x');
            const size_t n = std::min(length, block.size());
            if (g_stopping || !sink.write(block.data(), n)) return false;
            t_bodySent = static_cast<long long>(offset + n);
            return true;
        });
        t_bodySent = 0;
        return;
    }
    auto body = catalog.feed(id);
    if (!body) {
        res.status = 404;
        res.set_content("unknown video\n", "text/plain");
        return;
    }
    if (mode == "slow") {
        auto shared = std::make_shared<std::string>(*body);
        res.set_content_provider(shared->size(), kFeedType,
                                 [shared](size_t offset, size_t, httplib::DataSink &sink) {
                                     if (offset > 0 && !pause(1000)) return false;
                                     if (!sink.write(shared->data() + offset, 1)) return false;
                                     t_bodySent = static_cast<long long>(offset + 1);
                                     return true;
                                 });
        t_bodySent = 0;
    } else if (mode == "endless") {
        auto shared = std::make_shared<std::string>(*body);
        res.set_chunked_content_provider(kFeedType, [shared](size_t offset, httplib::DataSink &sink) {
            if (g_stopping || !sink.write(shared->data(), shared->size())) return false;
            t_bodySent = static_cast<long long>(offset + shared->size());
            return true;
        });
        t_bodySent = 0;
    } else if (mode == "reset") {
        auto shared = std::make_shared<std::string>(*body);
        res.set_content_provider(shared->size(), kFeedType,
                                 [shared](size_t, size_t, httplib::DataSink &sink) {
                                     const size_t half = shared->size() / 2;
                                     sink.write(shared->data(), half);
                                     t_bodySent = static_cast<long long>(half);
                                     return false;  // ends the connection short of the length
                                 });
        t_bodySent = 0;
    } else {
        res.set_content(*body, kFeedType);
    }
}

void serveMedia(const Catalog &catalog, const std::string &id, httplib::Response &res) {
    auto path = catalog.media(id);
    if (!path) {
        res.status = 404;
        res.set_content("unknown video\n", "text/plain");
        return;
    }
    std::error_code ec;
    const auto size = fs::file_size(*path, ec);
    if (ec) {
        res.status = 500;
        return;
    }
    auto file = std::make_shared<std::ifstream>(*path, std::ios::binary);
    const std::string type = kMediaTypes.at(path->extension().string());
    res.set_header("Accept-Ranges", "bytes");
    res.set_content_provider(size, type, [file](size_t offset, size_t length, httplib::DataSink &sink) {
        char buffer[64 * 1024];
        file->seekg(static_cast<std::streamoff>(offset));
        file->read(buffer, static_cast<std::streamsize>(std::min(length, sizeof buffer)));
        const auto got = file->gcount();
        if (got <= 0 || g_stopping) return false;
        return sink.write(buffer, static_cast<size_t>(got));
    });
}

int usage() {
    std::fprintf(stderr, "usage: zembrin-service --port N --catalog DIR [--mode MODE]\n");
    return 2;
}
}  // namespace

int main(int argc, char **argv) {
    int port = -1;
    std::string catalogDir;
    std::string mode = "normal";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) return usage();
        if (arg == "--port") port = std::atoi(argv[++i]);
        else if (arg == "--catalog") catalogDir = argv[++i];
        else if (arg == "--mode") mode = argv[++i];
        else return usage();
    }
    if (port < 0 || port > 65535 || catalogDir.empty()) return usage();
    std::error_code ec;
    if (!fs::is_directory(catalogDir, ec)) {
        std::fprintf(stderr, "zembrin-service: no catalog folder %s\n", catalogDir.c_str());
        return 1;
    }
    const bool knownMode = mode == "normal" || mode == "slow" || mode == "endless" || mode == "redirect" ||
                           mode == "redirect-loop" || mode == "reset" ||
                           (mode.rfind("status:", 0) == 0 && std::atoi(mode.c_str() + 7) >= 100);
    if (!knownMode) {
        std::fprintf(stderr, "zembrin-service: unknown mode %s\n", mode.c_str());
        return 2;
    }

    // Signals go to one waiting thread, which stops the server from outside any handler.
    // A shell's background job starts with SIGINT ignored; ignored signals never reach sigwait.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    Catalog catalog(catalogDir);
    httplib::Server server;
    server.set_keep_alive_max_count(1);  // one request per connection: stopping never waits on idle ones

    server.Get(R"(/feeds/api/videos/(.+))", [&](const httplib::Request &req, httplib::Response &res) {
        t_bodySent = -1;
        const std::string id = req.matches[1];
        // Redirects carry a body, as real servers' do; a client must not take it for the entry.
        if (mode == "redirect") {
            res.set_redirect("/real/feeds/api/videos/" + id);
            res.set_content("<title>redirect</title>\n", "text/html");
        } else if (mode == "redirect-loop") {
            res.set_redirect(req.path);
            res.set_content("<title>redirect</title>\n", "text/html");
        } else {
            serveFeed(catalog, mode, id, res);
        }
    });
    server.Get(R"(/real/feeds/api/videos/(.+))", [&](const httplib::Request &req, httplib::Response &res) {
        t_bodySent = -1;
        serveFeed(catalog, "normal", req.matches[1], res);
    });
    server.Get(R"(/v/(.+))", [&](const httplib::Request &req, httplib::Response &res) {
        t_bodySent = -1;
        serveMedia(catalog, req.matches[1], res);
    });
    server.set_logger([](const httplib::Request &req, const httplib::Response &res) {
        std::string line = req.method + " " + req.target + " \"" + req.get_header_value("User-Agent") +
                           "\" " + std::to_string(res.status);
        if (t_bodySent >= 0) line += " sent=" + std::to_string(t_bodySent);
        t_bodySent = -1;
        logLine(line);
    });

    int bound = port == 0 ? server.bind_to_any_port("127.0.0.1") : (server.bind_to_port("127.0.0.1", port) ? port : -1);
    if (bound <= 0) {
        std::fprintf(stderr, "zembrin-service: cannot listen on 127.0.0.1:%d\n", port);
        return 1;
    }
    logLine(std::to_string(bound));

    std::thread waiter([&] {
        int sig = 0;
        sigwait(&signals, &sig);
        g_stopping = true;
        server.stop();
    });
    const bool ok = server.listen_after_bind();
    if (!g_stopping) {  // listening ended by itself: wake the waiter
        g_stopping = true;
        pthread_kill(waiter.native_handle(), SIGTERM);
    }
    waiter.join();
    return ok ? 0 : 1;
}
