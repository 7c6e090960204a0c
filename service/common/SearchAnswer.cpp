/*
 * Turns raw search words into bounded, valid UTF-8, and found results into the JSON answer.
 * CleanWords walks the bytes through sequence, which measures and decodes one character or returns
 * 0, and control then decides whether it is kept. The functions share no changing state, so
 * several threads may call them at once.
 */
#include "common/SearchAnswer.h"

#include <nlohmann/json.hpp>

#include "wire/Wire.h"

namespace {
// The length of the UTF-8 sequence that starts at s[i] and its code point; 0 when invalid.
size_t sequence(const std::string &s, size_t i, char32_t &cp) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[i + k]); };
    const unsigned char c = b(0);
    // The lead byte's high bits give the length: 0xC3 >> 5 is 6, so two bytes; a stray
    // continuation byte such as 0x80 gives 0.
    size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (n == 0 || i + n > s.size()) return 0;
    cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
    for (size_t k = 1; k < n; ++k) {
        if ((b(k) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b(k) & 0x3F);
    }
    // Overlong forms, surrogates and values past Unicode are not text.
    static const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    // Indexed by length: C0 AF decodes to 0x2F, below the 0x80 that two bytes must reach, and is
    // refused.
    if (cp < least[n] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return 0;
    return n;
}

bool control(char32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029; }
}  // namespace

std::string SearchAnswer::CleanWords(const std::string &raw) {
    std::string out;
    size_t characters = 0;
    for (size_t i = 0; i < raw.size() && characters < kMaxWords;) {
        char32_t cp = 0;
        const size_t n = sequence(raw, i, cp);
        if (n == 0) {
            // One byte only, so a good character after a broken lead survives: E2 41 still yields
            // A.
            ++i;
            continue;
        }
        if (!control(cp)) {
            out.append(raw, i, n);
            ++characters;
        }
        i += n;
    }
    // Trimming comes after the count, so leading blanks use up the limit: 200 of them before a
    // word leave nothing.
    const size_t first = out.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return out.substr(first, out.find_last_not_of(' ') - first + 1);
}

bool SearchAnswer::PlayableId(const std::string &id) {
    if (id.size() != kIdLength) return false;
    for (unsigned char c : id)
        if (!std::isalnum(c) && c != '-' && c != '_') return false;
    return true;
}

std::string SearchAnswer::ThumbnailPath(const std::string &id) { return wire::kThumbRoute + id; }

std::string SearchAnswer::Json(const std::vector<Found> &found) {
    nlohmann::json results = nlohmann::json::array();
    for (const Found &f : found)
        results.push_back({{"id", f.id}, {"title", f.title}, {"channel", f.channel}, {"duration", f.duration},
                           {"thumbnail", f.thumbnail}});
    // Text the resolver gave that is not valid UTF-8 is replaced, never passed on.
    return nlohmann::json{{"results", results}}.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}
