#pragma once
// The addresses the bridge hands out in the HLS playlists it serves: each token stands for one
// address of the media host that a playlist of that host named, so the player reaches only
// what the host's own playlists name; a token not handed out finds nothing. Bounded: the
// tokens of an ID used least lately go first (a live playlist names new segments all the
// time, while the playlist the player reads again and again stays).
#include <httplib.h>

#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class HlsTokens {
public:
    static constexpr size_t kMaxPerId = 8192;
    static constexpr size_t kMaxIds = 64;

    struct Entry {
        std::string url;
        httplib::Headers headers;
        unsigned generation = 0;          // the resolve whose playlist named it
        std::vector<std::string> chain;   // its locator in each playlist from the top one down
        bool playlist = false;
    };

    // The token for entry ("17.ts": a number, and the extension of the address's file name that
    // the player's demuxer wants to see); the same address from the same resolve keeps its token.
    std::string Mint(const std::string &id, const Entry &entry);
    std::optional<Entry> Find(const std::string &id, const std::string &token);

private:
    struct Table {
        std::list<std::string> order;  // least lately used first
        struct Slot {
            Entry entry;
            std::list<std::string>::iterator place;
        };
        std::map<std::string, Slot> byToken;
        std::map<std::string, std::string> byAddress;  // generation and URL: token
    };
    static void touch(Table &t, Table::Slot &slot);
    std::mutex m_mutex;
    std::map<std::string, Table> m_ids;
    unsigned long long m_next = 0;
};
