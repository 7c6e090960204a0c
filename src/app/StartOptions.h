#pragma once
// What the command line asks for: run (perhaps with an ID or URL to load), print the help or
// the version, or refuse a line it cannot read. main() reads the line once, before Qt takes
// its own options out and before the windows exist (so --help works without a display), and
// hands the answer to whoever needs a part of it.
#include <QString>
#include <QStringList>

struct StartOptions {
    enum Action { Run, Help, Version, Error };
    Action action = Run;
    QString target;       // ID or URL to load once the windows are up; empty for none
    QString error;        // for Error: one line saying what is wrong
    QString programPath;  // args[0] as the process got it
    int debugSwitches = 0;  // how many "-Q472" (CountDebugSwitches)
};

// args[0] is the program path. "-Q472" may stand anywhere and is counted for the start-up
// step; Qt's own options (-platform NAME, -display NAME, ...) pass through; "--" ends the options.
StartOptions ParseStartOptions(const QStringList &args);
// The same for the process's own argument vector, as main() gets it.
StartOptions ParseStartOptions(int argc, char **argv);

// How many elements are exactly "-Q472" (element 0, the program path, counts like any other).
int CountDebugSwitches(const QStringList &args);

// The --help text, ending in a newline.
QString UsageText();

// Prints what a Help, Version or Error asks for and returns the process's exit code
// (0, or 2 for an error); returns -1 for Run, printing nothing.
int ReportStartOptions(const StartOptions &options);

// The one line on standard error when no display can be opened: what DISPLAY and
// WAYLAND_DISPLAY hold, so the user sees which one to set.
QByteArray NoDisplayLine();
