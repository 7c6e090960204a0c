#pragma once
// A list in the catalog folder: <LISTID>.list names the entries' IDs in order, one a line. A line
// may name a reason after the ID and a blank ("private", "deleted"); an ID the catalog has no
// clip for is "unavailable". Blank lines and lines starting with '#' are skipped, and so is a
// line whose ID the program could not load. Titles come from the catalog, lengths from
// <ID>.length (whole seconds).
#include <filesystem>
#include <optional>
#include <vector>

#include "catalog/Catalog.h"
#include "common/ListAnswer.h"

// Every entry of the list, none when the catalog has no such list.
std::optional<std::vector<ListEntry>> ReadCatalogList(const Catalog &catalog, const std::filesystem::path &dir,
                                                      const std::string &listId);
