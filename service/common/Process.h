#pragma once
// Runs a program from an argument array (never a shell) in a process group of its own,
// collecting its output, and kills the whole group when it runs too long.
#include <chrono>
#include <string>
#include <vector>

#include "common/Stop.h"

struct ProcessResult {
    enum class Ending { Exited, Signalled, TimedOut, TooMuchOutput, NotStarted, Stopped };
    Ending ending = Ending::NotStarted;
    int exitCode = -1;       // for Exited
    int signal = 0;          // for Signalled
    std::string out, err;    // standard output and error, each cut at the cap
    std::string startError;  // for NotStarted
};

// argv[0] is the program's path. Standard input is /dev/null; no other descriptor is passed on.
// Stops early (Ending::Stopped) once stop is requested.
ProcessResult RunProcess(const std::vector<std::string> &argv, std::chrono::milliseconds limit, size_t outputCap,
                         const Stop &stop);

// Starts argv (argv[0] its path) in a process group of its own with its standard input and
// output on pipes (*toChild, *fromChild: our ends, close-on-exec) and its standard error on
// /dev/null. The process ID, or -1 with *error set.
int SpawnPiped(const std::vector<std::string> &argv, int *toChild, int *fromChild, std::string *error);

// The path of program: as given when it holds a slash, else the first executable of that name
// on PATH; empty when there is none.
std::string FindProgram(const std::string &program);
