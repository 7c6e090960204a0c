/*
 * Answers a video ID either by running the resolver or by choosing again among the formats an
 * earlier resolve kept. Resolve takes its command line from Arguments, hands it to RunResolver and
 * reads the printed JSON with FromJson. FromKept starts no process; when it gives nothing, the
 * kept formats could not tell and only a Resolve can answer.
 */
#include "resolver/Resolver.h"

#include <ctime>

#include "common/Feed.h"
#include "common/Log.h"
#include "resolver/ResolverCommand.h"
#include "resolver/ResolverRun.h"

namespace {
constexpr size_t kOutputCap = size_t(32) << 20;  // a watch page's JSON with every format is a few MiB
}  // namespace

std::optional<Resolved> Resolver::FromKept(const std::string &id, const Resolved &kept, int viewerCap) const {
    // The clock counts: a chosen format that starts 700 seconds from now gives nothing, being past
    // kMaxWaitSeconds (600), while one 60 seconds ahead keeps its wait.
    std::optional<Resolved> r = ForCap(kept, m_maxHeight, viewerCap, std::time(nullptr));
    if (r) {
        std::string line = "KEPT " + PercentEncode(id) + " resolve=" + std::to_string(kept.generation);
        if (viewerCap > 0) line += " height=" + std::to_string(viewerCap);
        LogLine(line);
    }
    return r;
}

Resolver::Resolver(std::string path, std::string watchUrl, std::vector<std::string> options, const Stop &stop,
                   int maxHeight, WarmResolver *warm)
    : m_path(std::move(path)), m_watchUrl(std::move(watchUrl)), m_options(std::move(options)), m_stop(stop),
      m_maxHeight(maxHeight), m_warm(warm) {}

std::vector<std::string> Resolver::Arguments(const std::string &id, int viewerCap, const std::string &signIn) const {
    std::string url = m_watchUrl;
    url.replace(url.find("{id}"), 4, PercentEncode(id));
    std::vector<std::string> argv{m_path, "--ignore-config"};
    argv.insert(argv.end(), m_options.begin(), m_options.end());
    const std::vector<std::string> session = SignInOptions(signIn);
    argv.insert(argv.end(), session.begin(), session.end());
    // With a bound of 1080 and a viewer's cap of 720, the selector tries 720 first, then 1080. The
    // address follows "--" so that it is never read as an option.
    argv.insert(argv.end(), {"--no-playlist", "-J", "-f", FormatSelector(m_maxHeight, viewerCap), "--", url});
    return argv;
}

Resolved Resolver::Resolve(const std::string &id, int viewerCap, const std::string &signIn) const {
    const ResolverRun run = RunResolver(Arguments(id, viewerCap, signIn), kOutputCap, m_warm, m_stop);
    const Resolved r = run.Printed() ? FromJson(run.process.out, std::time(nullptr), m_watchUrl)
                                     : Resolved::Failure(run.failure.status, run.failure.reason, run.failure.problem);
    std::string terms = viewerCap > 0 ? " height=" + std::to_string(viewerCap) : "";
    // Asked again so that the log names a browser only when Arguments really passed one on.
    if (!SignInOptions(signIn).empty()) terms += " signin=" + signIn;  // the browser's name, nothing of its session
    LogLine(run.LogText("RESOLVE " + PercentEncode(id), r.status, r.reason, "", terms));
    return r;
}
