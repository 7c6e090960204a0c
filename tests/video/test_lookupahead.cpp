// The title lookup made before Load, through the real control panel against the local video
// service and real libmpv: typing an ID and waiting looks it up once, Load then plays it with
// no request of its own.
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <memory>

#include "player/MovieEngine.h"
#include "player/PlayerDlg.h"
#include "player/Shockwaveflash1.h"
#include "support/Clip.h"
#include "support/HoldingRelay.h"
#include "support/LibmpvRequests.h"
#include "support/LocalService.h"
#include "support/MessageBoxCatcher.h"
#include "support/PanelFixture.h"
#include "video/PreparedLoad.h"
#include "video/TitleLookup.h"

namespace {
const QString kId = QStringLiteral("PreLookup01");
const QString kTitle = QStringLiteral("先に調べる & 題");
const QString kFetchMessage = QStringLiteral("Vidoeデータが取得できません。");
const QString kFeeds = QStringLiteral("GET /feeds/");
// The movie's first question (does its sound come apart?), asked beside the title lookup.
QString movieHead(const QString &id) { return QStringLiteral("HEAD /v/") + id; }
}  // namespace

class TestLookupAhead : public QObject {
    Q_OBJECT

    QTemporaryDir m_catalog;
    std::unique_ptr<LocalService> m_service;

private slots:
    void initTestCase() {
        QVERIFY(MakeClip(m_catalog.filePath(kId + QStringLiteral(".mp4")), 2));
        QVERIFY(LocalService::writeTitle(m_catalog.path(), kId, kTitle));
        m_service = std::make_unique<LocalService>(m_catalog.path());
        QVERIFY2(m_service->isRunning(), qPrintable(m_service->errorString()));
    }
    void init() { m_service->useAsOrigins(); }

    // Typed, or pasted as a browser link: one feed request before Load, none at Load, and Load's
    // effects as ever.
    void lookupBeforeLoadServesTheLoad_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("paste");
        QTest::newRow("typed ID") << kId << false;
        QTest::newRow("pasted link") << QStringLiteral("https://www.youtube.com/watch?v=") + kId + QStringLiteral("&t=3")
                                     << true;
    }
    void lookupBeforeLoadServesTheLoad() {
        QFETCH(QString, text);
        QFETCH(bool, paste);
        Panel p;
        MessageBoxCatcher boxes;
        QSignalSpy ended(&p.prepared(), &PreparedLoad::lookupEnded);
        QSignalSpy started(p.movie(), &CShockwaveflash1::movieStarted);
        const int before = m_service->settledCount(kFeeds);
        // Counted before the input: a paste asks at once.
        const int heads = m_service->countRequests(movieHead(kId));
        if (paste) {
            QApplication::clipboard()->setText(text);
            p.box()->paste();
        } else {
            QTest::keyClicks(p.box(), text);
        }
        QVERIFY(ended.wait(30000));
        QCOMPARE(m_service->settledCount(kFeeds), before + 1);
        // The movie's question went with the lookup, before Load.
        QTRY_COMPARE_WITH_TIMEOUT(m_service->countRequests(movieHead(kId)), heads + 1, 30000);
        QTest::mouseClick(p.dlg.Item<QPushButton>(IDC_LOAD), Qt::LeftButton);
        QCOMPARE(boxes.take(), QStringList());
        QCOMPARE(p.recorded(), 1);
        QCOMPARE(p.rows()->topLevelItem(0)->text(1), kTitle);
        QCOMPARE(p.box()->text(), kId);
        QVERIFY(started.wait(20000) || started.count() > 0);
        QCOMPARE(m_service->settledCount(kFeeds), before + 1);
        QCOMPARE(m_service->settledCount(movieHead(kId)), heads + 1);  // the load took that answer
    }

    // Load pressed as the last key lands: one request in all, Load's own, and none after it.
    void loadAtOnceAsksOnce() {
        Panel p;
        MessageBoxCatcher boxes;
        const int before = m_service->settledCount(kFeeds);
        QTest::keyClicks(p.box(), kId);
        QTest::mouseClick(p.dlg.Item<QPushButton>(IDC_LOAD), Qt::LeftButton);
        QCOMPARE(boxes.take(), QStringList());
        QCOMPARE(p.recorded(), 1);
        QTest::qWait(3 * PreparedLoad::kQuietMs + 1000);  // past the typing's pause
        QCOMPARE(m_service->settledCount(kFeeds), before + 1);
    }

    // An answer older than the keep time is asked again by Load.
    void staleAnswerIsAskedAgain() {
        Panel p;
        MessageBoxCatcher boxes;
        QSignalSpy ended(&p.prepared(), &PreparedLoad::lookupEnded);
        const int before = m_service->settledCount(kFeeds);
        QTest::keyClicks(p.box(), kId);
        QVERIFY(ended.wait(30000));
        p.prepared().SetKeepMs(0);
        QTest::mouseClick(p.dlg.Item<QPushButton>(IDC_LOAD), Qt::LeftButton);
        QCOMPARE(boxes.take(), QStringList());
        QCOMPARE(p.recorded(), 1);
        QCOMPARE(m_service->settledCount(kFeeds), before + 2);
    }

    // Keys a twentieth of a second apart are one typing, however often they spell the ID on the
    // way; a pause of a few tenths of a second is the end of it: one lookup then.
    void lookupWaitsForAPauseInTheTyping() {
        Panel p;
        QSignalSpy starting(&p.prepared(), &PreparedLoad::lookupStarting);
        QSignalSpy ended(&p.prepared(), &PreparedLoad::lookupEnded);
        const QString feed = QStringLiteral("GET /feeds/api/videos/") + kId;
        const int before = m_service->settledCount(feed);
        QTest::keyClicks(p.box(), kId, Qt::NoModifier, 50);
        QTest::keyClick(p.box(), Qt::Key_Backspace, Qt::NoModifier, 50);
        QTest::keyClicks(p.box(), kId.right(1), Qt::NoModifier, 50);
        QCOMPARE(starting.count(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(starting.count(), 1, 2000);
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 30000);
        QCOMPARE(m_service->settledCount(feed), before + 1);
    }

    // The answer serves a Load for a minute, on the real clock: still at 50 s, asked again at 65 s.
    void answerIsGoodForAMinute() {
        Panel p;
        MessageBoxCatcher boxes;
        QSignalSpy ended(&p.prepared(), &PreparedLoad::lookupEnded);
        const int before = m_service->settledCount(kFeeds);
        QTest::keyClicks(p.box(), kId);
        QVERIFY(ended.wait(30000));
        QElapsedTimer age;  // starts a little after the answer's own
        age.start();
        QTest::qWait(int(50000 - age.elapsed()));
        QTest::mouseClick(p.dlg.Item<QPushButton>(IDC_LOAD), Qt::LeftButton);
        QCOMPARE(boxes.take(), QStringList());
        QCOMPARE(p.recorded(), 1);
        QCOMPARE(m_service->settledCount(kFeeds), before + 1);
        QTest::qWait(int(65000 - age.elapsed()));
        QTest::mouseClick(p.dlg.Item<QPushButton>(IDC_LOAD), Qt::LeftButton);
        QCOMPARE(boxes.take(), QStringList());
        QCOMPARE(p.recorded(), 1);
        QCOMPARE(m_service->settledCount(kFeeds), before + 2);
    }

    // A lookup under way (the slow service drips its entry) ends when the box changes.
    void editingTheBoxAbandonsTheLookup() {
        QTemporaryDir dir;
        QVERIFY(LocalService::writeTitle(dir.path(), kId, kTitle));
        LocalService slow(dir.path(), QStringLiteral("slow"));
        QVERIFY2(slow.isRunning(), qPrintable(slow.errorString()));
        slow.useAsOrigins();
        // Longer than any wait below: only the abandonment can end the request.
        const LookupOptions saved = GetLookupOptions();
        GetLookupOptions().timeoutMs = 600000;
        struct Restore {
            LookupOptions saved;
            ~Restore() { GetLookupOptions() = saved; }
        } restore{saved};
        Panel p;
        QSignalSpy ended(&p.prepared(), &PreparedLoad::lookupEnded);
        QTest::keyClicks(p.box(), kId);
        QTRY_VERIFY_WITH_TIMEOUT(connectedTo(slow.port()), 30000);
        QCOMPARE(ended.count(), 0);
        QTest::keyClick(p.box(), Qt::Key_Backspace);
        // The entry would take minutes to drip: ending now means it was dropped.
        QVERIFY(ended.wait(60000));
        QString text;
        QVERIFY(!p.prepared().Take(kId, &text));
        QTRY_VERIFY_WITH_TIMEOUT(!connectedTo(slow.port()), 30000);
    }

    // A failure found early shows nothing; Load asks again and shows its own box.
    void failureShowsOnlyAtLoad() {
        Panel p;
        MessageBoxCatcher boxes;
        QSignalSpy ended(&p.prepared(), &PreparedLoad::lookupEnded);
        const int before = m_service->settledCount(kFeeds);
        QTest::keyClicks(p.box(), QStringLiteral("NotInFeed01"));
        QVERIFY(ended.wait(30000));
        QCOMPARE(m_service->settledCount(kFeeds), before + 1);
        QCOMPARE(boxes.take(), QStringList());
        QTest::mouseClick(p.dlg.Item<QPushButton>(IDC_LOAD), Qt::LeftButton);
        QCOMPARE(boxes.take(), QStringList{kFetchMessage});
        QCOMPARE(p.recorded(), 0);
        QCOMPARE(m_service->settledCount(kFeeds), before + 2);
    }

    // PRELOOKUP=0: the ID stays here until Load, which asks as it always did.
    void switchTurnsItOff() {
        Panel p("[SYSTEM]\r\nPRELOOKUP=0\r\n");
        MessageBoxCatcher boxes;
        QSignalSpy ended(&p.prepared(), &PreparedLoad::lookupEnded);
        const int before = m_service->settledCount(kFeeds);
        QTest::keyClicks(p.box(), kId);
        QTest::qWait(3 * PreparedLoad::kQuietMs + 1000);  // what the absence of a lookup needs
        QCOMPARE(m_service->settledCount(kFeeds), before);
        QCOMPARE(ended.count(), 0);
        QTest::mouseClick(p.dlg.Item<QPushButton>(IDC_LOAD), Qt::LeftButton);
        QCOMPARE(boxes.take(), QStringList());
        QCOMPARE(p.recorded(), 1);
        QCOMPARE(m_service->settledCount(kFeeds), before + 1);
    }

    // A movie whose answer comes just after its title (here: released as Load begins) still
    // goes to the engine before the Load writes its files: by the time Load returns, libmpv
    // has it.
    void movieAnsweredJustAfterTheTitleGoesBeforeTheFiles() {
        HoldingRelay relay(m_service->port(), [](const QByteArray &request) { return request.startsWith("HEAD "); });
        qputenv("ZEMBRIN_PLAYER_ORIGIN", relay.origin().toUtf8());
        Panel p;
        MessageBoxCatcher boxes;
        MovieEngine &e = p.engine();
        QTRY_VERIFY_WITH_TIMEOUT(e.HasRenderer(), 15000);
        QSignalSpy ended(&p.prepared(), &PreparedLoad::lookupEnded);
        QTest::keyClicks(p.box(), kId);
        QVERIFY(ended.wait(30000));
        QTRY_COMPARE_WITH_TIMEOUT(relay.held(), 1, 30000);
        relay.release();
        p.dlg.OnLoad();
        QVERIFY(WaitForLibmpvRequests(e));
        QCOMPARE(e.PropertyText("playlist-count"), QStringLiteral("1"));
        QCOMPARE(boxes.take(), QStringList());
        QCOMPARE(p.recorded(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(e.HasVideo(), 20000);
        p.close();
    }

    // A Load that knows its title (a list's entry) looks nothing up, yet its movie, answered
    // just after the Load begins, goes to the engine before the Load writes its files too.
    void anEntryWithItsTitleGoesToTheEngineBeforeTheFiles() {
        HoldingRelay relay(m_service->port(), [](const QByteArray &request) { return request.startsWith("HEAD "); });
        qputenv("ZEMBRIN_PLAYER_ORIGIN", relay.origin().toUtf8());
        Panel p("[SYSTEM]\r\nPRELOOKUP=0\r\n");
        MessageBoxCatcher boxes;
        MovieEngine &e = p.engine();
        QTRY_VERIFY_WITH_TIMEOUT(e.HasRenderer(), 15000);
        QTimer poll;
        poll.setInterval(5);
        connect(&poll, &QTimer::timeout, &relay, [&] {
            if (relay.held() == 1) relay.release();
        });
        poll.start();
        const int feedsBefore = m_service->settledCount(kFeeds);
        p.dlg.LoadFound(kId, kTitle);
        QVERIFY(WaitForLibmpvRequests(e));
        QCOMPARE(e.PropertyText("playlist-count"), QStringLiteral("1"));
        QCOMPARE(boxes.take(), QStringList());
        QCOMPARE(p.recorded(), 1);
        QCOMPARE(m_service->settledCount(kFeeds), feedsBefore);
        QTRY_VERIFY_WITH_TIMEOUT(e.HasVideo(), 20000);
        p.close();
    }

    // Load's own lookup does not hold up the movie's question: it is asked beside the lookup,
    // so even a Load whose lookup fails has asked it (and nothing else of it shows).
    void loadAsksTheMovieBesideTheLookup() {
        Panel p("[SYSTEM]\r\nPRELOOKUP=0\r\n");
        MessageBoxCatcher boxes;
        const QString id = QStringLiteral("NotInFeed02");
        const int heads = m_service->countRequests(movieHead(id));
        p.box()->setText(id);
        QTest::mouseClick(p.dlg.Item<QPushButton>(IDC_LOAD), Qt::LeftButton);
        QCOMPARE(boxes.take(), QStringList{kFetchMessage});
        QCOMPARE(p.recorded(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(m_service->countRequests(movieHead(id)), heads + 1, 30000);
        QCOMPARE(p.engine().Phase(), LoadPhase::Idle);
    }
};

QTEST_MAIN(TestLookupAhead)
#include "test_lookupahead.moc"
