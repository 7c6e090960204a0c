/*
 * Builds each request's log line in httplib's logger callback, adding the thread's byte count when
 * one was set.
 */
#include "common/RequestLog.h"

#include "common/Log.h"

thread_local long long RequestLog::t_bodySent = -1;

void RequestLog::Add(httplib::Server &server) {
    server.set_logger([](const httplib::Request &req, const httplib::Response &res) {
        std::string line = req.method + " " + req.target + " \"" + req.get_header_value("User-Agent") + "\" " +
                           std::to_string(res.status);
        if (t_bodySent >= 0) line += " sent=" + std::to_string(t_bodySent);
        // Worker threads serve many requests, so the count is cleared before it can reach the next
        // line.
        Begin();
        LogLine(line);
    });
}
