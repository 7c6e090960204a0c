/*
 * Finds the resolver and proves that it runs by asking for its version, before the service
 * listens. A failure is told on stderr and in problem, with a status for a missing program apart
 * from one for a broken program; problem is left untouched on success.
 */
#include "resolver/ResolverCheck.h"

#include <cstdio>

#include "common/Process.h"
#include "resolver/ResolverRun.h"

std::optional<std::string> CheckResolver(const std::string &program, std::string &path, ExitStatus &problem) {
    path = FindProgram(program);
    if (path.empty()) {
        std::fprintf(stderr,
                     "zembrin-service: no resolver: %s %s; install yt-dlp, or point --resolver at one "
                     "(--resolver /path/to/yt-dlp)\n",
                     program.c_str(),
                     program.find('/') == std::string::npos ? "is not on PATH" : "is not an executable file");
        problem = kExitResolverMissing;
        return std::nullopt;
    }
    const Stop never;  // the service starts listening only after this check
    const ProcessResult r = RunProcess({path, "--version"}, std::chrono::seconds(20), 4096, never);
    // The first line alone; without a line break find gives npos and substr keeps the whole
    // output.
    const std::string version = r.out.substr(0, r.out.find('\n'));
    // A clean exit that printed no first line counts as broken too, since the caller needs a
    // version.
    if (r.ending != ProcessResult::Ending::Exited || r.exitCode != 0 || version.empty()) {
        std::fprintf(stderr,
                     "zembrin-service: the resolver %s does not run (%s --version failed: %s); point --resolver "
                     "at a working yt-dlp (--resolver /path/to/yt-dlp)\n",
                     path.c_str(), path.c_str(),
                     r.startError.empty() ? LastErrorLine(r.err).c_str() : r.startError.c_str());
        problem = kExitResolverBroken;
        return std::nullopt;
    }
    return version;
}
