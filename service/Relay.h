#pragma once
// Relays a media URL that needs request headers of its own (which a redirect cannot carry):
// the headers and the client's Range go to the media host, its answer streams back. Each relay
// reads the host on a thread of its own; the Relay owns those threads and, when it goes, stops
// and joins every one, so none is still running when the service exits.
#include <httplib.h>

#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "Stop.h"

class Relay {
public:
    explicit Relay(const Stop &stop);
    ~Relay();
    Relay(const Relay &) = delete;
    Relay &operator=(const Relay &) = delete;

    // Starts the relay into res and returns the media host's status (200 or 206); any other
    // status (0 when the host could not be reached) leaves res untouched for the caller to answer.
    int Serve(const std::string &url, const httplib::Headers &headers, const httplib::Request &req,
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
