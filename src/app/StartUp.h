#pragma once
// The start-up step: the debug switch, where the standard streams go, and the folder the
// program's files live in (portable or installed). It is the Windows program's
// ProcessCommandLine less the reading of the line, which main() has done before Qt takes its
// own options out (StartOptions.h). The shutdown side (signals) is in Shutdown.h.
#include <QString>

struct AppContext;
struct StartOptions;

// The program directory, without a trailing '/': the directory of the running executable as
// the system reports it, else the part of the program path before its last '/', else empty.
QString ProgramDirectory(const QString &executableDir, const QString &programPath);

// Where the program keeps its two files.
struct FilesFolder {
    bool installed = false;  // false: the portable folder beside the executable
    QString dir;             // no trailing '/'
};
// The marker a package puts under the program's prefix (<prefix>/share/zembrin/installed,
// the executable being <prefix>/bin/zembrin).
QString InstalledMarkerPath(const QString &programDir);
// Portable when the program's folder can be written and no installed marker is there; else
// installed: configHome/zembrin, where configHome is $XDG_CONFIG_HOME when that is an absolute
// path and home/.config otherwise. The marker settles it for root, who can write anywhere.
FilesFolder ChooseFilesFolder(const QString &programDir, const QString &configHome, const QString &home);

// Takes the debug switch and the program path from the command line main() read
// (ParseStartOptions), sends stdout/stdin to the terminal (debug) or /dev/null (normal),
// installs the shutdown handling, prints the start-up lines (which say the kind of copy and
// where its files are) and makes CurrentDir the current directory. Returns 1.
int SetUpProcess(AppContext &context, const StartOptions &options);
