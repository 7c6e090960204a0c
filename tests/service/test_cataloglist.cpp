// The list route in catalog mode: a list file read page by page, its unavailable entries with
// their reasons, an empty list, and what the route refuses before any mode sees it.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include "platform/Http.h"
#include "support/LocalService.h"
#include "support/StandInBridge.h"
#include "support/TestFiles.h"

namespace {
// Pads n to three digits, so 7 gives ListClip007. Each ID used here is then 11 characters long,
// and the list's TooShort and WayTooLongAnId lines differ from it in length.
QString clipId(int n) { return QStringLiteral("ListClip%1").arg(n, 3, 10, QLatin1Char('0')); }
}  // namespace

// One service reads one directory for the whole class. initTestCase fills that directory and the
// tests then only send requests, so they do not depend on each other's order.
class TestCatalogList : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Declared after m_dir, so it is destroyed first and the directory outlives the service
    // reading it.
    std::unique_ptr<LocalService> m_service;

    long get(const QString &path, QJsonObject *json = nullptr) { return GetJson(m_service->origin(), path, json); }

private slots:
    // Qt Test runs this once before the tests and skips them if a check here fails, so get() never
    // meets a null m_service.
    void initTestCase() {
        // 250 clips in a list, with lines the service must leave out or mark between them.
        QByteArray list = "# a comment\n\n";
        for (int n = 0; n < 250; ++n) {
            QVERIFY(writeFile(m_dir.filePath(clipId(n) + ".mp4"), "not really a movie"));
            QVERIFY(LocalService::writeTitle(m_dir.path(), clipId(n), QStringLiteral("曲 %1").arg(n)));
            list += clipId(n).toLatin1() + "\r\n";
            // These lines follow ListClip002, which puts them on the first page. The clip lines
            // end in CRLF and these in LF, so both endings occur in one list.
            if (n == 2) list += "TooShort\nWayTooLongAnId\n../../etc/pw\nGoneVideo01 deleted\nHiddenVid01 private\n"
                                "NoSuchClip1\nListClip001 weird\n";
        }
        // Only clip 0 gets a length file. The .mp4 files hold plain text, so its duration of 4 can
        // only come from here, and clip 1 shows the -1 of an unknown length.
        QVERIFY(writeFile(m_dir.filePath(clipId(0) + ".length"), "4\n"));
        QVERIFY(writeFile(m_dir.filePath("PLmany.list"), list));
        QVERIFY(writeFile(m_dir.filePath("PLempty.list"), "# nothing here\nshort\n"));
        m_service = std::make_unique<LocalService>(m_dir.path());
        QVERIFY2(m_service->isRunning(), qPrintable(m_service->errorString()));
    }

    void pagesInOrder() {
        QJsonObject a;
        QCOMPARE(get(QStringLiteral("/list/PLmany"), &a), 200L);
        // 250 clips, three marked lines and one clip named twice (its unknown reason ignored).
        QCOMPARE(a.value("total").toInt(), 254);
        const QJsonArray first = a.value("entries").toArray();
        QCOMPARE(first.size(), 100);
        QCOMPARE(first.at(0).toObject().value("id").toString(), clipId(0));
        QCOMPARE(first.at(0).toObject().value("title").toString(), QStringLiteral("曲 0"));
        QCOMPARE(first.at(0).toObject().value("duration").toInt(), 4);
        QCOMPARE(first.at(1).toObject().value("duration").toInt(), -1);
        QCOMPARE(first.at(0).toObject().value("reason").toString(), QString());
        const QStringList expected = {clipId(2), "GoneVideo01", "HiddenVid01", "NoSuchClip1", clipId(1), clipId(3)};
        const QStringList reasons = {"", "deleted", "private", "unavailable", "", ""};
        for (int i = 0; i < expected.size(); ++i) {
            const QJsonObject e = first.at(2 + i).toObject();
            QCOMPARE(e.value("id").toString(), expected[i]);
            QCOMPARE(e.value("reason").toString(), reasons[i]);
            if (!reasons[i].isEmpty()) QCOMPARE(e.value("title").toString(), QString());
        }
        // The last page, short; past the end, nothing; a count above a page's cut to a page.
        QJsonObject b;
        // The start counts from 1, so 201 to 254 leaves 54 entries although 100 are asked for.
        QCOMPARE(get(QStringLiteral("/list/PLmany?zembrin-start=201&zembrin-count=100"), &b), 200L);
        QCOMPARE(b.value("entries").toArray().size(), 54);
        QCOMPARE(b.value("entries").toArray().last().toObject().value("id").toString(), clipId(249));
        QCOMPARE(get(QStringLiteral("/list/PLmany?zembrin-start=255"), &b), 200L);
        QCOMPARE(b.value("entries").toArray().size(), 0);
        QCOMPARE(b.value("total").toInt(), 254);
        QCOMPARE(get(QStringLiteral("/list/PLmany?zembrin-start=3&zembrin-count=500"), &b), 200L);
        QCOMPARE(b.value("entries").toArray().size(), 100);
        QCOMPARE(b.value("entries").toArray().first().toObject().value("id").toString(), clipId(2));
    }

    void emptyList() {
        QJsonObject a;
        QCOMPARE(get(QStringLiteral("/list/PLempty"), &a), 200L);
        QCOMPARE(a.value("total").toInt(), 0);
        // toArray() gives an empty array for a missing value too, so the size check alone would
        // pass without any entries field.
        QVERIFY(a.value("entries").isArray());
        QCOMPARE(a.value("entries").toArray().size(), 0);
    }

    void refused_data() {
        QTest::addColumn<QString>("path");
        // The column is long to match what get() returns; QCOMPARE needs both sides of one type,
        // hence the L on each status.
        QTest::addColumn<long>("status");
        // A well-formed ID with no list file gives 404, while the malformed IDs and numbers below
        // give 400.
        QTest::newRow("unknown list") << "/list/PLnone" << 404L;
        QTest::newRow("list ID of 1") << "/list/P" << 400L;
        QTest::newRow("list ID of 65") << "/list/" + QString(65, u'a') << 400L;
        QTest::newRow("list ID with a dot") << "/list/PL.many" << 400L;
        // %2F is an encoded slash, so the ID would become ../PLmany once decoded.
        QTest::newRow("list ID a path") << "/list/..%2FPLmany" << 400L;
        QTest::newRow("start 0") << "/list/PLmany?zembrin-start=0" << 400L;
        QTest::newRow("count not a number") << "/list/PLmany?zembrin-count=ten" << 400L;
    }
    void refused() {
        QFETCH(QString, path);
        QFETCH(long, status);
        QCOMPARE(get(path), status);
    }
};

QTEST_GUILESS_MAIN(TestCatalogList)
#include "test_cataloglist.moc"
