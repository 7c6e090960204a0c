/*
 * Turns playlist text into trimmed lines and two lists that run in step: the items (absolute
 * address and locator) and the spans that say where those addresses stand. Parse fills them and
 * must succeed before the rest is of use. Rewrite then swaps new addresses into the spans by item
 * index, and Find looks up a locator that was made from another copy. JoinUrl resolves a reference
 * against the playlist's own URL, and the small helpers take schemes, paths and attribute lists
 * apart.
 */
#include "bridge/HlsPlaylist.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace {
// A search from position 0 can match there alone, so a long playlist is not scanned through.
bool startsWith(const std::string &s, const char *prefix) { return s.rfind(prefix, 0) == 0; }

std::string lower(std::string s) {
    for (char &c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The scheme of an absolute reference ("http"), empty for a relative one.
std::string schemeOf(const std::string &ref) {
    const size_t colon = ref.find(':');
    if (colon == std::string::npos || colon == 0) return {};
    // A character such as '/' before the colon makes the reference relative: "dir/a:b.ts" has no
    // scheme.
    for (size_t i = 0; i < colon; ++i) {
        const unsigned char c = ref[i];
        if (!std::isalpha(c) && !(i > 0 && (std::isdigit(c) || c == '+' || c == '-' || c == '.'))) return {};
    }
    return lower(ref.substr(0, colon));
}

// "/a/b/../c/./d" as "/a/c/d".
std::string removeDots(const std::string &path) {
    std::vector<std::string> out;
    size_t i = 0;
    // With a path that ends in '/', i reaches path.size() and one more, empty part is taken, so
    // "/a/" keeps its last slash.
    while (i <= path.size()) {
        size_t slash = path.find('/', i);
        if (slash == std::string::npos) slash = path.size();
        const std::string part = path.substr(i, slash - i);
        const bool last = slash == path.size();
        if (part == "..") {
            // out[0] is the empty part before the leading slash. It must stay or the joined path
            // loses that slash: "/../a" gives "/a".
            if (out.size() > 1) out.pop_back();
            // A ".." at the end names a directory, so an empty part keeps the slash: "/a/b/.."
            // becomes "/a/".
            if (last) out.emplace_back();
        } else if (part == ".") {
            if (last) out.emplace_back();
        } else {
            out.push_back(part);
        }
        i = slash + 1;
    }
    std::string joined;
    for (size_t k = 0; k < out.size(); ++k) joined += (k ? "/" : "") + out[k];
    return joined;
}

// The tag of a line ("EXT-X-KEY"), empty for one that is not a tag.
std::string tagOf(const std::string &line) {
    if (!startsWith(line, "#EXT-X-")) return {};
    return line.substr(1, std::min(line.find(':'), line.size()) - 1);
}

// Where the value of URI="..." lies in a tag's attribute list; false when it has none.
bool uriAttribute(const std::string &line, size_t &begin, size_t &length) {
    size_t i = line.find(':');
    if (i == std::string::npos) return false;
    ++i;
    while (i < line.size()) {
        const size_t eq = line.find('=', i);
        if (eq == std::string::npos) return false;
        size_t nameBegin = i;
        while (nameBegin < eq && line[nameBegin] == ' ') ++nameBegin;
        const std::string name = line.substr(nameBegin, eq - nameBegin);
        size_t end;
        if (eq + 1 < line.size() && line[eq + 1] == '"') {
            const size_t close = line.find('"', eq + 2);
            if (close == std::string::npos) return false;
            if (name == "URI") {
                begin = eq + 2;
                length = close - begin;
                return true;
            }
            // A quoted value is passed over whole, so a comma or '=' inside it starts no
            // attribute: in NAME="a,URI=b",URI="x" the address found is x.
            end = close + 1;
        } else {
            end = std::min(line.find(',', eq), line.size());
        }
        const size_t comma = line.find(',', end);
        if (comma == std::string::npos) return false;
        i = comma + 1;
    }
    return false;
}
}  // namespace

std::string HlsPlaylist::JoinUrl(const std::string &base, const std::string &ref) {
    if (!schemeOf(ref).empty()) return ref;
    const size_t afterScheme = base.find("://");
    const size_t hostEnd = afterScheme == std::string::npos ? std::string::npos
                                                             : base.find_first_of("/?#", afterScheme + 3);
    const std::string origin = base.substr(0, hostEnd);
    if (startsWith(ref, "//")) return base.substr(0, base.find(':') + 1) + ref;
    std::string path = hostEnd == std::string::npos ? "/" : base.substr(hostEnd);
    // The base's query goes first, since a '/' in it would mislead the search for the last
    // directory below.
    path = path.substr(0, path.find_first_of("?#"));
    if (path.empty()) path = "/";
    if (startsWith(ref, "/")) {
        const size_t q = ref.find_first_of("?#");
        return origin + removeDots(ref.substr(0, q)) + (q == std::string::npos ? "" : ref.substr(q));
    }
    if (startsWith(ref, "?") || startsWith(ref, "#") || ref.empty()) return origin + path + ref;
    const size_t q = ref.find_first_of("?#");
    const std::string merged = path.substr(0, path.rfind('/') + 1) + ref.substr(0, q);
    return origin + removeDots(merged) + (q == std::string::npos ? "" : ref.substr(q));
}

bool HlsPlaylist::Parse(const std::string &text, const std::string &baseUrl, std::string &why) {
    m_lines.clear();
    m_items.clear();
    m_spans.clear();
    if (!startsWith(text, "#EXTM3U")) {
        why = "the media host's answer is no HLS playlist";
        return false;
    }
    for (size_t i = 0; i < text.size();) {
        size_t nl = text.find('\n', i);
        if (nl == std::string::npos) nl = text.size();
        // Trailing white space is dropped, and with it the '\r' of a CRLF ending, which would
        // otherwise count as part of a segment's address.
        std::string line = text.substr(i, nl - i);
        while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
        m_lines.push_back(std::move(line));
        i = nl + 1;
    }
    // Settled before the items are read, because the form of the locators and the playlist flag
    // depend on it.
    const bool master = std::any_of(m_lines.begin(), m_lines.end(),
                                    [](const std::string &l) { return startsWith(l, "#EXT-X-STREAM-INF"); });
    long long sequence = 0;
    std::vector<std::pair<std::string, int>> tagCounts;
    auto add = [&](size_t line, size_t begin, size_t length, const std::string &what, bool playlist) {
        const std::string url = JoinUrl(baseUrl, m_lines[line].substr(begin, length));
        const std::string scheme = schemeOf(url);
        // JoinUrl passes an absolute reference through unchanged, so its scheme has to be checked
        // here. "http:x" is refused too, for want of "://".
        if ((scheme != "http" && scheme != "https") || url.find("://") == std::string::npos) {
            why = "the playlist names an address that is not http or https: " +
                  (scheme.empty() ? std::string("(none)") : scheme + ":");
            return false;
        }
        std::string locator;
        // A master's entries are numbered from 1 within their kind: variant#1, EXT-X-MEDIA#1,
        // variant#2.
        if (master) {
            int n = 0;
            for (auto &c : tagCounts)
                if (c.first == what) n = ++c.second;
            if (n == 0) tagCounts.emplace_back(what, n = 1);
            locator = what + "#" + std::to_string(n);
        } else {
            locator = what + "@" + std::to_string(sequence);
        }
        // Both lists grow together: Rewrite relies on span i belonging to item i.
        m_items.push_back(Item{url, locator, playlist});
        m_spans.push_back(Span{line, begin, length});
        return true;
    };
    for (size_t n = 0; n < m_lines.size(); ++n) {
        const std::string &line = m_lines[n];
        if (line.empty()) continue;
        if (line[0] == '#') {
            const std::string tag = tagOf(line);
            if (tag == "EXT-X-MEDIA-SEQUENCE") sequence = std::atoll(line.c_str() + line.find(':') + 1);
            size_t begin = 0, length = 0;
            if (tag.empty() || !uriAttribute(line, begin, length)) continue;
            const bool playlist = (master && (tag == "EXT-X-MEDIA" || tag == "EXT-X-I-FRAME-STREAM-INF")) ||
                                  tag == "EXT-X-RENDITION-REPORT";
            if (!add(n, begin, length, tag, playlist)) return false;
            continue;
        }
        if (!add(n, 0, line.size(), master ? "variant" : "segment", master)) return false;
        // Counted up after the segment, so a tag bears the number of the segment that follows it.
        // With media sequence 120, one key and two segments, the locators are EXT-X-KEY@120,
        // segment@120 and segment@121.
        if (!master) ++sequence;
    }
    return true;
}

std::string HlsPlaylist::Rewrite(const std::vector<std::string> &addresses) const {
    std::vector<std::string> lines = m_lines;
    // From the last so that a line with two addresses keeps the earlier span right.
    for (size_t i = m_spans.size(); i-- > 0;) {
        const Span &s = m_spans[i];
        // An item without a new address is blanked, so the media host's own address does not reach
        // the player.
        lines[s.line].replace(s.begin, s.length, i < addresses.size() ? addresses[i] : std::string());
    }
    std::string out;
    for (const std::string &l : lines) out += l + "\n";
    return out;
}

const HlsPlaylist::Item *HlsPlaylist::Find(const std::string &locator) const {
    const size_t at = locator.find('@');
    if (at == std::string::npos) {
        for (const Item &item : m_items)
            if (item.locator == locator) return &item;
        return nullptr;
    }
    const std::string what = locator.substr(0, at + 1);
    const long long wanted = std::atoll(locator.c_str() + at + 1);
    const Item *found = nullptr;
    for (const Item &item : m_items) {
        if (!startsWith(item.locator, what.c_str())) continue;
        const long long seq = std::atoll(item.locator.c_str() + at + 1);
        // A segment must match exactly; for other kinds the last one at or before the wanted
        // number wins. With keys at 110, 122 and 130, EXT-X-KEY@125 finds the one at 122; if the
        // first key left stands at 130, nothing is found.
        if (what == "segment@" ? seq == wanted : seq <= wanted) found = &item;
    }
    return found;
}
