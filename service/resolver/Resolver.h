#pragma once
// The resolver adapter: runs yt-dlp for a video's watch page and turns its JSON into what the
// bridge answers. Its command line is built in one place (Arguments); the run is ResolverRun's,
// the reading of the JSON ResolverJson.cpp's, the choice of formats Quality's.
#include <httplib.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/Stop.h"
#include "resolver/Quality.h"
#include "resolver/Resolved.h"
#include "resolver/ResolverRun.h"
#include "resolver/WarmResolver.h"

class Resolver {
public:
    static constexpr std::chrono::seconds kLimit = ResolverRun::kLimit;
    static constexpr int kDefaultMaxHeight = 1080;
    static constexpr long long kMaxWaitSeconds = Resolved::kMaxWaitSeconds;
    static constexpr size_t kMaxPiece = size_t(1) << 30;

    // options come after --ignore-config on every run (see ResolverOptions); maxHeight caps
    // the picture's lines. A resolve goes to warm when it has a worker free, else runs the
    // resolver once.
    Resolver(std::string path, std::string watchUrl, std::vector<std::string> options, const Stop &stop,
             int maxHeight = kDefaultMaxHeight, WarmResolver *warm = nullptr);

    // The -f selector and the same choice from kept formats: Quality's, under this name too.
    static std::string FormatSelector(int maxHeight, int viewerCap = 0) { return Quality::FormatSelector(maxHeight, viewerCap); }

    // The resolver's whole command line for id, its path first; viewerCap as FormatSelector.
    // signIn: the browser whose session the resolver reads (SignInOptions), empty for none.
    std::vector<std::string> Arguments(const std::string &id, int viewerCap = 0, const std::string &signIn = {}) const;
    // Runs the resolver for id and logs a RESOLVE line (with the viewer's cap and the browser,
    // its name only, when there are).
    Resolved Resolve(const std::string &id, int viewerCap = 0, const std::string &signIn = {}) const;
    int MaxHeight() const { return m_maxHeight; }

    // The resolver's JSON as an answer; unixNow tells how far ahead a start time lies. A caption
    // is taken only from the media's host or the watch page's (watchUrl's).
    static Resolved FromJson(const std::string &json, long long unixNow, const std::string &watchUrl = {});
    static std::optional<Resolved> ForCap(const Resolved &kept, int maxHeight, int viewerCap, long long unixNow) {
        return Quality::ForCap(kept, maxHeight, viewerCap, unixNow);
    }
    // ForCap under this bridge's bound, logging a KEPT line when it answers.
    std::optional<Resolved> FromKept(const std::string &id, const Resolved &kept, int viewerCap) const;

private:
    const std::string m_path;
    const std::string m_watchUrl;
    const std::vector<std::string> m_options;
    const Stop &m_stop;
    const int m_maxHeight;
    WarmResolver *const m_warm;
};
