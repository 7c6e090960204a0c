#pragma once
// A copy of the built program in a portable folder of its own, started as a test needs it. The
// program keeps its files beside itself, so they land in that folder and never in the build tree.
//
//     RunningProgram run;
//     QVERIFY(run.writeBeside("History.ini", "..."));      // optional files beside it
//     run.setOrigins(service.origin(), service.origin());  // or run.env.insert(...)
//     QVERIFY2(run.startWithWindows(), qPrintable(run.why()));  // or start(args) alone
//     ... run.main, run.player, run.process ...
//     QVERIFY2(run.end(), qPrintable(run.why()));           // SIGTERM, then SIGKILL
//
// Its standard error is kept (errorOutput()) and goes into why(), so a failure says what the
// program said; the destructor ends a copy still running, politely first.
#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <csignal>

class RunningProgram {
public:
    // name: where the copy goes in its folder ("bin/zembrin" lays it out as a package does).
    explicit RunningProgram(const QString &name = QStringLiteral("zembrin"));
    ~RunningProgram();
    RunningProgram(const RunningProgram &) = delete;
    RunningProgram &operator=(const RunningProgram &) = delete;

    // The environment it starts with: this process's as it was when the helper was made (set
    // later variables here, not in this process), no sound, nothing that closes it at once.
    QProcessEnvironment env;
    // Where it starts (the temporary folder unless set): not the folder it keeps its files in.
    QString workingDirectory;
    // A link to the copy to start it through, when not empty.
    QString startAs;
    QProcess process;
    QString main, player;  // X window IDs, once startWithWindows() found them

    bool copied() const { return m_copied; }
    QString path() const { return m_path; }  // the copy of the program
    QString folder() const { return m_dir.path(); }
    QString canonicalFolder() const;
    // A file beside the program, such as Zembrin.ini or History.ini.
    QString filePath(const QString &name) const { return m_dir.filePath(name); }
    bool writeBeside(const QString &name, const QByteArray &bytes) const;
    // The feed and player origins of a run against a video service.
    void setOrigins(const QString &feed, const QString &player);

    // Starts it in a session of its own, with no terminal: debug mode then keeps the stdout
    // it inherited (ours) instead of writing to a terminal.
    void withoutTerminal();
    // Starts the copy with args and waits until it runs. launcher: a command that starts the
    // copy, its path added last (setpriv … env, say).
    bool start(const QStringList &args = {}, const QStringList &launcher = {});
    // The same copy once more, in other, beside the one running (a second start).
    bool startAnother(QProcess &other, const QStringList &args);
    // start(), then the main window found and, with findPlayer, the Player too, moved to the
    // corner: with no window manager both start centred and the Player would hide part of the
    // main window.
    bool startWithWindows(const QStringList &args = {}, bool findPlayer = true);
    // Sends signo (SIGTERM: it closes through its close box) and waits up to timeoutMs for the
    // end; a copy that does not end is killed. True when it ended of itself with exit code 0.
    bool end(int signo = SIGTERM, int timeoutMs = 30000);
    // Waits for the end; true when it ended of itself (any exit code).
    bool waitForEnd(int timeoutMs = 30000);

    // All it wrote to its standard error so far.
    QByteArray errorOutput();
    // Why the last step failed, with the end of its standard error.
    QString why();

private:
    bool launch(QProcess &p, const QStringList &args, const QStringList &launcher);
    bool fail(const QString &reason);

    QTemporaryDir m_dir;
    QString m_path;
    bool m_copied = false;
    QByteArray m_stderr;
    QString m_error;
};
