/*
 * Runs the resolver once for a caller and turns the way it ended into a status, a reason and a
 * problem class. RunResolver offers the arguments to the warm worker first and starts a process of
 * its own when that gives nothing back. For an exit with a nonzero code, LastErrorLine picks the
 * line that becomes the reason and helps choose between 404 and 502. The caller then reads the
 * output or the failure, and LogText builds its log line from the same run.
 */
#include "resolver/ResolverRun.h"

#include "resolver/Problem.h"

std::string LastErrorLine(const std::string &err) {
    std::string last, lastError;
    for (const std::string &line : Problem::PrintedLines(err)) {
        last = line;
        if (line.rfind("ERROR:", 0) == 0) lastError = line;
    }
    std::string line = lastError.empty() ? last : lastError;
    // The plea goes before the length limit: on a long line, a cut at 300 bytes first could leave
    // a piece of it that find no longer matches.
    if (const size_t plea = line.find("; please report this issue"); plea != std::string::npos) line.resize(plea);
    if (line.size() > 300) line.resize(300);
    return line;
}

namespace {
// yt-dlp reports a video that is gone, private or unplayable with an ERROR line; a failure to
// reach the service is told apart by these words.
bool unreachable(const std::string &line) {
    // Matched as case-sensitive substrings; "HTTP Error 5" covers 500 to 599.
    for (const char *mark : {"urlopen error", "timed out", "Connection", "HTTP Error 5", "HTTP Error 429",
                             "Temporary failure", "Name or service", "Network is unreachable", "SSL"})
        if (line.find(mark) != std::string::npos) return true;
    return false;
}

}  // namespace

ResolverRun RunResolver(const std::vector<std::string> &argv, size_t outputCap, WarmResolver *warm, const Stop &stop,
                        std::chrono::milliseconds limit, const std::function<void(std::string &out)> &onOut) {
    ResolverRun run;
    run.started = std::chrono::steady_clock::now();
    std::optional<ProcessResult> kept;
    // The worker takes the arguments without the program's path, so argv must not be empty. An
    // empty optional means the run falls to RunProcess; a failed result is kept and not tried
    // again.
    if (warm) kept = warm->Run({argv.begin() + 1, argv.end()}, limit, outputCap, onOut);
    run.warm = kept.has_value();
    run.process = kept ? std::move(*kept) : RunProcess(argv, limit, outputCap, stop, onOut);
    const ProcessResult &p = run.process;
    FailureAnswer &f = run.failure;
    switch (p.ending) {
    case ProcessResult::Ending::NotStarted: f = {502, "cannot run " + argv.front() + ": " + p.startError, {}}; break;
    case ProcessResult::Ending::TimedOut: f = {504, "the resolver ran past " + std::to_string(limit.count() / 1000) + " s and was stopped", {}}; break;
    case ProcessResult::Ending::TooMuchOutput: f = {502, "the resolver printed too much", {}}; break;
    case ProcessResult::Ending::Stopped: f = {503, "the service is stopping", {}}; break;
    case ProcessResult::Ending::Signalled: f = {502, "the resolver died of signal " + std::to_string(p.signal), {}}; break;
    case ProcessResult::Ending::Exited:
        if (p.exitCode != 0) {
            const std::string line = LastErrorLine(p.err);
            const bool reported = line.rfind("ERROR:", 0) == 0;
            // "ERROR: ... HTTP Error 503" gives 502, an ERROR line with none of the marks 404, and
            // a last line without the ERROR prefix 502. The problem class is read from the whole
            // error output, not the shortened line.
            f = {reported && !unreachable(line) ? 404 : 502,
                 line.empty() ? "the resolver failed with exit code " + std::to_string(p.exitCode) : line,
                 Problem::OfErrorOutput(p.err)};
        }
        break;
    }
    return run;
}

std::string ResolverRun::LogText(const std::string &what, int status, const std::string &reason,
                                 const std::string &before, const std::string &after) const {
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
    std::string log = what + " " + std::to_string(status) + " " + std::to_string(ms) + "ms" + before;
    if (status != 200) {
        // yt-dlp's own words when it failed; ours when its output was the trouble.
        const bool itFailed =
            process.ending == ProcessResult::Ending::Exited && process.exitCode != 0 && !process.err.empty();
        log += " error=" + (itFailed ? LastErrorLine(process.err) : reason);
    }
    log += after;
    if (warm) log += " warm";
    return log;
}
