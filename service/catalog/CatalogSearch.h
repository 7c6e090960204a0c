#pragma once
// Search by words in a catalog folder: the clips whose title holds every word (letters of
// A-Z matched either case), in the order of their IDs, at most SearchAnswer::kMaxResults;
// a clip's picture is <ID>.jpg beside it, when there is one.
#include <filesystem>
#include <optional>
#include <vector>

#include "catalog/Catalog.h"
#include "common/SearchAnswer.h"

std::vector<Found> SearchCatalog(const Catalog &catalog, const std::filesystem::path &dir, const std::string &words);
// <ID>.jpg of the folder, when id is one the search can name.
std::optional<std::filesystem::path> CatalogThumbnail(const std::filesystem::path &dir, const std::string &id);
