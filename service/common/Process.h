#pragma once
// Runs a program from an argument array (never a shell) in a process group of its own,
// collecting its output, and kills the whole group when it runs too long; or keeps one running
// on pipes (PipedProcess) for lines in and lines out.
#include <atomic>
#include <chrono>
#include <functional>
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
// Stops early (Ending::Stopped) once stop is requested. onOut, when given, sees standard output
// as it comes and may take what it has read from its front; outputCap counts all that came.
ProcessResult RunProcess(const std::vector<std::string> &argv, std::chrono::milliseconds limit, size_t outputCap,
                         const Stop &stop, const std::function<void(std::string &out)> &onOut = {});

// A program kept running in a process group of its own with its standard input and output on
// pipes (standard error on /dev/null): lines written to it, lines read back. The whole group is
// killed when it goes, or when its output ends.
class PipedProcess {
public:
    // Starts argv (argv[0] its path); Started() says whether it did, StartError() why not.
    explicit PipedProcess(const std::vector<std::string> &argv);
    ~PipedProcess();
    PipedProcess(const PipedProcess &) = delete;
    PipedProcess &operator=(const PipedProcess &) = delete;

    bool Started() const { return m_pid > 0; }
    const std::string &StartError() const { return m_startError; }
    int Pid() const { return m_pid; }

    // All of text to its standard input; false when it no longer reads.
    bool Write(const std::string &text);

    enum class Read { Line, Ended, TimedOut, Stopped, TooLong };
    // One line of its output into *line (without the newline), waiting at most until deadline,
    // or until stop is requested or abandon set. Ended: its output closed; it is killed with its
    // group and reaped, and Ending() says how it ended.
    Read ReadLine(std::string *line, std::chrono::steady_clock::time_point deadline, size_t cap, const Stop &stop,
                  const std::atomic<bool> &abandon);
    // After Read::Ended: Exited with its code, or Signalled with the signal.
    ProcessResult Ending() const;

private:
    int m_pid = -1, m_toChild = -1, m_fromChild = -1;
    bool m_reaped = false;
    int m_status = 0;
    std::string m_pending;  // read past the last whole line
    std::string m_startError;
};

// The path of program: as given when it holds a slash, else the first executable of that name
// on PATH; empty when there is none.
std::string FindProgram(const std::string &program);
