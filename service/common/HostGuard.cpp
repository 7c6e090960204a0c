/*
 * Installs a handler that runs before routing, opens the request's log record and refuses foreign
 * Host values.
 */
#include "common/HostGuard.h"

#include "common/RequestLog.h"

void GuardHost(httplib::Server &server, const std::atomic<int> &port) {
    server.set_pre_routing_handler([&port](const httplib::Request &req, httplib::Response &res) {
        RequestLog::Begin();
        const std::string host = req.get_header_value("Host");
        const std::string suffix = ":" + std::to_string(port.load());
        // The match is exact: on port 8080 "localhost:8080" passes, while "localhost" or a missing
        // Host gets 403.
        if (host == "127.0.0.1" + suffix || host == "localhost" + suffix)
            return httplib::Server::HandlerResponse::Unhandled;
        res.status = 403;
        res.set_content("this service answers only requests to its own address\n", "text/plain");
        return httplib::Server::HandlerResponse::Handled;
    });
}
