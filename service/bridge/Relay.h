#pragma once
// Relays media from its host: the resolver's request headers and the client's Range go to the
// host, its answer streams back. When the host refuses the URL or cuts its answer short, the
// relay asks for a fresh source and goes on from the byte it reached (a Range on the new URL),
// so the client never sees the URL expire. Each relay reads the host on a thread of its own;
// the Relay owns those threads and, when it goes, stops and joins every one, so none is still
// running when the service exits.
#include <httplib.h>

#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "common/Stop.h"

class Relay {
public:
    struct Source {
        std::string url;
        httplib::Headers headers;
        unsigned generation = 0;  // the resolve it came from
    };
    // What went wrong with the host's answer: its status (0 when it was cut short or the host
    // could not be reached), the byte reached, whether this request got any body, and whether a
    // fresh URL may help (a refusal, or an answer cut short).
    struct Failure {
        int status = 0;
        size_t at = 0;
        bool gotBytes = false;
        bool retryable = false;
    };
    // Called on the reader's thread after each failed request to the host: a source to go on
    // from, or none to give up.
    using Reopen = std::function<std::optional<Source>(const Source &failed, const Failure &failure)>;

    explicit Relay(const Stop &stop);
    ~Relay();
    Relay(const Relay &) = delete;
    Relay &operator=(const Relay &) = delete;

    // Starts the relay into res and returns the media host's status (200 or 206); any other
    // status (0 when the host could not be reached) leaves res untouched for the caller to answer.
    int Serve(const Source &source, const Reopen &reopen, const httplib::Request &req, httplib::Response &res);

    struct Stream;

private:
    struct Reader {
        std::shared_ptr<Stream> stream;
        std::thread thread;
    };
    // Joins the readers that have ended.
    void reap();

    const Stop &m_stop;
    std::mutex m_mutex;
    std::list<Reader> m_readers;
};
