#pragma once
// The start-up step: the debug switch, where the standard streams go, the program directory,
// and the handling of the termination signals.
#include <QString>
#include <QStringList>

struct AppContext;
class QWidget;

// The main window from the start-up step until its object goes; read by ConsoleCtrlHandler.
extern QWidget *g_pMainWnd;

// The argument vector as the process got it, kept by main() before Qt takes its own options out.
void SetProcessArguments(int argc, char **argv);
QStringList ProcessArguments();

// How many elements are exactly "-Q472" (element 0, the program path, counts like any other).
int CountDebugSwitches(const QStringList &args);

// The program directory, without a trailing '/': the directory of the running executable as
// the system reports it, else the part of the program path before its last '/', else empty.
QString ProgramDirectory(const QString &executableDir, const QString &programPath);

// Reads the switch, sends stdout/stdin to the terminal (debug) or /dev/null (normal),
// installs the signal handling, prints the start-up lines and makes CurrentDir the current
// directory. Returns 1.
int ProcessCommandLine(AppContext &context, QWidget *mainWnd);

// SIGTERM closes the main window as its close box does; SIGINT, SIGQUIT, SIGHUP are ignored.
// Returns true: every signal counts as handled.
bool ConsoleCtrlHandler(int signalNumber);
