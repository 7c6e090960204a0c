// The built program as a process: what it prints, and how it ends on signals.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <unistd.h>

#include "support/RunningProgram.h"

namespace {
// Started without a controlling terminal, so debug mode keeps the inherited stdout.
void prepare(RunningProgram &program, bool closeAtStart) {
    // Fixes the platform for the child process, so it uses X even when the tests are run from a
    // Wayland session.
    program.env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // For the tests that need a run which ends by itself. The signal test leaves it out, as its
    // program must stay up until it is told to end.
    if (closeAtStart) program.env.insert(QStringLiteral("ZEMBRIN_CLOSE_AT_START"), QStringLiteral("1"));
    program.withoutTerminal();
}

// True once the process catches the signal (its handlers are installed).
bool catches(qint64 pid, int signo) {
    // A process that has already gone has no status file. That counts as "not caught", so a caller
    // that polls simply runs into its time-out.
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return false;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (!line.startsWith("SigCgt:")) continue;
        bool ok = false;
        // Drops the seven characters of "SigCgt:" and the white space after it; the rest is a
        // hexadecimal mask.
        const qulonglong mask = line.mid(7).trimmed().toULongLong(&ok, 16);
        // Signal n is bit n-1: SIGTERM is 15, so its bit is 14, or 0x4000. With SIGHUP, SIGINT and
        // SIGQUIT (1, 2 and 3) caught as well, the mask contains 0x4007.
        return ok && (mask & (1ULL << (signo - 1)));
    }
    return false;
}
}  // namespace

class TestProgram : public QObject {
    Q_OBJECT
private slots:
    void startupLines_data();
    void startupLines();
    void debugModeWritesToTheTerminal();
    void installedCopyKeepsItsFilesInTheConfigFolder();
    void signalsEndTheRunNormally_data();
    void signalsEndTheRunNormally();
};

void TestProgram::startupLines_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("switches");
    QTest::addColumn<bool>("viaSymlink");
    QTest::newRow("no switch") << QStringList{} << 0 << false;
    QTest::newRow("switch without its dash is an ID") << QStringList{"Q472"} << 0 << false;
    QTest::newRow("switch") << QStringList{"-Q472"} << 1 << false;
    // Each switch prints its own line, but the start block appears once, so this row expects three
    // kinds of line with the first one doubled.
    QTest::newRow("switch twice around an ID") << QStringList{"-Q472", "a", "-Q472"} << 2 << false;
    QTest::newRow("started through a symlink") << QStringList{"-Q472"} << 1 << true;
}

void TestProgram::startupLines() {
    QFETCH(QStringList, args);
    QFETCH(int, switches);
    QFETCH(bool, viaSymlink);
    RunningProgram program;
    QTemporaryDir elsewhere;
    if (viaSymlink) {
        program.startAs = elsewhere.path() + QStringLiteral("/zembrin-link");
        QVERIFY(QFile::link(program.path(), program.startAs));
    }
    prepare(program, true);
    // A folder other than the program's, so the CurrentDir line can match only if it comes from
    // where the program really is and not from the working directory or the symlink's folder.
    program.workingDirectory = elsewhere.path();
    QVERIFY2(program.start(args), qPrintable(program.why()));
    QVERIFY2(program.waitForEnd(30000), qPrintable(program.why()));
    QCOMPARE(program.process.exitCode(), 0);

    // Stays empty without a switch: such a run must print nothing at all to stdout.
    QByteArray expected;
    if (switches > 0) {
        expected = QByteArray("DEBUGMODE ON\n").repeated(switches) +
                   "********** Start DEBUG MODE  *******\n"
                   "PORTABLE VERSION START\n"
                   "CurrentDir=" + program.canonicalFolder().toUtf8() + "\n";
    }
    QCOMPARE(program.process.readAllStandardOutput(), expected);
}

void TestProgram::debugModeWritesToTheTerminal() {
    // script(1) gives the program a terminal of its own and logs what appears on it.
    const QString script = QStandardPaths::findExecutable(QStringLiteral("script"));
    if (script.isEmpty()) QSKIP("script(1) is not installed");
    RunningProgram program;
    QVERIFY(program.copied());
    prepare(program, true);
    const QString out = program.filePath(QStringLiteral("stdout.txt"));
    const QString log = program.filePath(QStringLiteral("terminal.log"));
    // script(1) starts the copy, by a command line of its own, in the copy's folder.
    QProcess &p = program.process;
    p.setProcessEnvironment(program.env);
    p.setWorkingDirectory(program.folder());
    // The shell sends stdout to a file and drops stderr, so what the log shows of the program was
    // written to the terminal itself. The quotes keep a path with spaces in one piece.
    p.start(script, {"-q", "-c", QStringLiteral("./zembrin -Q472 >'%1' 2>/dev/null").arg(out), log});
    QVERIFY2(p.waitForFinished(30000), "the program did not end");
    QCOMPARE(p.exitCode(), 0);

    QFile stdoutFile(out), terminal(log);
    QVERIFY(stdoutFile.open(QIODevice::ReadOnly));
    QVERIFY(terminal.open(QIODevice::ReadOnly));
    QCOMPARE(stdoutFile.readAll(), QByteArray("DEBUGMODE ON\n"));
    // A terminal turns "\n" into "\r\n"; without the "\r" the text can be compared with plain line
    // ends. The check uses contains() because script(1) may add lines of its own to the log.
    const QByteArray shown = terminal.readAll().replace('\r', "");
    QVERIFY2(shown.contains("********** Start DEBUG MODE  *******\n"
                            "PORTABLE VERSION START\n"
                            "CurrentDir=" + program.canonicalFolder().toUtf8() + "\n"),
             shown.constData());
    QVERIFY(!shown.contains("DEBUGMODE ON"));
}

// Laid out as a package installs it: <prefix>/bin/zembrin and <prefix>/share/zembrin/installed.
void TestProgram::installedCopyKeepsItsFilesInTheConfigFolder() {
    RunningProgram program(QStringLiteral("bin/zembrin"));
    QVERIFY(QDir().mkpath(program.filePath(QStringLiteral("share/zembrin"))));
    // An empty file is enough: its presence makes the program report itself as installed.
    QVERIFY(program.writeBeside(QStringLiteral("share/zembrin/installed"), QByteArray()));
    // Not created here, and with a space in its name, so the run must make the folder and cope
    // with such a path.
    const QString config = program.canonicalFolder() + QStringLiteral("/config home");

    prepare(program, true);
    program.env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    QVERIFY2(program.start({QStringLiteral("-Q472")}), qPrintable(program.why()));
    QVERIFY2(program.waitForEnd(30000), qPrintable(program.why()));
    QCOMPARE(program.process.exitCode(), 0);
    QCOMPARE(program.process.readAllStandardOutput(), QByteArray("DEBUGMODE ON\n"
                                                   "********** Start DEBUG MODE  *******\n"
                                                   "INSTALLED VERSION START\n"
                                                   "CurrentDir=") + config.toUtf8() + "/zembrin\n");
    // The folder was made on the way out, and both files are in it, none beside the program.
    QVERIFY(QFile::exists(config + QStringLiteral("/zembrin/Zembrin.ini")));
    QVERIFY(QFile::exists(config + QStringLiteral("/zembrin/History.ini")));
    QVERIFY(!QFile::exists(program.filePath(QStringLiteral("bin/Zembrin.ini"))));
    QVERIFY(!QFile::exists(program.filePath(QStringLiteral("bin/History.ini"))));
}

void TestProgram::signalsEndTheRunNormally_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("ender");
    QTest::newRow("normal mode, SIGTERM") << QStringList{} << int(SIGTERM);
    QTest::newRow("debug mode, SIGTERM") << QStringList{"-Q472"} << int(SIGTERM);
    QTest::newRow("normal mode, SIGINT") << QStringList{} << int(SIGINT);
}

void TestProgram::signalsEndTheRunNormally() {
    QFETCH(QStringList, args);
    QFETCH(int, ender);
    RunningProgram program;
    prepare(program, false);
    QVERIFY2(program.start(args), qPrintable(program.why()));
    QProcess &p = program.process;
    // Kept from the start, because processId() returns 0 once the process has ended, and kill()
    // with 0 would signal the test's own process group.
    const qint64 pid = p.processId();
    // Until its handler is installed, each of these signals has its default action, which ends the
    // process. Sending one too early would fail the test for the wrong reason.
    QTRY_VERIFY_WITH_TIMEOUT(catches(pid, SIGTERM) && catches(pid, SIGINT) && catches(pid, SIGQUIT) &&
                                 catches(pid, SIGHUP),
                             20000);

    // Unhandled, either would end the process by the signal.
    for (int signo : {SIGHUP, SIGQUIT}) QCOMPARE(::kill(pid, signo), 0);
    // Give a wrongly handled signal the chance to end the run.
    p.waitForFinished(500);
    QCOMPARE(p.state(), QProcess::Running);

    // SIGTERM and Ctrl+C close through the main window, so both files are written.
    QCOMPARE(::kill(pid, ender), 0);
    QVERIFY2(p.waitForFinished(30000), "the signal did not end the program");
    // Death by an unhandled signal would be reported as CrashExit.
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 0);
}

// This process shows no windows, so a QCoreApplication is enough; the display is needed by the
// program it starts.
QTEST_GUILESS_MAIN(TestProgram)
#include "test_program.moc"
