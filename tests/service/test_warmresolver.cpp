// The bridge's warm resolver: yt_dlp loaded once in a process of the resolver's own interpreter.
// A stand-in yt_dlp package beside a Python resolver script misbehaves on request (hang, crash,
// garbage, exit without a word); Debian's real yt-dlp resolves a watch site on 127.0.0.1.
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "resolver/WarmResolver.h"
#include "support/Clip.h"
#include "support/LocalService.h"
#include "support/TestFiles.h"

namespace {
// Names the clip file and its title entry in the catalogue, and is the ID that the last test asks
// for; the two must stay the same string.
const QString kId = QStringLiteral("WarmClip001");
const QString kTitle = QStringLiteral("温かい");

// The stand-in yt_dlp package (warm_standin.py) is copied beside a Python resolver script.
const QByteArray kScript = "#!/usr/bin/python3\nimport sys\nfrom yt_dlp import main\nsys.exit(main())\n";

// Adds the owner's execute bit to whatever permissions the new file got, so that the script can be
// started by its path through its shebang. Returns the path so that a caller can write and name a
// script in one expression.
QString writeScript(const QString &path, const QByteArray &text) {
    writeFile(path, text);
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
    return path;
}

}  // namespace

class TestWarmResolver : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir, m_catalog;
    // Declared after the two temporary directories, so it is destroyed before they are removed.
    std::unique_ptr<LocalService> m_site;
    QString m_standIn;
    // Shared by all tests and never reset, so resolveWarm() does not use a number twice.
    int m_serial = 0;

    // Needs m_site, so it works only after initTestCase(). The "{id}" goes to the bridge as it
    // stands.
    std::unique_ptr<LocalService> bridge(const QString &resolver, const QStringList &extra = {}) {
        auto b = std::make_unique<LocalService>(
            LocalService::Bridge{m_site->origin() + QStringLiteral("/watch?v={id}"), resolver, extra});
        return b;
    }

    // The feed route's status and body for id.
    static QPair<int, QString> feed(LocalService &b, const QString &id) {
        QProcess curl;
        // The -w option makes curl print a line break and the status code after the body;
        // --noproxy "*" keeps a proxy set in the environment out of this loopback request.
        curl.start(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("--noproxy"), QStringLiteral("*"),
                                            QStringLiteral("-w"), QStringLiteral("\n%{http_code}"),
                                            b.origin() + QStringLiteral("/feeds/api/videos/") + id});
        // Well above the 25 s after which a hanging resolve is given up, so that the 504 can still
        // arrive.
        curl.waitForFinished(90000);
        const QString out = QString::fromUtf8(curl.readAllStandardOutput());
        // Splitting at the last line break leaves those inside the body alone: "<feed>\n200" gives
        // 200 and "<feed>". With no output at all, the result is status 0 and an empty body.
        const qsizetype nl = out.lastIndexOf(QLatin1Char('\n'));
        return {out.mid(nl + 1).toInt(), out.left(qMax<qsizetype>(nl, 0))};
    }

    static QString resolveLine(LocalService &b, const QString &id) {
        // The space after the ID keeps it from matching a longer ID that begins the same way. The
        // first matching line counts; with none the result is empty.
        return b.requestLines().filter(QStringLiteral("RESOLVE ") + id + QStringLiteral(" ")).value(0);
    }

    // Resolves fresh IDs until one is answered by a warm worker; that resolve's feed body.
    QString resolveWarm(LocalService &b, const QString &prefix = QStringLiteral("Ready")) {
        QElapsedTimer t;
        t.start();
        // The limit is checked only between attempts, so the last fetch may run past it.
        while (t.elapsed() < 90000) {
            // Serial 7 gives "Ready000007". A new ID for each attempt means that resolveLine()
            // can't pick up the line of an earlier one.
            const QString id = prefix + QString::number(++m_serial).rightJustified(6, QLatin1Char('0'));
            const auto answer = feed(b, id);
            // The status is not looked at: a warm 404 ends the loop too, which
            // realResolverResolvesWarm() relies on.
            if (resolveLine(b, id).endsWith(QStringLiteral(" warm"))) return answer.second;
            QTest::qWait(200);
        }
        // On a time-out the body is empty, and so is the process ID that pidIn() reads from it.
        return {};
    }

    static QString pidIn(const QString &body) {
        const qsizetype at = body.indexOf(QStringLiteral("pid "));
        // In "<title>pid 4321</title>" the mark is at 7 and the next "<" at 15, so 15 - 7 - 4 = 4
        // characters are taken: "4321".
        return at < 0 ? QString() : body.mid(at + 4, body.indexOf(QLatin1Char('<'), at) - at - 4);
    }

private slots:
    void initTestCase() {
        QVERIFY(QFile::exists(QStringLiteral("/usr/bin/python3")));
        QVERIFY(!QStandardPaths::findExecutable(QStringLiteral("yt-dlp")).isEmpty());
        // Python looks for modules in the script's own directory first, so a package placed beside
        // the script is found before an installed yt_dlp.
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("standin/yt_dlp")));
        const QByteArray standIn = readFile(QStringLiteral(ZEMBRIN_SOURCE_DIR "/tests/service/warm_standin.py"));
        QVERIFY(!standIn.isEmpty());
        writeFile(m_dir.filePath(QStringLiteral("standin/yt_dlp/__init__.py")), standIn);
        m_standIn = writeScript(m_dir.filePath(QStringLiteral("standin/yt-dlp")), kScript);
        QVERIFY(MakeClip(m_catalog.filePath(kId + QStringLiteral(".mp4")), 2));
        QVERIFY(LocalService::writeTitle(m_catalog.path(), kId, kTitle));
        m_site = std::make_unique<LocalService>(m_catalog.path());
        QVERIFY2(m_site->isRunning(), qPrintable(m_site->errorString()));
    }

    void interpreterOfAResolver_data() {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QString>("interpreter");
        QTest::newRow("python shebang") << kScript << QStringLiteral("/usr/bin/python3");
        QTest::newRow("blank after #!") << QByteArray("#! /usr/bin/python3\nfrom yt_dlp import main\n")
                                        << QStringLiteral("/usr/bin/python3");
        // The expected path is looked up on PATH, as env does, and so depends on the machine.
        QTest::newRow("through env") << QByteArray("#!/usr/bin/env python3\nimport yt_dlp\n")
                                     << QStandardPaths::findExecutable(QStringLiteral("python3"));
        // An empty result stands for "no interpreter to keep warm". This script names yt_dlp but
        // is run by a shell; the next one is run by Python but does not name yt_dlp.
        QTest::newRow("shell stand-in") << QByteArray("#!/bin/bash\nexec yt_dlp \"$@\"\n") << QString();
        QTest::newRow("python, not yt-dlp") << QByteArray("#!/usr/bin/python3\nprint('{}')\n") << QString();
        QTest::newRow("no shebang") << QByteArray("import yt_dlp\n") << QString();
        QTest::newRow("missing interpreter") << QByteArray("#!/nonexistent/python3\nimport yt_dlp\n") << QString();
    }
    void interpreterOfAResolver() {
        QFETCH(QByteArray, script);
        QFETCH(QString, interpreter);
        const QString path = writeScript(m_dir.filePath(QStringLiteral("probe")), script);
        QCOMPARE(QString::fromStdString(WarmResolver::Interpreter(path.toStdString())), interpreter);
    }

    // Each failure of a warm worker answers as the one-run resolver would, and the next resolve
    // finds a warm worker again.
    void failuresLeaveTheNextResolveWorking_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("replaced");  // the worker itself failed
        QTest::newRow("crash") << QStringLiteral("Crash000001") << 502 << QStringLiteral("signal 11") << true;
        QTest::newRow("exit without output") << QStringLiteral("Quiet000001") << 502
                                             << QStringLiteral("printed no JSON") << true;
        QTest::newRow("hang") << QStringLiteral("Hang0000001") << 504 << QStringLiteral("past 25 s") << true;
        // Same status and reason as "exit without output", but here the worker outlives its bad
        // answer, so only the process ID tells the two rows apart.
        QTest::newRow("garbage") << QStringLiteral("Garbage0001") << 502 << QStringLiteral("printed no JSON") << false;
        QTest::newRow("its own error") << QStringLiteral("Gone0000001") << 404
                                       << QStringLiteral("ERROR: [stand-in] Video unavailable") << false;
    }
    void failuresLeaveTheNextResolveWorking() {
        QFETCH(QString, id);
        QFETCH(int, status);
        QFETCH(QString, reason);
        QFETCH(bool, replaced);
        // One worker, so "the same worker" is a question its pid answers.
        auto b = bridge(m_standIn, {QStringLiteral("--warm-workers"), QStringLiteral("1")});
        QVERIFY2(b->isRunning(), qPrintable(b->errorString()));
        const QString before = pidIn(resolveWarm(*b));
        QVERIFY(!before.isEmpty());
        QCOMPARE(feed(*b, id).first, status);
        const QString line = resolveLine(*b, id);
        // For the hang the line must start with "RESOLVE Hang0000001 504 ". The "warm" at its end
        // shows that the failure met a warm worker and not a single run.
        QVERIFY2(line.startsWith(QStringLiteral("RESOLVE %1 %2 ").arg(id).arg(status)) && line.contains(reason) &&
                     line.endsWith(QStringLiteral(" warm")),
                 qPrintable(line));
        const QString after = pidIn(resolveWarm(*b));
        QVERIFY(!after.isEmpty());
        // A worker that failed was replaced; one that only passed on a bad answer keeps serving.
        if (replaced) QVERIFY(after != before);
        else QCOMPARE(after, before);
        if (QTest::currentDataTag() == QByteArray("hang")) {
            bool ok = false;
            const qint64 child = readFile(m_dir.filePath(QStringLiteral("child.pid"))).trimmed().toLongLong(&ok);
            QVERIFY(ok && child > 0);
            // Polled, because the child may take a moment to disappear after the bridge has
            // answered.
            QTRY_VERIFY_WITH_TIMEOUT(!processAlive(child), 10000);  // its whole group went with it
        }
    }

    void workerIsReplacedAfterItsUses() {
        auto b = bridge(m_standIn, {QStringLiteral("--warm-uses"), QStringLiteral("2"), QStringLiteral("--warm-workers"),
                                     QStringLiteral("1")});
        QVERIFY2(b->isRunning(), qPrintable(b->errorString()));
        // This resolve is the worker's first use and "Second00001" its second, so both must show
        // the same process ID; the resolve after them is beyond the limit of 2.
        const QString first = pidIn(resolveWarm(*b));
        const auto second = feed(*b, QStringLiteral("Second00001"));
        QCOMPARE(second.first, 200);
        QVERIFY(resolveLine(*b, QStringLiteral("Second00001")).endsWith(QStringLiteral(" warm")));
        QCOMPARE(pidIn(second.second), first);
        QVERIFY(pidIn(resolveWarm(*b)) != first);
    }

    // A worker grown past its memory limit (512 MiB resident) is replaced; one just under it is kept.
    void workerIsReplacedPastItsMemory_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("replaced");
        // The numbers in the two IDs, 470 and 530, lie on either side of the 512 limit.
        QTest::newRow("just under") << QStringLiteral("Grow0000470") << false;
        QTest::newRow("just past") << QStringLiteral("Grow0000530") << true;
    }
    void workerIsReplacedPastItsMemory() {
        QFETCH(QString, id);
        QFETCH(bool, replaced);
        auto b = bridge(m_standIn, {QStringLiteral("--warm-workers"), QStringLiteral("1")});
        QVERIFY2(b->isRunning(), qPrintable(b->errorString()));
        const QString before = pidIn(resolveWarm(*b));
        QVERIFY(!before.isEmpty());
        const auto grown = feed(*b, id);
        QCOMPARE(grown.first, 200);
        QVERIFY2(resolveLine(*b, id).endsWith(QStringLiteral(" warm")), qPrintable(resolveLine(*b, id)));
        // Holds in both rows: the resolve that grows the worker is still answered by that worker,
        // and a replacement shows only in the next one.
        QCOMPARE(pidIn(grown.second), before);
        const QString after = pidIn(resolveWarm(*b));
        QVERIFY(!after.isEmpty());
        if (replaced) QVERIFY(after != before);
        else QCOMPARE(after, before);
    }

    void shellResolverRunsOncePerResolve() {
        // The stub answers --version at once and otherwise prints JSON whose title holds $$, the
        // shell's own process ID, so that pidIn() can read it from the feed.
        const QString stub = writeScript(
            m_dir.filePath(QStringLiteral("stub")),
            "#!/bin/bash\n[ \"$1\" = --version ] && { echo 2023.01.01; exit 0; }\n"
            "echo \"{\\\"title\\\": \\\"pid $$\\\", \\\"url\\\": \\\"http://127.0.0.1:9/x\\\"}\"\n");
        auto b = bridge(stub);
        QVERIFY2(b->isRunning(), qPrintable(b->errorString()));
        QStringList pids;
        for (const QString id : {QStringLiteral("Shell000001"), QStringLiteral("Shell000002")}) {
            const auto answer = feed(*b, id);
            QCOMPARE(answer.first, 200);
            QVERIFY2(!resolveLine(*b, id).endsWith(QStringLiteral(" warm")), qPrintable(resolveLine(*b, id)));
            pids << pidIn(answer.second);
        }
        // Two process IDs mean that the script was started anew for the second resolve.
        QVERIFY(pids[0] != pids[1]);
    }

    // Debian's yt-dlp, kept warm, resolves the site's watch page: the title and the media.
    void realResolverResolvesWarm() {
        auto b = bridge(QString());
        QVERIFY2(b->isRunning(), qPrintable(b->errorString()));
        resolveWarm(*b, QStringLiteral("NoSuch"));  // unknown on the site: 404, but warm
        // m_serial still holds the number of the last attempt, so padding it to six digits again
        // rebuilds that ID: 42 gives "NoSuch000042".
        QVERIFY(resolveLine(*b, QStringLiteral("NoSuch%1").arg(m_serial, 6, 10, QLatin1Char('0'))).contains(QStringLiteral(" 404 ")));
        const auto answer = feed(*b, kId);
        QCOMPARE(answer.first, 200);
        QVERIFY2(answer.second.contains(kTitle), qPrintable(answer.second));
        QVERIFY2(resolveLine(*b, kId).endsWith(QStringLiteral(" warm")), qPrintable(resolveLine(*b, kId)));
    }
};

// Supplies main(), which runs initTestCase() first and stops there if it fails. The .moc include
// below is needed because a Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestWarmResolver)
#include "test_warmresolver.moc"
