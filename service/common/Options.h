#pragma once
// The service's command line, parsed in one place; kUsage documents every mode.
#include <cstdio>
#include <optional>
#include <string>

extern const char kUsage[];
// kUsage and the exit statuses, to out.
void PrintUsage(std::FILE *out);

// The feed route's behaviour in catalog mode.
enum class FeedMode { Normal, Slow, Endless, Status, Redirect, RedirectLoop, Reset };

struct Options {
    bool help = false;           // --help: the usage, and nothing else
    bool checkResolver = false;  // --check-resolver: the resolver's start-up check, and nothing else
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
    std::string storeDir;  // where kept videos go; empty: none are kept
};

// The options, or nothing after printing why to stderr.
std::optional<Options> ParseOptions(int argc, char **argv);
