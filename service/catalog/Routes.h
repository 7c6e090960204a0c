#pragma once
// Catalog mode's answers to the routes of the wire (common/Routes), and the routes of its own.
#include <httplib.h>

#include <memory>

#include "catalog/Catalog.h"
#include "common/Options.h"
#include "common/Routes.h"
#include "common/Stop.h"

// The feed (in options.feedMode), the media with ranges, the captions beside the clips, search
// by titles, and a watch page per video. The answers returned serve the routes: keep them while
// the server runs.
std::unique_ptr<Answers> AddCatalogRoutes(httplib::Server &server, const Catalog &catalog, const Options &options,
                                          const Stop &stop);
