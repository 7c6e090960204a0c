// A list's read through the bridge's warm resolver: the warm stand-in yt_dlp package
// (warm_standin.py) prints the flat read of the media site's lists an entry a line, as the
// one-run stand-in does, and the warm worker hands each line on as it is written, so a page is
// answered before the run ends; a worker that dies mid-read, one that died before it, and a
// read that finds no worker free.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <memory>

#include "platform/Http.h"
#include "support/LocalService.h"
#include "support/MediaSite.h"
#include "support/TestFiles.h"

namespace {
QString entryId(int n) { return QStringLiteral("Lst%1").arg(n, 8, 10, QLatin1Char('0')); }

}  // namespace

class TestWarmList : public QObject {
    Q_OBJECT

    QTemporaryDir m_media, m_tools;
    std::unique_ptr<MediaSite> m_site;
    QString m_resolver;
    int m_serial = 0;

    std::unique_ptr<LocalService> bridge(const QStringList &extra = {QStringLiteral("--warm-workers"), QStringLiteral("1")}) {
        QFile::remove(m_tools.filePath(QStringLiteral("release")));
        return std::make_unique<LocalService>(
            LocalService::Bridge{m_site->origin() + QStringLiteral("/watch?v={id}"), m_resolver, extra});
    }

    static long get(LocalService &b, const QString &path, QJsonObject *json = nullptr, QByteArray *raw = nullptr) {
        QByteArray body;
        const HttpResult r = HttpGet((b.origin() + path).toUtf8(), HttpOptions(), [&](const char *d, std::size_t n) {
            body.append(d, qsizetype(n));
            return true;
        });
        if (json) *json = QJsonDocument::fromJson(body).object();
        if (raw) *raw = body;
        return r.status;
    }

    // The -I ranges of the resolver's runs for the list at address, warm or not.
    QStringList rangesFor(const QString &listId) {
        const QString address = m_site->origin() + QStringLiteral("/playlist?list=") + listId;
        QStringList ranges;
        QFile log(m_tools.filePath(QStringLiteral("argv.log")));
        if (!log.open(QIODevice::ReadOnly)) return ranges;
        for (const QByteArray &line : log.readAll().split('\n')) {
            QStringList args;
            for (const QJsonValue &v : QJsonDocument::fromJson(line).array()) args << v.toString();
            if (!args.isEmpty() && args.last() == address) ranges << args.value(args.indexOf(QStringLiteral("-I")) + 1);
        }
        return ranges;
    }

    static QString listLine(LocalService &b, const QString &listId) {
        return b.requestLines().filter(QStringLiteral("LIST ") + listId + QStringLiteral(" ")).value(0);
    }

    // The warm workers of this test's resolver: processes running it as "python3 -c SOURCE PATH".
    QList<qint64> workers() {
        QList<qint64> found;
        for (const QString &name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            bool number = false;
            const qint64 pid = name.toLongLong(&number);
            if (!number || !processAlive(pid)) continue;
            const QList<QByteArray> args = readFile(QStringLiteral("/proc/%1/cmdline").arg(pid)).split('\0');
            if (args.size() >= 4 && args[1] == "-c" && args[args.size() - 2] == m_resolver.toUtf8()) found << pid;
        }
        return found;
    }

    // Resolves fresh IDs until a warm worker answers one: a worker is free and warm then.
    bool warmUp(LocalService &b) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 90000) {
            const QString id = QStringLiteral("Warm%1").arg(++m_serial, 7, 10, QLatin1Char('0'));
            if (get(b, QStringLiteral("/feeds/api/videos/") + id) == 0) return false;  // unknown to a real yt-dlp: 404
            if (b.requestLines().filter(QStringLiteral("RESOLVE ") + id + QStringLiteral(" ")).value(0).endsWith(
                    QStringLiteral(" warm")))
                return true;
            QTest::qWait(200);
        }
        return false;
    }

    // The pid of the worker that resolved id (its title names it), asked through the feed.
    static QString resolvedBy(LocalService &b, const QString &id) {
        QByteArray body;
        get(b, QStringLiteral("/feeds/api/videos/") + id, nullptr, &body);
        const qsizetype at = body.indexOf("pid ");
        return at < 0 ? QString() : QString::fromUtf8(body.mid(at + 4, body.indexOf('<', at) - at - 4));
    }

    // count warm workers up, each waiting on its pipe for a request.
    bool workersWaiting(int count) {
        const QList<qint64> up = workers();
        return up.size() == count && std::all_of(up.begin(), up.end(), [](qint64 pid) {
                   return readFile(QStringLiteral("/proc/%1/wchan").arg(pid)).contains("pipe_read");
               });
    }

    void release() {
        QFile file(m_tools.filePath(QStringLiteral("release")));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

private slots:
    void initTestCase() {
        m_site = std::make_unique<MediaSite>(m_media.path(), 0, QStringLiteral("ok"));
        QVERIFY(m_site->port);
        m_resolver = MediaSite::writeWarmListResolver(m_tools.filePath(QStringLiteral("standin")), m_site->origin(),
                                                      m_tools.filePath(QStringLiteral("argv.log")),
                                                      QStringLiteral("温かい一覧 pid {pid}"));
    }

    // A thousand entries a page of a hundred at a time, all from one warm run to the cut,
    // the withheld ones with their reasons.
    void pagesOfAThousandFromOneWarmRun() {
        auto b = bridge();
        QVERIFY2(b->isRunning(), qPrintable(b->errorString()));
        QVERIFY(warmUp(*b));
        QStringList ids;
        QJsonObject page;
        for (int start = 1; start <= 1001; start += 100) {
            QCOMPARE(get(*b, QStringLiteral("/list/PLthousand?zembrin-start=%1&zembrin-count=100").arg(start), &page), 200L);
            QCOMPARE(page.value("total").toInt(), start == 901 ? 1001 : 1000);
            QCOMPARE(page.value("read").toInt(), start > 1000 ? 0 : 100);
            const QJsonArray entries = page.value("entries").toArray();
            for (const QJsonValue &e : entries) ids << e.toObject().value("id").toString();
            if (start == 1) {
                QCOMPARE(entries.at(0).toObject().value("title").toString(), QStringLiteral("Entry 1"));
                QCOMPARE(entries.at(4).toObject().value("reason").toString(), QStringLiteral("private"));
                QCOMPARE(entries.at(5).toObject().value("reason").toString(), QStringLiteral("deleted"));
            }
        }
        QStringList expected;
        for (int n = 1; n <= 1000; ++n)
            if (n != 250) expected << entryId(n);
        QCOMPARE(ids, expected);
        QCOMPARE(rangesFor(QStringLiteral("PLthousand")), QStringList{QStringLiteral("1:5000")});
        const QString line = listLine(*b, QStringLiteral("PLthousand"));
        QVERIFY2(line.startsWith(QStringLiteral("LIST PLthousand 200 ")) && line.contains(QStringLiteral(" entries=999")) &&
                     line.endsWith(QStringLiteral(" warm")),
                 qPrintable(line));
    }

    // The queue window asks the first entry alone first: it is answered from the warm run as
    // soon as that entry's line comes (the stand-in holds after it until released), and the
    // pages after it come from the same run.
    void theFirstEntryComesBeforeTheWarmRunEnds() {
        auto b = bridge();
        QVERIFY2(b->isRunning(), qPrintable(b->errorString()));
        QVERIFY(warmUp(*b));
        QJsonObject page;
        QCOMPARE(get(*b, QStringLiteral("/list/PLheld1?zembrin-start=1&zembrin-count=1"), &page), 200L);
        QCOMPARE(page.value("read").toInt(), 1);
        QCOMPARE(page.value("entries").toArray().first().toObject().value("id").toString(), entryId(1));
        QVERIFY(listLine(*b, QStringLiteral("PLheld1")).isEmpty());  // still held
        release();
        QCOMPARE(get(*b, QStringLiteral("/list/PLheld1?zembrin-start=901&zembrin-count=100"), &page), 200L);
        QCOMPARE(page.value("entries").toArray().last().toObject().value("id").toString(), entryId(1000));
        QCOMPARE(rangesFor(QStringLiteral("PLheld1")), QStringList{QStringLiteral("1:5000")});
        QTRY_VERIFY_WITH_TIMEOUT(listLine(*b, QStringLiteral("PLheld1")).endsWith(QStringLiteral(" warm")), 30000);
    }

    // A worker that dies after some lines: the pages it reached are answered, the rest fail as
    // a one-run resolver that died would, nothing is read twice, and a new worker serves.
    void aWorkerDyingMidReadFailsWhatItDidNotReach() {
        auto b = bridge();
        QVERIFY2(b->isRunning(), qPrintable(b->errorString()));
        QVERIFY(warmUp(*b));
        const QList<qint64> before = workers();
        QCOMPARE(before.size(), 1);
        QJsonObject page;
        QCOMPARE(get(*b, QStringLiteral("/list/PLcrash150?zembrin-start=1&zembrin-count=100"), &page), 200L);
        QCOMPARE(page.value("entries").toArray().last().toObject().value("id").toString(), entryId(100));
        QCOMPARE(get(*b, QStringLiteral("/list/PLcrash150?zembrin-start=101&zembrin-count=100"), &page), 502L);
        const QString line = listLine(*b, QStringLiteral("PLcrash150"));
        QVERIFY2(line.startsWith(QStringLiteral("LIST PLcrash150 502 ")) && line.contains(QStringLiteral("signal 11")) &&
                     line.endsWith(QStringLiteral(" warm")),
                 qPrintable(line));
        QCOMPARE(rangesFor(QStringLiteral("PLcrash150")), QStringList{QStringLiteral("1:5000")});
        QVERIFY(warmUp(*b));
        QVERIFY(!workers().contains(before.first()));
    }

    // A worker that prints without end is stopped at the read's cap (a page's worth, for the
    // last page before the cut) and replaced, as a run of its own would be.
    void aFloodingWorkerIsStoppedAtTheCap() {
        auto b = bridge();
        QVERIFY2(b->isRunning(), qPrintable(b->errorString()));
        QVERIFY(warmUp(*b));
        const QList<qint64> before = workers();
        QCOMPARE(before.size(), 1);
        QCOMPARE(get(*b, QStringLiteral("/list/PLflood?zembrin-start=4901")), 502L);
        const QString line = listLine(*b, QStringLiteral("PLflood"));
        QVERIFY2(line.startsWith(QStringLiteral("LIST PLflood 502 ")) && line.contains(QStringLiteral("printed too much")) &&
                     line.endsWith(QStringLiteral(" warm")),
                 qPrintable(line));
        QTRY_VERIFY_WITH_TIMEOUT(!processAlive(before.first()), 10000);
        QVERIFY(warmUp(*b));
    }

    // A worker gone before it printed a line has shown nothing: the read runs the resolver once
    // instead. Killed between runs, the read comes whole from that one run; dying on the read
    // itself, the one run dies too and the read fails as it does.
    void aWorkerGoneBeforeItsFirstLineIsRunAgainCold() {
        auto b = bridge();
        QVERIFY2(b->isRunning(), qPrintable(b->errorString()));
        QVERIFY(warmUp(*b));
        const QList<qint64> before = workers();
        QCOMPARE(before.size(), 1);
        QCOMPARE(::kill(pid_t(before.first()), SIGKILL), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!processAlive(before.first()), 10000);
        QJsonObject page;
        QCOMPARE(get(*b, QStringLiteral("/list/PLundercount?zembrin-start=1&zembrin-count=100"), &page), 200L);
        QCOMPARE(page.value("entries").toArray().size(), 100);
        QCOMPARE(page.value("entries").toArray().first().toObject().value("id").toString(), entryId(1));
        QTRY_VERIFY_WITH_TIMEOUT(listLine(*b, QStringLiteral("PLundercount")).contains(QStringLiteral(" entries=999")), 30000);
        QVERIFY2(!listLine(*b, QStringLiteral("PLundercount")).endsWith(QStringLiteral(" warm")),
                 qPrintable(listLine(*b, QStringLiteral("PLundercount"))));
        QCOMPARE(rangesFor(QStringLiteral("PLundercount")).size(), 1);

        QVERIFY(warmUp(*b));
        QCOMPARE(get(*b, QStringLiteral("/list/PLcrash0"), &page), 502L);
        const QString line = listLine(*b, QStringLiteral("PLcrash0"));
        QVERIFY2(line.startsWith(QStringLiteral("LIST PLcrash0 502 ")) && line.contains(QStringLiteral("signal 11")) &&
                     !line.endsWith(QStringLiteral(" warm")),
                 qPrintable(line));
        QCOMPARE(rangesFor(QStringLiteral("PLcrash0")), (QStringList{QStringLiteral("1:5000"), QStringLiteral("1:5000")}));
    }

    // A list's read holds its worker while its pages come, and what it lists is resolved
    // meanwhile: another worker is started for that.
    void aStreamedReadHasAnotherWorkerStarted() {
        auto b = bridge({QStringLiteral("--warm-workers"), QStringLiteral("2")});
        QVERIFY2(b->isRunning(), qPrintable(b->errorString()));
        // Nothing asked yet: the first worker alone, ready (waiting on its pipe for a request).
        QTRY_VERIFY_WITH_TIMEOUT(workersWaiting(1), 60000);
        QJsonObject page;
        QCOMPARE(get(*b, QStringLiteral("/list/PLheld100?zembrin-start=1&zembrin-count=100"), &page), 200L);
        QTRY_COMPARE_WITH_TIMEOUT(workers().size(), 2, 60000);
        QVERIFY(warmUp(*b));  // while the list still holds the first
        QVERIFY(listLine(*b, QStringLiteral("PLheld100")).isEmpty());
        release();
        QTRY_VERIFY_WITH_TIMEOUT(!listLine(*b, QStringLiteral("PLheld100")).isEmpty(), 30000);
    }

    // A list's read holds its worker for seconds: it takes the one least recently used, and the
    // one that resolved last stays free, warm, for the entries resolved meanwhile.
    void aStreamedReadLeavesTheWarmestWorkerFree() {
        auto b = bridge({QStringLiteral("--warm-workers"), QStringLiteral("2")});
        QVERIFY2(b->isRunning(), qPrintable(b->errorString()));
        QVERIFY(warmUp(*b));
        // Two workers up and free: a held read had the second started, and ended.
        QJsonObject page;
        QCOMPARE(get(*b, QStringLiteral("/list/PLheld1?zembrin-start=1&zembrin-count=1"), &page), 200L);
        QTRY_COMPARE_WITH_TIMEOUT(workers().size(), 2, 60000);
        release();
        QTRY_VERIFY_WITH_TIMEOUT(listLine(*b, QStringLiteral("PLheld1")).endsWith(QStringLiteral(" warm")), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(workersWaiting(2), 60000);
        QVERIFY(warmUp(*b));
        const QString id = QStringLiteral("Warm%1").arg(m_serial, 7, 10, QLatin1Char('0'));
        const QString warmest = resolvedBy(*b, id);
        QVERIFY2(!warmest.isEmpty(), qPrintable(id));
        QFile::remove(m_tools.filePath(QStringLiteral("release")));
        QCOMPARE(get(*b, QStringLiteral("/list/PLheld2?zembrin-start=1&zembrin-count=1"), &page), 200L);
        QVERIFY(listLine(*b, QStringLiteral("PLheld2")).isEmpty());  // still held
        const QString next = QStringLiteral("Warm%1").arg(++m_serial, 7, 10, QLatin1Char('0'));
        QCOMPARE(resolvedBy(*b, next), warmest);
        QVERIFY(b->requestLines().filter(QStringLiteral("RESOLVE ") + next + QStringLiteral(" ")).value(0).endsWith(
            QStringLiteral(" warm")));
        release();
    }

    // Debian's yt-dlp kept warm reads a list (a feed of the site, through its generic
    // extractor): the lines it writes reach the page through the warm worker.
    void realResolverReadsAListWarm() {
        QVERIFY(!QStandardPaths::findExecutable(QStringLiteral("yt-dlp")).isEmpty());
        auto b = std::make_unique<LocalService>(LocalService::Bridge{
            m_site->origin() + QStringLiteral("/watch?v={id}"), QString(), {QStringLiteral("--warm-workers"), QStringLiteral("1")}});
        QVERIFY2(b->isRunning(), qPrintable(b->errorString()));
        QVERIFY(warmUp(*b));
        QJsonObject page;
        QCOMPARE(get(*b, QStringLiteral("/list/RSS3"), &page), 200L);
        QCOMPARE(page.value("read").toInt(), 3);
        const QString line = listLine(*b, QStringLiteral("RSS3"));
        QVERIFY2(line.startsWith(QStringLiteral("LIST RSS3 200 ")) && line.endsWith(QStringLiteral(" warm")), qPrintable(line));
    }

    // The one worker held by a list's read: another list is read by running the resolver once,
    // streamed as well (its first page while it is held too).
    void aReadFindingNoWorkerFreeRunsOnce() {
        auto b = bridge();
        QVERIFY2(b->isRunning(), qPrintable(b->errorString()));
        QVERIFY(warmUp(*b));
        QJsonObject page;
        QCOMPARE(get(*b, QStringLiteral("/list/PLheld100?zembrin-start=1&zembrin-count=100"), &page), 200L);
        QCOMPARE(get(*b, QStringLiteral("/list/PLheld200?zembrin-start=101&zembrin-count=100"), &page), 200L);
        QCOMPARE(page.value("entries").toArray().last().toObject().value("id").toString(), entryId(200));
        QVERIFY(listLine(*b, QStringLiteral("PLheld100")).isEmpty());
        QVERIFY(listLine(*b, QStringLiteral("PLheld200")).isEmpty());
        release();
        QTRY_VERIFY_WITH_TIMEOUT(!listLine(*b, QStringLiteral("PLheld200")).isEmpty(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(listLine(*b, QStringLiteral("PLheld100")).endsWith(QStringLiteral(" warm")), 30000);
        QVERIFY2(listLine(*b, QStringLiteral("PLheld200")).startsWith(QStringLiteral("LIST PLheld200 200 ")) &&
                     !listLine(*b, QStringLiteral("PLheld200")).endsWith(QStringLiteral(" warm")),
                 qPrintable(listLine(*b, QStringLiteral("PLheld200"))));
    }
};

QTEST_MAIN(TestWarmList)
#include "test_warmlist.moc"
