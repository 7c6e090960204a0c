#pragma once
// How the service ends: each start problem has a status of its own, so whoever started it (the
// desktop launcher) tells them apart without reading its words. This is the one list: CMake
// puts the numbers into the launcher when it is built, and the usage text lists them. Keep each
// on a line of its own, "kExitName = N,".
enum ExitStatus : int {
    kExitOk = 0,
    kExitFailed = 1,           // listening ended by a failure of its own
    kExitBadOptions = 2,       // the command line is wrong (the usage is printed)
    kExitCannotListen = 3,     // the port is taken, or 127.0.0.1 cannot be had
    kExitNoCatalog = 4,        // catalog mode: the folder is not there
    kExitResolverMissing = 5,  // bridge mode: no resolver of that name on PATH, or not an executable file
    kExitResolverBroken = 6,   // bridge mode: the resolver does not answer --version
    kExitResolverStale = 7,    // --check-resolver: it runs, but its release is old (kStaleDays below)
};

// A resolver released this many days ago or more is too old for the live service, which
// changes faster (kExitResolverStale).
inline constexpr int kStaleDays = 60;

// The statuses and what each means, for the usage text.
struct ExitStatusText {
    ExitStatus status;
    const char *meaning;
};
inline constexpr ExitStatusText kExitStatusTexts[] = {
    {kExitOk, "stopped by a signal, or --check-resolver found a current resolver"},
    {kExitFailed, "listening ended by a failure of its own"},
    {kExitBadOptions, "a wrong command line"},
    {kExitCannotListen, "cannot listen on 127.0.0.1 at that port"},
    {kExitNoCatalog, "no such catalog folder"},
    {kExitResolverMissing, "no resolver: not on PATH, or not an executable file"},
    {kExitResolverBroken, "the resolver does not run (its --version fails)"},
    {kExitResolverStale, "--check-resolver: the resolver runs, but its release is old (see bridge mode)"},
};
