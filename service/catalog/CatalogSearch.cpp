/*
 * Searches titles by reading the folder anew for each call. The typed text is split into folded
 * words, the IDs with media are gathered and sorted, and each title is folded the same way before
 * the words are looked for in it. The folder passed in must be the one the catalog was built on,
 * since paths from both are compared.
 */
#include "catalog/CatalogSearch.h"

#include <algorithm>

namespace fs = std::filesystem;

namespace {
std::string folded(std::string text) {
    // Only ASCII letters change; the bytes of other UTF-8 characters stay as they are.
    for (char &c : text)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return text;
}

// The words, split at blanks (the ideographic one too).
std::vector<std::string> wordsOf(const std::string &typed) {
    std::string text;
    for (size_t i = 0; i < typed.size();) {
        // The ideographic blank is three bytes in UTF-8, so it is stepped over whole and becomes
        // one plain blank.
        const bool ideographic = typed.compare(i, 3, "\xE3\x80\x80") == 0;
        text += ideographic ? ' ' : typed[i];
        i += ideographic ? 3 : 1;
    }
    std::vector<std::string> words;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        // Blanks in a row give end == start and no word. An empty word would be found in any
        // title.
        if (end > start) words.push_back(folded(text.substr(start, end - start)));
        start = end + 1;
    }
    return words;
}
}  // namespace

std::optional<fs::path> CatalogThumbnail(const fs::path &dir, const std::string &id) {
    if (!SearchAnswer::PlayableId(id)) return std::nullopt;
    fs::path p = dir / (id + ".jpg");
    std::error_code ec;
    if (!fs::is_regular_file(p, ec)) return std::nullopt;
    return p;
}

std::vector<Found> SearchCatalog(const Catalog &catalog, const fs::path &dir, const std::string &words) {
    const std::vector<std::string> wanted = wordsOf(words);
    std::vector<std::string> ids;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string id = it->path().stem().string();
        // Comparing with the path Media picks lists an ID once even when it has both .mp4 and
        // .webm, and passes over its .title or .vtt files.
        if (SearchAnswer::PlayableId(id) && catalog.Media(id) && it->path() == *catalog.Media(id)) ids.push_back(id);
    }
    std::sort(ids.begin(), ids.end());
    std::vector<Found> found;
    // Without this, all_of over no words would be true and every clip would match.
    if (wanted.empty()) return found;
    for (const std::string &id : ids) {
        // The IDs are sorted before this cut, so the same folder gives the same results each time.
        if (found.size() >= SearchAnswer::kMaxResults) break;
        const auto title = catalog.Title(id);
        if (!title) continue;
        const std::string haystack = folded(*title);
        if (!std::all_of(wanted.begin(), wanted.end(),
                         [&](const std::string &w) { return haystack.find(w) != std::string::npos; }))
            continue;
        Found f{id, *title, {}, -1, {}};
        if (CatalogThumbnail(dir, id)) f.thumbnail = SearchAnswer::ThumbnailPath(id);
        found.push_back(std::move(f));
    }
    return found;
}
