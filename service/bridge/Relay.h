#pragma once
// Relays media from its host: the resolver's request headers and the client's Range go to the
// host, its answer streams back. When the host refuses the URL or cuts its answer short, the
// relay asks for a fresh source and goes on from the byte it reached (a Range on the new URL),
// so the client never sees the URL expire. A source with a piece size is read in closed ranges
// of at most that size, one after the other. Each relay reads the host on a thread of its own;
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
        // The most one request may ask of the host (a closed Range), 0 for no limit: a host
        // that throttles longer requests is asked piece by piece.
        size_t piece = 0;
        // The Unix time the host opens it, its start time (0: not held back): a refusal just
        // after it may be the host's clock, not a dead address.
        long long opensAt = 0;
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
    // Called on the reader's thread once a request to the host has given a good part of its
    // answer, or all of it.
    using Flowed = std::function<void(const Source &source)>;

    explicit Relay(const Stop &stop);
    ~Relay();
    Relay(const Relay &) = delete;
    Relay &operator=(const Relay &) = delete;

    // Starts the relay into res and returns the media host's status (200 or 206); any other
    // status (0 when the host could not be reached) leaves res untouched for the caller to answer.
    int Serve(const Source &source, const Reopen &reopen, const Flowed &flowed, const httplib::Request &req,
              httplib::Response &res);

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
