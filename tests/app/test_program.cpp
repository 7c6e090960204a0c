// The built program as a process: what it prints, and how it ends on signals.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <unistd.h>

#include "support/ProgramCopy.h"

namespace {
// Started without a controlling terminal, so debug mode keeps the inherited stdout.
void prepare(QProcess &p, bool closeAtStart) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    if (closeAtStart) env.insert(QStringLiteral("ZEMBRIN_CLOSE_AT_START"), QStringLiteral("1"));
    else env.remove(QStringLiteral("ZEMBRIN_CLOSE_AT_START"));
    p.setProcessEnvironment(env);
    p.setChildProcessModifier([] { ::setsid(); });
    p.setProcessChannelMode(QProcess::SeparateChannels);
}

// True once the process catches the signal (its handlers are installed).
bool catches(qint64 pid, int signo) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return false;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (!line.startsWith("SigCgt:")) continue;
        bool ok = false;
        const qulonglong mask = line.mid(7).trimmed().toULongLong(&ok, 16);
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
    QTest::newRow("switch twice around an ID") << QStringList{"-Q472", "a", "-Q472"} << 2 << false;
    QTest::newRow("started through a symlink") << QStringList{"-Q472"} << 1 << true;
}

void TestProgram::startupLines() {
    QFETCH(QStringList, args);
    QFETCH(int, switches);
    QFETCH(bool, viaSymlink);
    ProgramCopy copy;
    QVERIFY(copy.ok);
    QTemporaryDir elsewhere;
    QString program = copy.path;
    if (viaSymlink) {
        program = elsewhere.path() + QStringLiteral("/zembrin-link");
        QVERIFY(QFile::link(copy.path, program));
    }

    QProcess p;
    prepare(p, true);
    p.setWorkingDirectory(elsewhere.path());
    p.start(program, args);
    QVERIFY2(p.waitForFinished(30000), "the program did not end");
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 0);

    QByteArray expected;
    if (switches > 0) {
        expected = QByteArray("DEBUGMODE ON\n").repeated(switches) +
                   "********** Start DEBUG MODE  *******\n"
                   "PORTABLE VERSION START\n"
                   "CurrentDir=" + copy.canonicalDir().toUtf8() + "\n";
    }
    QCOMPARE(p.readAllStandardOutput(), expected);
}

void TestProgram::debugModeWritesToTheTerminal() {
    // script(1) gives the program a terminal of its own and logs what appears on it.
    const QString script = QStandardPaths::findExecutable(QStringLiteral("script"));
    if (script.isEmpty()) QSKIP("script(1) is not installed");
    ProgramCopy copy;
    QVERIFY(copy.ok);
    const QString out = copy.filePath(QStringLiteral("stdout.txt"));
    const QString log = copy.filePath(QStringLiteral("terminal.log"));
    QProcess p;
    prepare(p, true);
    p.setWorkingDirectory(copy.dir.path());
    p.start(script, {"-q", "-c", QStringLiteral("./zembrin -Q472 >'%1' 2>/dev/null").arg(out), log});
    QVERIFY2(p.waitForFinished(30000), "the program did not end");
    QCOMPARE(p.exitCode(), 0);

    QFile stdoutFile(out), terminal(log);
    QVERIFY(stdoutFile.open(QIODevice::ReadOnly));
    QVERIFY(terminal.open(QIODevice::ReadOnly));
    QCOMPARE(stdoutFile.readAll(), QByteArray("DEBUGMODE ON\n"));
    const QByteArray shown = terminal.readAll().replace('\r', "");
    QVERIFY2(shown.contains("********** Start DEBUG MODE  *******\n"
                            "PORTABLE VERSION START\n"
                            "CurrentDir=" + copy.canonicalDir().toUtf8() + "\n"),
             shown.constData());
    QVERIFY(!shown.contains("DEBUGMODE ON"));
}

// Laid out as a package installs it: <prefix>/bin/zembrin and <prefix>/share/zembrin/installed.
void TestProgram::installedCopyKeepsItsFilesInTheConfigFolder() {
    QTemporaryDir prefix;
    QVERIFY(QDir().mkpath(prefix.filePath(QStringLiteral("bin"))));
    QVERIFY(QDir().mkpath(prefix.filePath(QStringLiteral("share/zembrin"))));
    QVERIFY(QFile::copy(QStringLiteral(ZEMBRIN_BIN), prefix.filePath(QStringLiteral("bin/zembrin"))));
    QFile marker(prefix.filePath(QStringLiteral("share/zembrin/installed")));
    QVERIFY(marker.open(QIODevice::WriteOnly));
    marker.close();
    const QString config = QFileInfo(prefix.path()).canonicalFilePath() + QStringLiteral("/config home");

    QProcess p;
    prepare(p, true);
    QProcessEnvironment env = p.processEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    p.setProcessEnvironment(env);
    p.start(prefix.filePath(QStringLiteral("bin/zembrin")), {QStringLiteral("-Q472")});
    QVERIFY2(p.waitForFinished(30000), "the program did not end");
    QCOMPARE(p.exitCode(), 0);
    QCOMPARE(p.readAllStandardOutput(), QByteArray("DEBUGMODE ON\n"
                                                   "********** Start DEBUG MODE  *******\n"
                                                   "INSTALLED VERSION START\n"
                                                   "CurrentDir=") + config.toUtf8() + "/zembrin\n");
    // The folder was made on the way out, and both files are in it, none beside the program.
    QVERIFY(QFile::exists(config + QStringLiteral("/zembrin/Zembrin.ini")));
    QVERIFY(QFile::exists(config + QStringLiteral("/zembrin/History.ini")));
    QVERIFY(!QFile::exists(prefix.filePath(QStringLiteral("bin/Zembrin.ini"))));
    QVERIFY(!QFile::exists(prefix.filePath(QStringLiteral("bin/History.ini"))));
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
    ProgramCopy copy;
    QVERIFY(copy.ok);
    QProcess p;
    prepare(p, false);
    p.start(copy.path, args);
    QVERIFY(p.waitForStarted());
    const qint64 pid = p.processId();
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
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 0);
}

QTEST_GUILESS_MAIN(TestProgram)
#include "test_program.moc"
