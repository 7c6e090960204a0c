/*
 * Works out the options the resolver is run with from its version, the JavaScript runtime found
 * and the cache directory. FindJsRuntime and ResolverCacheDir look at the machine, and their
 * results go into ResolverOptions, which leaves out a runtime the resolver's release is too old
 * for. Versions are compared as lists of numbers, and an answer that cannot be read counts as too
 * old for a runtime, but not as stale.
 */
#include "resolver/ResolverCommand.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "common/Process.h"
#include "common/Stop.h"
#include "wire/Wire.h"

namespace {
// The first release that runs the live service's player through an outside runtime.
constexpr char kJsRuntimesSince[] = "2025.11.12";

// The leading numbers of a dotted version, at most three.
std::vector<long> fields(const std::string &version) {
    // "2025.11.12.3" gives 2025, 11, 12; "2.x" gives 2 alone; a text that starts with no digit
    // gives an empty list.
    std::vector<long> out;
    size_t at = 0;
    while (out.size() < 3 && at < version.size() && std::isdigit(static_cast<unsigned char>(version[at]))) {
        size_t end = at;
        while (end < version.size() && std::isdigit(static_cast<unsigned char>(version[end]))) ++end;
        out.push_back(std::strtol(version.substr(at, end - at).c_str(), nullptr, 10));
        if (end >= version.size() || version[end] != '.') break;
        at = end + 1;
    }
    return out;
}

bool executable(const std::string &path) { return !path.empty() && access(path.c_str(), X_OK) == 0; }
}  // namespace

bool ReleasedSince(const std::string &version, const std::string &since) {
    const auto have = fields(version), want = fields(since);
    if (have.size() < 3) return false;  // not a release date: assume the older way
    // Vectors compare number by number from the left, so 2025.11.12 comes after 2025.9.30, which a
    // comparison of the texts would turn round.
    return have >= want;
}

bool Stale(const std::string &version, std::time_t now) {
    const auto date = fields(version);
    if (date.size() < 3) return false;
    std::tm day{};
    day.tm_year = int(date[0]) - 1900;
    day.tm_mon = int(date[1]) - 1;
    day.tm_mday = int(date[2]);
    // Lets mktime find out itself whether summer time held on that day.
    day.tm_isdst = -1;
    const std::time_t released = std::mktime(&day);
    // A date mktime cannot express is not called stale, nor is a release exactly kStaleDays old.
    return released != std::time_t(-1) && now - released > std::time_t(kStaleDays) * 86400;
}

std::vector<std::string> ResolverOptions(const std::string &version, const JsRuntime &runtime,
                                         const std::string &cacheDir) {
    std::vector<std::string> out;
    if (cacheDir.empty()) {
        out.push_back("--no-cache-dir");
    } else {
        out.push_back("--cache-dir");
        out.push_back(cacheDir);
    }
    if (!runtime.name.empty() && ReleasedSince(version, kJsRuntimesSince)) {
        out.push_back("--js-runtimes");
        out.push_back(runtime.name + ":" + runtime.path);
    }
    return out;
}

int NodeMajor(const std::string &answer) {
    // "v22.4.1" gives 22, as atoi stops at the dot; any other form gives 0, which is below the
    // floor.
    if (answer.size() < 2 || answer[0] != 'v' || !std::isdigit(static_cast<unsigned char>(answer[1]))) return 0;
    return std::atoi(answer.c_str() + 1);
}

bool RuntimeSupported(const std::string &name, const std::string &versionAnswer) {
    // yt-dlp's own floors (extractor/youtube/jsc): deno 2.3.0, node 22.0.0.
    if (name == "node") return NodeMajor(versionAnswer) >= 22;
    if (name != "deno" || versionAnswer.rfind("deno ", 0) != 0) return false;
    const std::vector<long> have = fields(versionAnswer.substr(5));
    // All three numbers must be there: 2.10.1 passes, 2.2.9 and a bare 2.3 do not.
    return have.size() == 3 && have >= std::vector<long>{2, 3, 0};
}

namespace {
// The runtime at path when it answers --version with a release yt-dlp takes.
bool runs(const std::string &name, const std::string &path) {
    // FindProgram's empty path for a program not found ends here, before a process is started.
    if (!executable(path)) return false;
    const Stop never;  // asked once, before the service listens
    const ProcessResult r = RunProcess({path, "--version"}, std::chrono::seconds(10), 4096, never);
    return r.ending == ProcessResult::Ending::Exited && r.exitCode == 0 && RuntimeSupported(name, r.out);
}
}  // namespace

JsRuntime FindJsRuntime(const std::string &resolverPath) {
    // A deno in the resolver's own directory goes before one on PATH, and node is asked only when
    // neither deno will do.
    if (const size_t slash = resolverPath.rfind('/'); slash != std::string::npos) {
        const std::string beside = resolverPath.substr(0, slash + 1) + "deno";
        if (runs("deno", beside)) return {"deno", beside};
    }
    if (const std::string deno = FindProgram("deno"); runs("deno", deno)) return {"deno", deno};
    if (const std::string node = FindProgram("node"); runs("node", node)) return {"node", node};
    return {};
}

std::string ResolverCacheDir() {
    const char *cache = std::getenv("XDG_CACHE_HOME");
    // Only an absolute path is taken, since a relative one would move with the working directory.
    // With neither variable usable the result is empty, which ResolverOptions turns into
    // --no-cache-dir.
    if (cache && *cache == '/') return std::string(cache) + "/zembrin/resolver";
    const char *home = std::getenv("HOME");
    if (home && *home == '/') return std::string(home) + "/.cache/zembrin/resolver";
    return {};
}

std::vector<std::string> SignInOptions(const std::string &browser) {
    // A name that does not pass adds no option at all, so the resolve runs without a session.
    if (!wire::ValidSignInBrowser(browser)) return {};
    return {"--cookies-from-browser", browser};
}
