/*
 * Copies the built program into a temporary folder, runs it from there and reports how it ended.
 * Tests set env, workingDirectory and startAs beforehand, since launch() reads them at each start;
 * start() and startAnother() both go through it. A failing step hands its reason to fail(), which
 * keeps only the latest one for why().
 */
#include "RunningProgram.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <csignal>
#include <unistd.h>

#include "TestFiles.h"
#include "XWindows.h"

RunningProgram::RunningProgram(const QString &name)
    : env(QProcessEnvironment::systemEnvironment()), workingDirectory(QDir::tempPath()) {
    m_path = m_dir.filePath(name);
    // The folder must exist first for a name such as "bin/zembrin", because QFile::copy() creates
    // none.
    m_copied = m_dir.isValid() && QDir().mkpath(QFileInfo(m_path).path()) &&
               QFile::copy(QStringLiteral(ZEMBRIN_BIN), m_path);
    env.insert(QStringLiteral("ZEMBRIN_NO_AUDIO"), QStringLiteral("1"));
    env.remove(QStringLiteral("ZEMBRIN_CLOSE_AT_START"));
}

RunningProgram::~RunningProgram() {
    // QProcess kills a child still running when it is destroyed; ending it here first gives the
    // program 10 seconds to close on SIGTERM.
    if (process.state() != QProcess::NotRunning) end(SIGTERM, 10000);
}

QString RunningProgram::canonicalFolder() const { return QFileInfo(m_dir.path()).canonicalFilePath(); }

bool RunningProgram::writeBeside(const QString &name, const QByteArray &bytes) const {
    return writeFile(filePath(name), bytes);
}

void RunningProgram::setOrigins(const QString &feed, const QString &player) {
    env.insert(QStringLiteral("ZEMBRIN_FEED_ORIGIN"), feed);
    env.insert(QStringLiteral("ZEMBRIN_PLAYER_ORIGIN"), player);
}

void RunningProgram::withoutTerminal() {
    // The modifier runs in the child just before the program is executed, so it must be set before
    // start(). It applies to process only, not to one given to startAnother().
    process.setChildProcessModifier([] { ::setsid(); });
}

bool RunningProgram::start(const QStringList &args, const QStringList &launcher) {
    return launch(process, args, launcher);
}

bool RunningProgram::startAnother(QProcess &other, const QStringList &args) { return launch(other, args, {}); }

bool RunningProgram::launch(QProcess &p, const QStringList &args, const QStringList &launcher) {
    if (!m_copied) return fail(QStringLiteral("the program could not be copied"));
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(workingDirectory);
    const QString program = startAs.isEmpty() ? m_path : startAs;
    // With the launcher "setpriv env" and the argument "-x", the command becomes setpriv env, the
    // program's path, then -x.
    if (launcher.isEmpty()) p.start(program, args);
    else p.start(launcher.first(), launcher.mid(1) + QStringList{program} + args);
    if (!p.waitForStarted()) return fail(QStringLiteral("the program did not start: ") + p.errorString());
    return true;
}

bool RunningProgram::startWithWindows(const QStringList &args, bool findPlayer) {
    if (!start(args)) return false;
    main = windowIds(QStringLiteral("Zembrin")).value(0);
    if (main.isEmpty()) return fail(QStringLiteral("the main window did not appear"));
    if (!findPlayer) return true;
    player = windowIds(QStringLiteral("Player")).value(0);
    if (player.isEmpty()) return fail(QStringLiteral("the Player window did not appear"));
    xdo({QStringLiteral("windowmove"), player, QStringLiteral("0"), QStringLiteral("0")});
    return true;
}

bool RunningProgram::end(int signo, int timeoutMs) {
    // This check must come before the signal: processId() is 0 for an ended process, and kill()
    // with 0 would signal the test's own process group.
    if (process.state() == QProcess::NotRunning) return fail(QStringLiteral("the program was not running"));
    ::kill(static_cast<pid_t>(process.processId()), signo);
    // With the event loop running: on its way out it may call D-Bus objects of this process.
    if (!QTest::qWaitFor([this] { return process.state() == QProcess::NotRunning; }, timeoutMs)) {
        process.kill();
        process.waitForFinished(10000);
        return fail(QStringLiteral("the program did not end on signal %1").arg(signo));
    }
    // A program killed by the signal counts as a crash exit, so only one that handles it and exits
    // with 0 passes.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return fail(QStringLiteral("the program ended with status %1, code %2")
                        .arg(process.exitStatus())
                        .arg(process.exitCode()));
    return true;
}

bool RunningProgram::waitForEnd(int timeoutMs) {
    // fail() returns false, so the right-hand side both records the reason and gives the result.
    if (QTest::qWaitFor([this] { return process.state() == QProcess::NotRunning; }, timeoutMs))
        return process.exitStatus() == QProcess::NormalExit || fail(QStringLiteral("the program crashed"));
    return fail(QStringLiteral("the program did not end"));
}

QByteArray RunningProgram::errorOutput() {
    // Each read hands out only new bytes, so they are gathered in m_stderr; otherwise a second
    // call would lose the earlier output.
    m_stderr += process.readAllStandardError();
    return m_stderr;
}

QString RunningProgram::why() {
    const QByteArray err = errorOutput();
    return (m_error.isEmpty() ? QString() : m_error + QStringLiteral("; ")) + QStringLiteral("its standard error ends: ") +
           QString::fromLocal8Bit(err.right(2000));
}

bool RunningProgram::fail(const QString &reason) {
    m_error = reason;
    return false;
}
