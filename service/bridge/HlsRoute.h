#pragma once
// The movie route for a live stream: its HLS playlists fetched and served rewritten, every
// address in them one of the bridge's own (a token), and each such address relayed in turn.
// When an address fails, the same place is found again in the playlists of a fresh resolve.
// The failures per ID, the pace and the fresh resolves are HostHealth's, shared with the relay.
#include <httplib.h>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "bridge/HlsPlaylist.h"
#include "bridge/HlsTokens.h"
#include "bridge/HostHealth.h"
#include "bridge/Relay.h"
#include "common/FailureAnswer.h"
#include "common/Stop.h"
#include "resolver/Resolver.h"

class HlsRoute {
public:
    HlsRoute(const Stop &stop, Relay &relay, HostHealth &health);

    // The start of a live stream: its top playlist from resolve r.
    static HlsTokens::Entry Top(const Resolved &r) { return {r.mediaUrl, r.headers, r.generation, {}, true}; }
    // The entry a token of the ID stands for, none when it was not handed out.
    std::optional<HlsTokens::Entry> Find(const std::string &id, const std::string &token);
    // A playlist (fetched, rewritten and answered) or a segment (relayed) of the ID. None when
    // res holds the answer, else the failure (or the media host's status as a failure) to answer.
    std::optional<FailureAnswer> Serve(const std::string &id, HlsTokens::Entry entry, const httplib::Request &req,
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
    HostHealth &m_health;
    HlsTokens m_tokens;
    std::mutex m_playlistsMutex;
    std::map<std::string, std::shared_ptr<const HlsPlaylist>> m_playlists;  // ID, resolve, place: copy
};
