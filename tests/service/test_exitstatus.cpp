// The service's start problems, each told by an exit status of its own (the launcher reads
// nothing else), and the usage that lists them.
#include <QDate>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "common/ExitStatus.h"

namespace {
// Outcome of one run of the service. The status stays -1 unless the program ended by itself, and
// -1 is a value no Unix exit status can take, so a row expecting a real status fails then.
struct Run {
    int status = -1;
    QByteArray out, err;
};

// Runs the service binary with the given arguments and blocks until it ends, for at most a minute.
// A program that cannot be started also makes the wait return false, so the caller then gets -1
// and two empty outputs.
Run service(const QStringList &args) {
    QProcess p;
    p.start(QStringLiteral(ZEMBRIN_SERVICE_BIN), args);
    Run r;
    if (!p.waitForFinished(60000)) {
        p.kill();
        // Waits for the killed process to be gone, so that the QProcess is not destroyed while its
        // child still runs.
        p.waitForFinished();
        return r;
    }
    // After a crash exitCode() means nothing, so the status is left at -1 while the output is
    // still collected.
    if (p.exitStatus() == QProcess::NormalExit) r.status = p.exitCode();
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}
}  // namespace

// Each test starts the real service binary and judges it only by exit status and output.
// initTestCase() runs once before everything else and prepares the scripts and the occupied port;
// the rows of startProblems_data() are built after it and rely on both.
class TestExitStatus : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        // A resolver that does not run, and ones that answer a version: old and of today.
        write(QStringLiteral("broken"), "#!/bin/sh\nexit 1\n");
        write(QStringLiteral("old"), "#!/bin/sh\necho 2023.03.04\n");
        write(QStringLiteral("current"), "#!/bin/sh\necho " +
                                             QDate::currentDate().toString(QStringLiteral("yyyy.MM.dd")).toLatin1() + "\n");
        // A port held by a listening socket of ours, so the service cannot have it.
        m_taken = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Zeroing the address leaves the port at 0, which lets the system pick a free one; no
        // fixed number can then clash with another program.
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof at;
        QVERIFY(m_taken >= 0 && bind(m_taken, reinterpret_cast<sockaddr *>(&at), size) == 0 && listen(m_taken, 1) == 0);
        // Reads back the port the system chose, in network byte order, for the "port taken" row.
        QVERIFY(getsockname(m_taken, reinterpret_cast<sockaddr *>(&at), &size) == 0);
        m_port = ntohs(at.sin_port);
    }

    void cleanupTestCase() {
        // The descriptor is still -1 if setup stopped before the socket was made.
        if (m_taken >= 0) close(m_taken);
    }

    void startProblems_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        // Nothing creates this path, so it serves as a missing catalog folder and as a missing
        // resolver alike.
        const QString none = m_dir.filePath(QStringLiteral("none"));
        const QString port = QString::number(m_port);
        // Every bridge row ends at start-up; were one to get further, it would ask this machine only.
        const QString site = QStringLiteral("http://127.0.0.1:9/watch?v={id}");
        // The catalog folder exists here, which leaves the absent port as the only problem.
        QTest::newRow("no port") << QStringList{"--catalog", m_dir.path()} << int(kExitBadOptions);
        QTest::newRow("unknown option") << QStringList{"--port", "0", "--bridge", "--watch-url", site, "--colour", "red"} << int(kExitBadOptions);
        QTest::newRow("port taken") << QStringList{"--port", port, "--catalog", m_dir.path()} << int(kExitCannotListen);
        QTest::newRow("no catalog folder") << QStringList{"--port", "0", "--catalog", none} << int(kExitNoCatalog);
        QTest::newRow("bridge, no resolver") << QStringList{"--port", "0", "--bridge", "--watch-url", site, "--resolver", none}
                                             << int(kExitResolverMissing);
        // A bare name instead of a full path, so the resolver has to be looked up rather than
        // opened where it is said to be.
        QTest::newRow("bridge, none on PATH") << QStringList{"--port", "0", "--bridge", "--watch-url", site, "--resolver", "zembrin-none"}
                                              << int(kExitResolverMissing);
        QTest::newRow("bridge, resolver broken")
            << QStringList{"--port", "0", "--bridge", "--watch-url", site, "--resolver", path("broken")} << int(kExitResolverBroken);
        QTest::newRow("check, no resolver") << QStringList{"--check-resolver", "--resolver", none}
                                            << int(kExitResolverMissing);
        QTest::newRow("check, resolver broken") << QStringList{"--check-resolver", "--resolver", path("broken")}
                                                << int(kExitResolverBroken);
        QTest::newRow("check, resolver old") << QStringList{"--check-resolver", "--resolver", path("old")}
                                             << int(kExitResolverStale);
        QTest::newRow("check, resolver current") << QStringList{"--check-resolver", "--resolver", path("current")}
                                                 << int(kExitOk);
        // Port 0 is accepted in the rows above; here it is the combination with --check-resolver
        // that is refused.
        QTest::newRow("check with a port") << QStringList{"--check-resolver", "--port", "0"} << int(kExitBadOptions);
    }

    void startProblems() {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        const Run r = service(args);
        // The error text goes in by the last arg(), so a percent sign followed by a digit in it is
        // not taken for a placeholder.
        QVERIFY2(r.status == status, qPrintable(QStringLiteral("exit status %1, not %2: %3")
                                                    .arg(r.status).arg(status).arg(QString::fromUtf8(r.err))));
        // Every problem still says why in words, for the log.
        if (status != kExitOk) QVERIFY2(r.err.startsWith("zembrin-service: "), r.err.constData());
    }

    // The check prints the version, stale or not, for the launcher to pass on.
    void checkPrintsTheVersion() {
        // Compares the whole standard output, so one extra line or a missing newline fails. The
        // exit status for the same script is checked by the "check, resolver old" row.
        QCOMPARE(service({"--check-resolver", "--resolver", path("old")}).out, QByteArray("2023.03.04\n"));
    }

    // --help lists every status with its number.
    void usageListsTheStatuses() {
        const Run r = service({"--help"});
        QCOMPARE(r.status, int(kExitOk));
        const QByteArray usage = r.out;
        QVERIFY(usage.contains("--check-resolver"));
        // Takes the expected lines from the shared table, so a status added there must also appear
        // in the usage: two spaces, the number, two spaces, the meaning.
        for (const ExitStatusText &e : kExitStatusTexts)
            QVERIFY2(usage.contains("  " + QByteArray::number(int(e.status)) + "  " + e.meaning + "\n"), e.meaning);
    }

private:
    // A failed QVERIFY in here returns from this helper only; the failure is recorded, but the
    // caller carries on with its next line.
    void write(const QString &name, const QByteArray &text) {
        QFile f(m_dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
        f.close();
        // The owner's execute bit is what lets the service start the script as a program.
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    }
    QString path(const char *name) const { return m_dir.filePath(QString::fromLatin1(name)); }

    QTemporaryDir m_dir;
    int m_taken = -1, m_port = 0;
};

QTEST_GUILESS_MAIN(TestExitStatus)
#include "test_exitstatus.moc"
