#pragma once
// The routes every mode shares (the request log, the Host check) and the catalog's routes.
#include <httplib.h>

#include <atomic>

#include "Catalog.h"
#include "Options.h"

// One log line per request, written once its answer has ended.
void AddRequestLog(httplib::Server &server);

// Answers 403 to a request whose Host is not 127.0.0.1:port or localhost:port, so a web page
// the user opens cannot reach the service through a name of its own (DNS rebinding).
// port is read per request: it is known only once the service is bound.
void GuardHost(httplib::Server &server, const std::atomic<int> &port);

void AddCatalogRoutes(httplib::Server &server, const Catalog &catalog, const Options &options);
