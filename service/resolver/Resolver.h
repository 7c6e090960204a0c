#pragma once
// The resolver adapter: runs yt-dlp for a video's watch page and turns its JSON into what the
// bridge answers. Its command line is built in one place (Arguments).
#include <httplib.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/FailureAnswer.h"
#include "common/Stop.h"
#include "resolver/WarmResolver.h"

// One caption track the resolve offers: where the host serves it as WebVTT, and the headers to
// ask with. kind as CaptionEntry has it (made, auto, tran).
struct CaptionSource {
    std::string lang, kind, url;
    httplib::Headers headers;
};

// A format of a resolve that the format selector could take (plain http, no DASH), kept so
// that another cap is answered from the same resolve.
struct KeptFormat {
    std::string url;           // empty when it cannot be relayed (then problem says why)
    httplib::Headers headers;
    std::string problem;
    bool video = true, audio = true;  // vcodec, acodec not "none" (a missing one counts as there)
    double height = 0;         // 0 when not known: it passes every cap, as "<=?" lets it
    bool drm = false;          // the resolver would have tried it before taking it
    long long availableAt = 0;
    size_t piece = 0;
};

// The selectable formats of a resolve in the resolver's order of preference, worst first.
struct KeptFormats {
    std::vector<KeptFormat> list;
    // No format at all has a picture, or none has sound: "b" then takes either.
    bool incomplete = false;
    long long availableAt = 0;  // the video's own start time, for a format without one
};

struct Resolved {
    int status = 0;          // 200, or the status to answer
    std::string title;       // UTF-8, as the resolver gave it
    std::string mediaUrl;    // http or https: the movie, or its picture when audioUrl is set
    httplib::Headers headers;  // to send with it
    std::string audioUrl;    // the sound as a stream of its own; empty when mediaUrl has both
    httplib::Headers audioHeaders;
    bool hls = false;        // mediaUrl is an HLS playlist (a live stream): the bridge serves
                             // it rewritten, every address in it one of its own
    std::string reason;      // why not 200, for the log and the answer's body
    std::string problem;     // why not 200, as a class the program explains (Problem.h); may be empty
    unsigned generation = 0;  // which resolve of the ID this is (set by the cache)
    // The media host refuses the streams before this Unix time (the pre-roll); 0: no wait.
    long long availableAt = 0;
    // The most one request may ask of each stream (0: no limit); longer ones are throttled.
    size_t piece = 0, audioPiece = 0;
    // The caption tracks, people's first, then generated, then translated; Japanese first in each.
    std::vector<CaptionSource> captions;
    // The picture heights the video has in formats the bridge can relay (plain http), highest
    // first, each once: the heights a viewer may cap the picture at.
    std::vector<int> heights;
    // The formats the resolve chose from; none for a live stream or when they were too many.
    std::shared_ptr<const KeptFormats> formats;

    static Resolved Failure(int status, std::string reason, std::string problem = {});
    // A failed resolve as the routes answer it.
    FailureAnswer AsFailure() const { return {status, reason, problem}; }
};

class Resolver {
public:
    static constexpr std::chrono::seconds kLimit{25};  // inside the program's 30 s
    static constexpr int kDefaultMaxHeight = 1080;
    // A start further ahead than this is not waited for: the Load ends, saying when it begins.
    static constexpr long long kMaxWaitSeconds = 600;
    static constexpr size_t kMaxPiece = size_t(1) << 30;

    // options come after --ignore-config on every run (see ResolverOptions); maxHeight caps
    // the picture's lines. A resolve goes to warm when it has a worker free, else runs the
    // resolver once.
    Resolver(std::string path, std::string watchUrl, std::vector<std::string> options, const Stop &stop,
             int maxHeight = kDefaultMaxHeight, WarmResolver *warm = nullptr);

    // What the resolver is asked for: the best picture up to maxHeight lines plus the best sound,
    // else one format holding both, else HLS (live streams). With a viewer's cap below
    // maxHeight, the same up to that cap comes first, so a video without so small a picture
    // still plays as it would without the cap.
    static std::string FormatSelector(int maxHeight, int viewerCap = 0);

    // The resolver's whole command line for id, its path first; viewerCap as FormatSelector.
    std::vector<std::string> Arguments(const std::string &id, int viewerCap = 0) const;
    // Runs the resolver for id and logs a RESOLVE line (with the viewer's cap when there is one).
    Resolved Resolve(const std::string &id, int viewerCap = 0) const;
    int MaxHeight() const { return m_maxHeight; }

    // The resolver's JSON as an answer; unixNow tells how far ahead a start time lies. A caption
    // is taken only from the media's host or the watch page's (watchUrl's).
    static Resolved FromJson(const std::string &json, long long unixNow, const std::string &watchUrl = {});
    // What a resolve under viewerCap would have played, chosen from kept's formats the way
    // FormatSelector's alternatives choose; none when they cannot tell (a live stream, no
    // format for either alternative, a choice the resolver would test first or that cannot be
    // relayed), and a fresh resolve must answer.
    static std::optional<Resolved> ForCap(const Resolved &kept, int maxHeight, int viewerCap, long long unixNow);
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

// The line of the resolver's errors that says most: its last "ERROR:" line, else its last line.
std::string LastErrorLine(const std::string &err);
