#pragma once
// An HLS playlist (master or media) as the bridge reads it: every address it names, made
// absolute against the playlist's own URL, each with a locator that finds the same item in a
// later copy of the playlist (after a fresh resolve), and the text again with each address
// replaced by one of the bridge's own.
#include <string>
#include <vector>

class HlsPlaylist {
public:
    static constexpr size_t kMaxSize = size_t(4) << 20;

    struct Item {
        std::string url;      // absolute, http or https
        std::string locator;  // where it stands: see Find
        bool playlist = false;  // another playlist (a variant, a rendition), not media
    };

    // Reads text fetched from baseUrl; false with why when it is no playlist or names an
    // address the bridge will not fetch (another scheme).
    bool Parse(const std::string &text, const std::string &baseUrl, std::string &why);

    const std::vector<Item> &Items() const { return m_items; }

    // The text with the address of Items()[i] replaced by addresses[i]; all else as it was.
    std::string Rewrite(const std::vector<std::string> &addresses) const;

    // The item for a locator from an earlier copy: a segment by its media sequence number, a
    // key or init section by the one in force for that number, an entry of a master playlist
    // by its place. Null when the playlist no longer holds it.
    const Item *Find(const std::string &locator) const;

    // base joined with a reference as a browser would (absolute, //host, /path, relative, ?query).
    static std::string JoinUrl(const std::string &base, const std::string &ref);

private:
    // Where in the text an address stands.
    struct Span {
        size_t line, begin, length;
    };
    std::vector<std::string> m_lines;
    std::vector<Item> m_items;
    std::vector<Span> m_spans;
};
