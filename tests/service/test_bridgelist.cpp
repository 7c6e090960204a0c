// Lists through the bridge: the media site's stand-in resolver prints yt-dlp's flat read of the
// -I range it is given, an entry a line as it goes, and logs its arguments, so each run's range,
// the list's address and what never reaches the resolver are seen; the queue window reads a long
// list and a rate limit through the bridge.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include "platform/AppContext.h"
#include "platform/Http.h"
#include "res/Resource.h"
#include "support/StandInBridge.h"
#include "video/QueueDlg.h"

namespace {
QString entryId(int n) { return QStringLiteral("Lst%1").arg(n, 8, 10, QLatin1Char('0')); }
}  // namespace

class TestBridgeList : public QObject {
    Q_OBJECT

    QTemporaryDir m_media, m_tools, m_files;
    StandInBridge m_stand;

    // The -I ranges the resolver was asked for the list at address.
    QStringList rangesFor(const QString &address) {
        QStringList ranges;
        for (const QStringList &args : m_stand.runs())
            if (args.endsWith(address)) ranges << args.value(args.indexOf(QStringLiteral("-I")) + 1);
        return ranges;
    }
    QString playlistAddress(const QString &listId) { return m_stand.site->origin() + QStringLiteral("/playlist?list=") + listId; }

    long get(const QString &path, QJsonObject *json = nullptr) { return GetJson(m_stand.bridge->origin(), path, json); }

private slots:
    void initTestCase() {
        m_stand.start(m_media.path(), m_tools.path(), StandInBridge::Lists, QStringLiteral("再生テスト"));
        if (QTest::currentTestFailed()) return;
        GetAppContext().CurrentDir = m_files.path();
    }

    // A thousand entries, a page of a hundred at a time, all from one run of the flat read to
    // the cut; the withheld entries with their reasons, the one that is no video left out yet
    // counted where the next page starts; a page read again comes from what was kept.
    void pagesThroughAThousand() {
        const QString address = playlistAddress(QStringLiteral("PLthousand"));
        QStringList ids;
        QJsonObject page;
        for (int start = 1; start <= 1001; start += 100) {
            QCOMPARE(get(QStringLiteral("/list/PLthousand?zembrin-start=%1&zembrin-count=100").arg(start), &page), 200L);
            // Past the end only while the pages come full, so one more is asked after the last.
            QCOMPARE(page.value("total").toInt(), start == 901 ? 1001 : 1000);
            const QJsonArray entries = page.value("entries").toArray();
            QCOMPARE(page.value("read").toInt(), start > 1000 ? 0 : 100);
            QCOMPARE(entries.size(), start > 1000 ? 0 : start == 201 ? 99 : 100);
            for (const QJsonValue &e : entries) ids << e.toObject().value("id").toString();
            if (start == 1) {
                const QJsonObject first = entries.at(0).toObject();
                QCOMPARE(first.value("title").toString(), QStringLiteral("Entry 1"));
                QCOMPARE(first.value("duration").toInt(), 61);
                QCOMPARE(first.value("reason").toString(), QString());
                for (const auto &[at, reason] : {std::pair{4, "private"}, {5, "deleted"}}) {
                    const QJsonObject e = entries.at(at).toObject();
                    QCOMPARE(e.value("id").toString(), entryId(at + 1));
                    QCOMPARE(e.value("reason").toString(), QString::fromLatin1(reason));
                    QCOMPARE(e.value("title").toString(), QString());  // not "[Private video]"
                    QCOMPARE(e.value("duration").toInt(), -1);
                }
            }
            if (start == 101) {
                QCOMPARE(entries.at(49).toObject().value("id").toString(), entryId(150));
                QCOMPARE(entries.at(49).toObject().value("reason").toString(), QStringLiteral("unavailable"));
                QCOMPARE(entries.at(49).toObject().value("title").toString(), QString());
            }
        }
        QStringList expected;
        for (int n = 1; n <= 1000; ++n)
            if (n != 250) expected << entryId(n);
        QCOMPARE(ids, expected);
        QCOMPARE(rangesFor(address), QStringList{QStringLiteral("1:5000")});
        // Every run: the flat read a line an entry as it comes, the range, and the list's
        // address alone after "--".
        for (const QStringList &args : m_stand.runs()) {
            for (const char *option : {"--flat-playlist", "--lazy-playlist", "-j"})
                QVERIFY2(args.contains(QLatin1String(option)), option);
            QCOMPARE(args.at(args.size() - 2), QStringLiteral("--"));
        }
        QCOMPARE(get(QStringLiteral("/list/PLthousand?zembrin-start=301"), &page), 200L);
        QCOMPARE(page.value("entries").toArray().first().toObject().value("id").toString(), entryId(301));
        QCOMPARE(rangesFor(address).size(), 1);
    }

    // A mix has no page of its own: it is read from the watch page of the video it grew from,
    // and no further than its first 50.
    void aMixIsCutToFifty() {
        const QString address = m_stand.site->origin() + QStringLiteral("/watch?v=MixSeed0001&list=RDMixSeed0001");
        QJsonObject page;
        QCOMPARE(get(QStringLiteral("/list/RDMixSeed0001"), &page), 200L);
        QCOMPARE(page.value("total").toInt(), 50);
        const QJsonArray entries = page.value("entries").toArray();
        QCOMPARE(entries.size(), 50);
        QCOMPARE(entries.first().toObject().value("id").toString(), QStringLiteral("MixSeed0001"));
        QCOMPARE(entries.last().toObject().value("id").toString(), QStringLiteral("Mix00000050"));
        QCOMPARE(get(QStringLiteral("/list/RDMixSeed0001?zembrin-start=51"), &page), 200L);
        QCOMPARE(page.value("entries").toArray().size(), 0);
        QCOMPARE(page.value("total").toInt(), 50);
        QCOMPARE(rangesFor(address), QStringList{QStringLiteral("1:50")});
    }

    void anEmptyListAndAnUnknownOne() {
        QJsonObject page;
        QCOMPARE(get(QStringLiteral("/list/PLempty"), &page), 200L);
        QCOMPARE(page.value("total").toInt(), 0);
        QCOMPARE(page.value("entries").toArray().size(), 0);
        // The service's own "does not exist": no such list, for good.
        QCOMPARE(get(QStringLiteral("/list/PLnosuchlist")), 404L);
    }

    // What the route refuses never reaches the resolver; what it takes reaches it only as the
    // list ID inside the address after "--".
    void badListIdsNeverReachTheResolver_data() {
        QTest::addColumn<QString>("path");
        QTest::newRow("one character") << QStringLiteral("/list/P");
        QTest::newRow("65 characters") << QStringLiteral("/list/") + QString(65, u'L');
        QTest::newRow("a dot") << QStringLiteral("/list/PL.thousand");
        QTest::newRow("a path") << QStringLiteral("/list/..%2FPLthousand");
        QTest::newRow("a query") << QStringLiteral("/list/PLthousand%26v%3Dx");
        QTest::newRow("a blank") << QStringLiteral("/list/PL%20-I%201:9");
        QTest::newRow("start 0") << QStringLiteral("/list/PLthousand?zembrin-start=0");
    }
    void badListIdsNeverReachTheResolver() {
        QFETCH(QString, path);
        const int before = m_stand.runs().size();
        QCOMPARE(get(path), 400L);
        QCOMPARE(m_stand.runs().size(), before);
    }
    // Nothing past the queue's cut is asked of the resolver (its runs' ranges are looked over
    // once all the cases have run, in cleanupTestCase); a page the whole read reached runs
    // nothing again.
    void nothingIsReadPastFiveThousand() {
        const int before = m_stand.runs().size();
        QJsonObject page;
        // Lists not read before: nothing past the cut starts a run.
        for (const char *path : {"/list/PLlimit7777?zembrin-start=5001", "/list/RDMixSeed0002?zembrin-start=51"}) {
            QCOMPARE(get(QLatin1String(path), &page), 200L);
            QCOMPARE(page.value("entries").toArray().size(), 0);
        }
        QCOMPARE(get(QStringLiteral("/list/PLthousand?zembrin-start=5001"), &page), 200L);
        QCOMPARE(page.value("entries").toArray().size(), 0);
        QCOMPARE(get(QStringLiteral("/list/PLthousand?zembrin-start=4951"), &page), 200L);
        QCOMPARE(page.value("entries").toArray().size(), 0);
        QCOMPARE(m_stand.runs().size(), before);
    }

    // No run of any case asked the resolver for a range past the cut: a mix's 50, else 5,000.
    void cleanupTestCase() {
        for (const QStringList &args : m_stand.runs()) {
            const int at = args.indexOf(QStringLiteral("-I"));
            if (at < 0) continue;
            const int cut = args.last().contains(QStringLiteral("list=RD")) ? 50 : 5000;
            QVERIFY2(args.value(at + 1).section(u':', 0, 0).toInt() <= cut, qPrintable(args.join(u' ')));
        }
    }

    // The first page is answered while the run goes on (the stand-in holds after entry 100
    // until released); the later pages come from that same run.
    void theFirstPageComesBeforeTheRunEnds() {
        const QString address = playlistAddress(QStringLiteral("PLheld100"));
        QJsonObject page;
        QCOMPARE(get(QStringLiteral("/list/PLheld100?zembrin-start=1&zembrin-count=100"), &page), 200L);
        QCOMPARE(page.value("read").toInt(), 100);
        QCOMPARE(page.value("entries").toArray().last().toObject().value("id").toString(), entryId(100));
        QFile release(m_tools.filePath(QStringLiteral("release")));
        QVERIFY(release.open(QIODevice::WriteOnly));
        release.close();
        QCOMPARE(get(QStringLiteral("/list/PLheld100?zembrin-start=901&zembrin-count=100"), &page), 200L);
        QCOMPARE(page.value("entries").toArray().last().toObject().value("id").toString(), entryId(1000));
        QCOMPARE(rangesFor(address), QStringList{QStringLiteral("1:5000")});
    }
    void anOptionAsListIdStaysInTheAddress() {
        QCOMPARE(get(QStringLiteral("/list/--exec")), 404L);
        const QStringList last = m_stand.runs().last();
        QCOMPARE(last.last(), playlistAddress(QStringLiteral("--exec")));
        QCOMPARE(last.filter(QStringLiteral("--exec")).size(), 1);
    }

    // The viewer's browser goes to the list's read as to every resolve; a name the resolver
    // does not read is refused before it runs.
    void theSignInBrowserGoesWithTheRead() {
        QCOMPARE(get(QStringLiteral("/list/PLempty?zembrin-signin=firefox")), 200L);
        const QStringList last = m_stand.runs().last();
        QCOMPARE(last.value(last.indexOf(QStringLiteral("--cookies-from-browser")) + 1), QStringLiteral("firefox"));
        const int before = m_stand.runs().size();
        QCOMPARE(get(QStringLiteral("/list/PLempty?zembrin-signin=lynx")), 400L);
        QCOMPARE(m_stand.runs().size(), before);
    }

    // The queue window reads the whole list through the bridge, page after page, even when
    // the service's count falls short of the entries it lists.
    void theWindowReadsAThousand_data() {
        QTest::addColumn<QString>("listId");
        QTest::newRow("counted") << QStringLiteral("PLthousand");
        QTest::newRow("counted short") << QStringLiteral("PLundercount");
    }
    void theWindowReadsAThousand() {
        QFETCH(QString, listId);
        QWidget owner;
        owner.show();
        CQueueDlg queue;
        queue.Create(&owner);
        queue.OpenList(listId, entryId(1));
        QTRY_VERIFY_WITH_TIMEOUT(!queue.Reading(), 60000);
        QCOMPARE(queue.Queue().size(), 999);
        QCOMPARE(queue.Queue().Entries().at(299).id, entryId(301));
        QCOMPARE(queue.Queue().Entries().last().id, entryId(1000));
        QCOMPARE(queue.m_listCtrl->topLevelItemCount(), 999);
        QCOMPARE(queue.m_listCtrl->topLevelItem(4)->text(1), QStringLiteral("（非公開）") + entryId(5));
        QCOMPARE(queue.m_listCtrl->topLevelItem(5)->text(1), QStringLiteral("（削除済み）") + entryId(6));
        QCOMPARE(queue.StatusText(), QStringLiteral("999件"));
        queue.DestroyWindow();
    }

    // A rate limit in the middle of the read: what came before it is kept, the page past it
    // answers the failure, each time it is asked again (five times in all, as the window asks)
    // from its own start, then the window says why and keeps what was read.
    void aRateLimitMidReadKeepsWhatWasRead() {
        const QString address = playlistAddress(QStringLiteral("PLlimit201"));
        QWidget owner;
        owner.show();
        CQueueDlg queue;
        queue.Create(&owner);
        queue.OpenList(QStringLiteral("PLlimit201"), entryId(1));
        QTRY_VERIFY_WITH_TIMEOUT(!queue.Reading(), 60000);
        QCOMPARE(queue.Queue().size(), 200);
        QCOMPARE(queue.Queue().Entries().last().id, entryId(200));
        QCOMPARE(queue.m_listCtrl->topLevelItemCount(), 200);
        QCOMPARE(rangesFor(address), (QStringList{"1:5000", "201:5000", "201:5000", "201:5000", "201:5000"}));
        const QString shown = queue.Item<QLabel>(IDC_QUEUESTATUS)->text();
        QCOMPARE(shown, QStringLiteral("要求が多すぎるため、読み込めません。（200件まで）"));
        // The whole line shows in the window's width.
        const QLabel *status = queue.Item<QLabel>(IDC_QUEUESTATUS);
        QVERIFY2(status->fontMetrics().horizontalAdvance(shown) <= status->width(), qPrintable(shown));
        // The pages the failed run printed are still answered from it.
        const int before = m_stand.runs().size();
        QJsonObject page;
        QCOMPARE(get(QStringLiteral("/list/PLlimit201?zembrin-start=101&zembrin-count=100"), &page), 200L);
        QCOMPARE(page.value("entries").toArray().last().toObject().value("id").toString(), entryId(200));
        QCOMPARE(m_stand.runs().size(), before);
        queue.DestroyWindow();
    }
};

QTEST_MAIN(TestBridgeList)
#include "test_bridgelist.moc"
