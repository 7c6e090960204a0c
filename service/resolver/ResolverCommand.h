#pragma once
// What a resolve passes the resolver beyond the watch page: where it keeps its cache, and the
// JavaScript runtime that newer releases need for the live service's player.
#include <ctime>
#include <string>
#include <vector>

#include "common/ExitStatus.h"

// A JavaScript runtime the resolver may use: its name as --js-runtimes spells it and its path.
struct JsRuntime {
    std::string name;  // "deno" or "node"; empty when none was found
    std::string path;
};

// True when the resolver's version (its release date, "YYYY.MM.DD[.N]") is at least `since`.
bool ReleasedSince(const std::string &version, const std::string &since);

// True when the resolver's release (its version's date, from local midnight) was kStaleDays or
// more days before now; false for a version that is no date.
bool Stale(const std::string &version, std::time_t now);

// The options for a resolver of this version: --cache-dir cacheDir (or --no-cache-dir without
// one), and --js-runtimes NAME:PATH for a release that takes it.
std::vector<std::string> ResolverOptions(const std::string &version, const JsRuntime &runtime,
                                         const std::string &cacheDir);

// What a resolve or a search passes so that the resolver reads the signed-in session of browser
// itself: --cookies-from-browser NAME for a browser of wire::ValidSignInBrowser, nothing for
// none or any other text. The cookies are the resolver's business; the service never sees them.
std::vector<std::string> SignInOptions(const std::string &browser);

// The major version of `node --version`'s answer ("v20.11.1" is 20), 0 when it is none.
int NodeMajor(const std::string &answer);

// Whether the runtime's answer to --version ("deno 2.3.1 (stable, ...)", "v22.1.0") names a
// release the resolver takes: deno 2.3 or later, node 22 or later.
bool RuntimeSupported(const std::string &name, const std::string &versionAnswer);

// The runtime for the resolver at resolverPath: the deno beside it (Zembrin's own), else deno on
// PATH, else node on PATH, each only of a release RuntimeSupported takes.
JsRuntime FindJsRuntime(const std::string &resolverPath);

// ${XDG_CACHE_HOME:-~/.cache}/zembrin/resolver, empty without either variable.
std::string ResolverCacheDir();
