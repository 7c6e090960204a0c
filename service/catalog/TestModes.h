#pragma once
// The catalog feed route's hostile modes, a misbehaving server for tests: slow, endless, a
// wrong status, redirects, a connection cut short.
#include <httplib.h>

#include <string>

#include "catalog/Catalog.h"
#include "common/Options.h"
#include "common/Stop.h"

// Answers the feed of id as options.feedMode misbehaves; false in FeedMode::Normal, which the
// caller answers itself.
bool ServeHostileFeed(const Catalog &catalog, const Options &options, const Stop &stop, const std::string &id,
                      const httplib::Request &req, httplib::Response &res);
