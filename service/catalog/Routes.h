#pragma once
// The Host check every mode shares, and the catalog's routes.
#include <httplib.h>

#include <atomic>

#include "catalog/Catalog.h"
#include "common/Options.h"
#include "common/Stop.h"

// Answers 403 to a request whose Host is not 127.0.0.1:port or localhost:port, so a web page
// the user opens cannot reach the service through a name of its own (DNS rebinding).
// port is read per request: it is known only once the service is bound.
void GuardHost(httplib::Server &server, const std::atomic<int> &port);

// The feed (in options.feedMode), the media with ranges, and a watch page per video.
void AddCatalogRoutes(httplib::Server &server, const Catalog &catalog, const Options &options, const Stop &stop);
