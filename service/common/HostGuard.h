#pragma once
// The Host check both modes share.
#include <httplib.h>

#include <atomic>

// Answers 403 to a request whose Host is not 127.0.0.1:port or localhost:port, so a web page
// the user opens cannot reach the service through a name of its own (DNS rebinding).
// port is read per request: it is known only once the service is bound.
void GuardHost(httplib::Server &server, const std::atomic<int> &port);
