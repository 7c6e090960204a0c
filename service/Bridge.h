#pragma once
// Bridge mode: the two routes answered from the live video service through a resolver
// (yt-dlp). One resolve serves a whole Load: its result is kept per ID for a few minutes, the
// feed route answers its title and the movie route redirects to its media URL, or relays the
// media when the host wants request headers of its own. Requests for an ID being resolved wait
// for that resolve; at most kMaxResolves run at once.
#include <httplib.h>

#include <chrono>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <string>

struct Resolved {
    int status = 0;          // 200, or the status to answer
    std::string title;       // UTF-8, as the resolver gave it
    std::string mediaUrl;    // http or https
    httplib::Headers headers;  // to send with it; empty when a redirect will do
    std::string reason;      // why not 200, for the log and the answer's body
};

class Bridge {
public:
    static constexpr int kMaxResolves = 4;
    static constexpr size_t kMaxEntries = 64;
    static constexpr std::chrono::seconds kResolveLimit{25};  // inside the program's 30 s
    static constexpr std::chrono::minutes kKeep{5};           // well inside a media URL's life

    Bridge(std::string resolverPath, std::string watchUrl);

    // The resolver's version line, or nothing after printing why it cannot serve to stderr.
    static std::optional<std::string> CheckResolver(const std::string &program, std::string &path);

    // The resolve of id: a kept one, one under way, or a new one.
    Resolved Lookup(const std::string &id);

    void AddRoutes(httplib::Server &server);

private:
    struct Entry {
        std::shared_future<Resolved> result;
        unsigned generation = 0;
        std::chrono::steady_clock::time_point expires = std::chrono::steady_clock::time_point::max();
    };

    Resolved resolve(const std::string &id) const;
    // Drops a kept resolve of id (its media URL no longer holds); one under way stays.
    void forget(const std::string &id);
    void serveMovie(const std::string &id, const httplib::Request &req, httplib::Response &res);
    void makeRoom(std::chrono::steady_clock::time_point now);

    const std::string m_resolver;
    const std::string m_watchUrl;
    std::mutex m_mutex;
    std::map<std::string, Entry> m_entries;
    int m_running = 0;
    unsigned m_generation = 0;
};
