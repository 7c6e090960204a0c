#pragma once
// One log line per request, written once its answer has ended. A streamed answer adds how many
// body bytes it sent: httplib runs a request's content provider and then the logger on one
// worker thread, so the count is kept per thread, from the request's start to its line.
#include <httplib.h>

class RequestLog {
public:
    static void Add(httplib::Server &server);
    // At the start of each request: nothing streamed yet.
    static void Begin() { t_bodySent = -1; }
    // A streamed answer's body bytes so far.
    static void Sent(long long bytes) { t_bodySent = bytes; }

private:
    static thread_local long long t_bodySent;  // -1 when not streamed
};
