/*
 * Turns a list file into entries, line by line and in file order. The ID is checked first, then a
 * reason is settled, and only an entry without one gets a title and length. Nothing is cached, so
 * an edited file shows at the next call.
 */
#include "catalog/CatalogList.h"

#include <fstream>
#include <sstream>

#include "common/SearchAnswer.h"
#include "wire/Wire.h"

namespace fs = std::filesystem;

namespace {
// Far more than a queue keeps; a longer file is read no further.
constexpr std::size_t kMaxEntries = 10000;

long long lengthOf(const fs::path &dir, const std::string &id) {
    std::ifstream in(dir / (id + ".length"));
    long long seconds = -1;
    // A missing file, text that is no number and a negative value all give -1.
    if (!(in >> seconds) || seconds < 0) return -1;
    return seconds;
}
}  // namespace

std::optional<std::vector<ListEntry>> ReadCatalogList(const Catalog &catalog, const fs::path &dir,
                                                      const std::string &listId) {
    if (!wire::ValidListId(listId)) return std::nullopt;
    std::ifstream in(dir / (listId + ".list"));
    if (!in) return std::nullopt;
    std::vector<ListEntry> entries;
    std::string line;
    while (entries.size() < kMaxEntries && std::getline(in, line)) {
        // A file with CRLF line ends leaves the '\r' on the line, where a blank line would not
        // look empty.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        ListEntry e;
        std::string reason;
        words >> e.id >> reason;
        if (!SearchAnswer::PlayableId(e.id)) continue;
        // A valid reason wins even when the clip exists; an invalid word is ignored and the folder
        // decides.
        if (!reason.empty() && wire::ValidListReason(reason)) e.reason = reason;
        else if (!catalog.Media(e.id)) e.reason = "unavailable";
        if (e.reason.empty()) {
            e.title = catalog.Title(e.id).value_or(std::string());
            e.duration = lengthOf(dir, e.id);
        }
        entries.push_back(std::move(e));
    }
    return entries;
}
