#pragma once
// The kept videos' listing of both modes (the route and its JSON in wire/Wire.h).
#include <string>
#include <vector>

struct KeptEntry {
    std::string id;
    std::string title;      // UTF-8, empty when not known yet
    long long duration = -1;  // whole seconds, -1 when not known
    long long bytes = 0;    // on disk, every file of the ID
    long long keptAt = 0;   // Unix time, 0 when not kept yet
    int height = 0;         // the kept picture's lines, 0 when not known
    std::string state;      // one of wire::kKeptStates
    int percent = -1;       // of a keep under way or stopped, -1 when not known
    std::string reason;     // why it is damaged or stopped
};

namespace KeptAnswer {
// The answer's JSON body: the videos, the store's total bytes and the disk's free bytes (-1:
// not known).
std::string Json(const std::vector<KeptEntry> &videos, long long free);
}  // namespace KeptAnswer
