/*
 * Answers what a folder holds for an ID by building file names from it and looking at the disk on
 * each call, with no index or cache. The public lookups by ID go through ValidId before a name is
 * built. Media decides whether there is a clip; Captions depends on it, while Title and Feed also
 * accept an ID known only by its text files.
 */
#include "catalog/Catalog.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>

#include "common/Captions.h"
#include "common/Feed.h"

namespace fs = std::filesystem;

namespace {
const std::map<std::string, std::string> kMediaTypes = {
    {".mp4", "video/mp4"},        {".m4v", "video/mp4"},   {".webm", "video/webm"},
    {".mkv", "video/x-matroska"}, {".ogv", "video/ogg"},   {".mov", "video/quicktime"},
    {".flv", "video/x-flv"},      {".avi", "video/x-msvideo"}, {".swf", "application/x-shockwave-flash"},
};

std::optional<std::string> readFile(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}
}  // namespace

bool Catalog::ValidId(const std::string &id) {
    // A '/' would let an ID name a file in another folder, and a NUL would cut the name short when
    // it reaches the system.
    return !id.empty() && id[0] != '.' && id.find('/') == std::string::npos && id.find('\0') == std::string::npos;
}

std::optional<fs::path> Catalog::Media(const std::string &id) const {
    if (!ValidId(id)) return std::nullopt;
    for (const auto &[ext, type] : kMediaTypes) {
        fs::path p = m_dir / (id + ext);
        std::error_code ec;
        if (fs::is_regular_file(p, ec)) return p;
    }
    return std::nullopt;
}

std::vector<std::pair<std::string, fs::path>> Catalog::Captions(const std::string &id) const {
    std::vector<std::pair<std::string, fs::path>> out;
    if (!ValidId(id) || !Media(id)) return out;
    const std::string prefix = id + ".";
    std::error_code ec;
    for (const auto &entry : fs::directory_iterator(m_dir, ec)) {
        const std::string name = entry.path().filename().string();
        // At least one character must stand between prefix and ending. For ID "abc", "abc.ja.vtt"
        // has 10 > 4 + 4 characters and the language is the 2 at position 4, "ja".
        if (name.size() <= prefix.size() + 4 || name.compare(0, prefix.size(), prefix) != 0 ||
            name.compare(name.size() - 4, 4, ".vtt") != 0)
            continue;
        const std::string lang = name.substr(prefix.size(), name.size() - prefix.size() - 4);
        if (ValidLanguage(lang) && entry.is_regular_file(ec)) out.emplace_back(lang, entry.path());
    }
    // Folder order is unspecified, and callers number captions by position, so the order must be
    // fixed. Sorting before the cut also keeps "ja" from being dropped.
    std::sort(out.begin(), out.end(), [](const auto &a, const auto &b) {
        const bool ja = a.first == "ja", jb = b.first == "ja";
        return ja != jb ? ja : a.first < b.first;
    });
    if (out.size() > kMaxCaptionLanguages) out.resize(kMaxCaptionLanguages);
    return out;
}

// Takes only paths that Media returned: at() throws for an extension outside the table.
std::string Catalog::MediaType(const fs::path &media) { return kMediaTypes.at(media.extension().string()); }

std::optional<std::string> Catalog::Title(const std::string &id) const {
    if (!ValidId(id)) return std::nullopt;
    auto title = readFile(m_dir / (id + ".title"));
    // A missing title file alone does not make the ID unknown; with media or a feed file the ID
    // serves as title. An empty title file gives an empty title.
    if (!title && !Media(id) && !readFile(m_dir / (id + ".feed"))) return std::nullopt;
    std::string t = title ? *title : id;
    while (!t.empty() && (t.back() == '\n' || t.back() == '\r')) t.pop_back();
    return t;
}

std::optional<std::string> Catalog::Feed(const std::string &id) const {
    if (!ValidId(id)) return std::nullopt;
    if (auto raw = readFile(m_dir / (id + ".feed"))) return raw;
    auto title = Title(id);
    if (!title) return std::nullopt;
    return FeedEntry(id, *title);
}
