#pragma once
// The catalog's feed route in each mode: the normal entry, or a misbehaving server for tests.
#include <httplib.h>

#include <string>

#include "Catalog.h"
#include "Options.h"

void ServeCatalogFeed(const Catalog &catalog, const Options &options, const std::string &id,
                      const httplib::Request &req, httplib::Response &res);
