#pragma once
// The service's command line, parsed in one place; kUsage documents every mode.
#include <optional>
#include <string>

extern const char kUsage[];

// The feed route's behaviour in catalog mode.
enum class FeedMode { Normal, Slow, Endless, Status, Redirect, RedirectLoop, Reset };

struct Options {
    int port = -1;
    // Catalog mode
    std::string catalogDir;
    FeedMode feedMode = FeedMode::Normal;
    int feedStatus = 0;  // for FeedMode::Status
    // Bridge mode
    bool bridge = false;
    std::string watchUrl = "https://www.youtube.com/watch?v={id}";
    std::string resolver = "yt-dlp";
    int warmUses = 200;  // resolves before a warm resolver is replaced
    int warmWorkers = 4;  // warm resolvers at most
    int maxHeight = 1080;  // the picture's lines at most
};

// The options, or nothing after printing why to stderr.
std::optional<Options> ParseOptions(int argc, char **argv);
