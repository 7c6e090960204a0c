/*
 * Answers questions about a video ID by probing for files named after it in one folder. Nothing is
 * cached, so files added or removed show at the next call. Feed falls back on Title, and Title on
 * Media, to tell a known ID from an unknown one.
 */
#include "catalog/Catalog.h"

#include <fstream>
#include <iterator>
#include <map>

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
    // An ID becomes part of a file name, so a separator or a leading dot could lead out of the
    // folder.
    return !id.empty() && id[0] != '.' && id.find('/') == std::string::npos && id.find('\0') == std::string::npos;
}

std::optional<fs::path> Catalog::Media(const std::string &id) const {
    if (!ValidId(id)) return std::nullopt;
    // The map goes in order of extension, so with both .mp4 and .webm present the .mp4 is served.
    for (const auto &[ext, type] : kMediaTypes) {
        fs::path p = m_dir / (id + ext);
        std::error_code ec;
        if (fs::is_regular_file(p, ec)) return p;
    }
    return std::nullopt;
}

// Throws std::out_of_range for an extension not in the table; paths from Media always have one
// that is.
std::string Catalog::MediaType(const fs::path &media) { return kMediaTypes.at(media.extension().string()); }

std::optional<std::string> Catalog::Title(const std::string &id) const {
    if (!ValidId(id)) return std::nullopt;
    auto title = readFile(m_dir / (id + ".title"));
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
