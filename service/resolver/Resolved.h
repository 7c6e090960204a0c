#pragma once
// What a resolve answers: the streams, their terms, the captions, the heights and the formats
// it chose from; or why it failed.
#include <httplib.h>

#include <memory>
#include <string>
#include <vector>

#include "common/FailureAnswer.h"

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
    // A start further ahead than this is not waited for: the Load ends, saying when it begins.
    static constexpr long long kMaxWaitSeconds = 600;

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
    // What a kept video's listing shows: the chosen picture's height (0: not known), the
    // length in whole seconds (-1: not known) and the picture's address (empty: none).
    int height = 0;
    long long duration = -1;
    std::string thumbnail;

    static Resolved Failure(int status, std::string reason, std::string problem = {});
    // A failed resolve as the routes answer it.
    FailureAnswer AsFailure() const { return {status, reason, problem}; }
};
