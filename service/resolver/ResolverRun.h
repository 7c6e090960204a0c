#pragma once
// Running the resolver, the one way a resolve and a search do it: through a warm worker when
// one is free, else once; its ending made a status and a reason; its log line.
#include <chrono>
#include <string>
#include <vector>

#include "common/FailureAnswer.h"
#include "common/Process.h"
#include "common/Stop.h"
#include "resolver/WarmResolver.h"

struct ResolverRun {
    static constexpr std::chrono::seconds kLimit{25};  // inside the program's 30 s

    ProcessResult process;
    bool warm = false;
    std::chrono::steady_clock::time_point started;
    // Why it printed nothing to read (status 0 when it exited well): the status to answer,
    // the reason, and the class from yt-dlp's error line.
    FailureAnswer failure{0, {}, {}};

    bool Printed() const { return failure.status == 0; }
    // The log line of the run: what it was for (RESOLVE <id>, SEARCH <words>), the status and
    // time of the answer, before, yt-dlp's own error line when it failed (else reason), after.
    std::string LogText(const std::string &what, int status, const std::string &reason, const std::string &before,
                        const std::string &after = {}) const;
};

// Runs argv (its path first) under limit, keeping at most outputCap of its output; onOut, when
// given, sees its standard output as it comes (as RunProcess takes it), from a warm worker too.
ResolverRun RunResolver(const std::vector<std::string> &argv, size_t outputCap, WarmResolver *warm, const Stop &stop,
                        std::chrono::milliseconds limit = ResolverRun::kLimit,
                        const std::function<void(std::string &out)> &onOut = {});

// The line of the resolver's standard error that says why it failed: its last ERROR line, else
// its last line; control characters blanked, yt-dlp's plea to report cut, at most 300 bytes.
std::string LastErrorLine(const std::string &err);
