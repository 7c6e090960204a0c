/*
 * Answers requests for a live stream by one of two paths: a playlist is fetched, parsed and
 * rewritten so that each address in it becomes a minted token, while anything else goes to the
 * relay with a callback for failures. Both paths recover through reopen, which gets a resolve from
 * HostHealth and lets locate walk the entry's chain of locators from the top playlist down. Parsed
 * copies are shared between requests under m_playlistsMutex, which is not held during a fetch.
 */
#include "bridge/HlsRoute.h"

#include "bridge/PlaylistFetch.h"
#include "common/Feed.h"
#include "common/Log.h"
#include "wire/Wire.h"

HlsRoute::HlsRoute(const Stop &stop, Relay &relay, HostHealth &health) : m_stop(stop), m_relay(relay), m_health(health) {}

std::optional<HlsTokens::Entry> HlsRoute::Find(const std::string &id, const std::string &token) {
    return m_tokens.Find(id, token);
}

std::optional<HlsTokens::Entry> HlsRoute::locate(const std::string &id, const Resolved &r,
                                                 const HlsTokens::Entry &from, Relay::Failure &failure, Miss &miss,
                                                 std::string &why) {
    // For a live stream the newest copy of a playlist is the right answer; a segment is found
    // again by its media sequence number. A copy is fetched again only when it lacks the place.
    HlsTokens::Entry next = Top(r);
    // The key grows with the path walked. For a chain of a, b under resolve 3, the top playlist is
    // kept as ID, 3 and the one below it as ID, 3, a. With the generation in the key, a fresh
    // resolve does not read copies of an older one.
    std::string key = id + "\n" + std::to_string(r.generation);
    for (const std::string &locator : from.chain) {
        std::shared_ptr<const HlsPlaylist> playlist;
        {
            std::lock_guard<std::mutex> lock(m_playlistsMutex);
            if (const auto it = m_playlists.find(key); it != m_playlists.end()) playlist = it->second;
        }
        if (!playlist || !playlist->Find(locator)) {
            const PlaylistFetch p = PlaylistFetch::Get(next.url, next.headers, m_stop);
            if (!p.ok) {
                failure = p.failure;
                why = p.why;
                miss = Miss::Fetch;
                return std::nullopt;
            }
            auto fresh = std::make_shared<HlsPlaylist>();
            if (!fresh->Parse(p.text, p.url, why)) {
                miss = Miss::Bad;
                return std::nullopt;
            }
            playlist = fresh;
            std::lock_guard<std::mutex> lock(m_playlistsMutex);
            // Clearing the whole map costs only later fetches: a walk under way holds its playlist
            // by shared_ptr, so the copy outlives its place in the map.
            if (m_playlists.size() >= 64) m_playlists.clear();
            m_playlists[key] = playlist;
        }
        const HlsPlaylist::Item *item = playlist->Find(locator);
        if (!item) {
            why = "the live stream's playlist no longer holds that part";
            miss = Miss::Gone;
            return std::nullopt;
        }
        // Only the address, kind and chain move down a level; headers and generation stay those of
        // r, so a later failure is counted against the right resolve.
        next.url = item->url;
        next.playlist = item->playlist;
        next.chain.push_back(locator);
        key += "\n" + locator;
    }
    return next;
}

std::optional<HlsTokens::Entry> HlsRoute::reopen(const std::string &id, const HlsTokens::Entry &failed,
                                                 Relay::Failure failure, std::string &why) {
    unsigned generation = failed.generation;
    while (true) {
        // A live stream's playlist is the same whatever the cap.
        const auto r = m_health.Recover(id, 0, "hls", generation, 0, failure, [](const Resolved &r) { return r.hls; });
        if (!r) return std::nullopt;
        generation = r->generation;
        Miss miss = Miss::Bad;
        if (auto next = locate(id, *r, failed, failure, miss, why)) return next;
        // Only a failed fetch goes round again: failure now holds that fetch's outcome and
        // generation the resolve it came from, which Recover needs to judge it. The loop ends when
        // Recover gives up.
        if (miss != Miss::Fetch) return std::nullopt;
    }
}

std::optional<FailureAnswer> HlsRoute::Serve(const std::string &id, HlsTokens::Entry entry, const httplib::Request &req,
                                        httplib::Response &res) {
    if (!m_health.Pace(id)) return HostHealth::UsedUp();
    const Resolved latest = m_health.Latest(id);
    if (latest.hls && latest.generation > entry.generation) {
        // An address of a resolve that has since failed: the same place in the fresh one,
        // without asking the host for the old address again.
        Relay::Failure failure;
        Miss miss = Miss::Bad;
        std::string why;
        auto moved = locate(id, latest, entry, failure, miss, why);
        if (!moved && miss == Miss::Fetch) {
            // The fetch that failed used the latest resolve, so the entry must carry that
            // generation or the failure would be laid to the old one. reopen reads only the
            // generation and the chain, so the outdated address does no harm.
            entry.generation = latest.generation;
            moved = reopen(id, entry, failure, why);
        }
        if (!moved) return FailureAnswer{miss == Miss::Gone ? 404 : 502, why, {}};
        entry = *moved;
    }
    if (!entry.playlist) {
        // Relay::Source has no chain, so the callback keeps its own copy; without it a failed
        // segment could not be found again in the fresh playlists.
        const std::vector<std::string> chain = entry.chain;
        const int host = m_relay.Serve(
            Relay::Source{entry.url, entry.headers, entry.generation},
            [this, id, chain](const Relay::Source &failed, const Relay::Failure &failure) -> std::optional<Relay::Source> {
                std::string why;
                const auto next = reopen(id, HlsTokens::Entry{failed.url, failed.headers, failed.generation, chain, false},
                                            failure, why);
                if (!next) {
                    if (!why.empty()) LogLine("HLS " + PercentEncode(id) + " " + why);
                    return std::nullopt;
                }
                return Relay::Source{next->url, next->headers, next->generation};
            },
            [this, id](const Relay::Source &source) { m_health.Flowed(id, source.generation); }, req, res);
        if (host != 200 && host != 206) return HostHealth::HostAnswered(host);
        return std::nullopt;
    }
    while (true) {
        const PlaylistFetch fetched = PlaylistFetch::Get(entry.url, entry.headers, m_stop);
        std::string why = fetched.why;
        if (fetched.ok) {
            HlsPlaylist playlist;
            // The host did answer here, so a bad playlist ends the request without being counted
            // as a host failure or causing a new resolve.
            if (!playlist.Parse(fetched.text, fetched.url, why)) return FailureAnswer{502, why, {}};
            std::vector<std::string> addresses;
            for (const HlsPlaylist::Item &item : playlist.Items()) {
                HlsTokens::Entry e{item.url, entry.headers, entry.generation, entry.chain, item.playlist};
                // Each token carries the whole path from the top: an item b in the playlist
                // reached through a gets the chain a, b, which is what locate walks later.
                e.chain.push_back(item.locator);
                addresses.push_back(wire::WithParam(wire::kMovieRoute + PercentEncode(id), wire::kHlsParam, m_tokens.Mint(id, e)));
            }
            res.set_content(playlist.Rewrite(addresses), "application/vnd.apple.mpegurl");
            return std::nullopt;
        }
        if (fetched.tooLarge) return FailureAnswer{502, why, {}};
        const auto next = reopen(id, entry, fetched.failure, why);
        if (!next) return FailureAnswer{502, why, {}};
        entry = *next;
    }
}

