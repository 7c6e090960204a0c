#pragma once
// The movie route for a live stream: its HLS playlists fetched and served rewritten, every
// address in them one of the bridge's own (a token), and each such address relayed in turn.
// When an address fails, the same place is found again in the playlists of a fresh resolve.
// The count of failures per ID is the movie route's (Bridge): this route asks it through Health.
#include <httplib.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "bridge/HlsPlaylist.h"
#include "bridge/HlsTokens.h"
#include "bridge/Relay.h"
#include "common/Stop.h"
#include "resolver/Resolver.h"

class HlsRoute {
public:
    // The query parameter that names an address of an HLS playlist the bridge served.
    static constexpr char kParam[] = "zembrin-hls";

    // What the movie route keeps per ID, as this route uses it.
    struct Health {
        // After a failed request for an address of resolve `generation`: counted and logged; a
        // fresh HLS resolve to go on from, or none.
        std::function<std::optional<Resolved>(const std::string &id, unsigned generation, const Relay::Failure &)>
            recover;
        // Waits out the pause after the ID's last failure; false when it has used up its failures.
        std::function<bool(const std::string &id)> pace;
        // Bytes came from an address of resolve `generation`.
        std::function<void(const std::string &id, unsigned generation)> flowed;
        // The fresh resolve made after the ID's last failure (not hls when none).
        std::function<Resolved(const std::string &id)> latest;
        // The answer when the ID has used up its failures.
        std::function<Resolved()> usedUp;
    };

    HlsRoute(const Stop &stop, Relay &relay, Health health);

    // The start of a live stream: its top playlist from resolve r.
    static HlsTokens::Entry Top(const Resolved &r) { return {r.mediaUrl, r.headers, r.generation, {}, true}; }
    // The entry a token of the ID stands for, none when it was not handed out.
    std::optional<HlsTokens::Entry> Find(const std::string &id, const std::string &token);
    // A playlist (fetched, rewritten and answered) or a segment (relayed) of the ID. None when
    // res holds the answer, else the failure (or the media host's status as a failure) to answer.
    std::optional<Resolved> Serve(const std::string &id, HlsTokens::Entry entry, const httplib::Request &req,
                                  httplib::Response &res);

private:
    // After a failed request for an HLS address: a fresh resolve, and the same place found in
    // its playlists; none (with why) when that cannot be had.
    std::optional<HlsTokens::Entry> reopen(const std::string &id, const HlsTokens::Entry &failed,
                                           Relay::Failure failure, std::string &why);
    // Why locate found nothing.
    enum class Miss { Fetch, Gone, Bad };  // fetching a playlist failed; the place is gone; a bad playlist
    // The place from's chain names, found in r's playlists (each fetched once and kept while it
    // holds the place). None with why and miss (and failure when a fetch failed).
    std::optional<HlsTokens::Entry> locate(const std::string &id, const Resolved &r, const HlsTokens::Entry &from,
                                           Relay::Failure &failure, Miss &miss, std::string &why);

    const Stop &m_stop;
    Relay &m_relay;
    const Health m_health;
    HlsTokens m_tokens;
    std::mutex m_playlistsMutex;
    std::map<std::string, std::shared_ptr<const HlsPlaylist>> m_playlists;  // ID, resolve, place: copy
};
