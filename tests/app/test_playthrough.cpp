// A queue played through in the main window: each entry's end plays the next (through the
// catalog service), ループ再生 going round the whole list, 次へ / 前へ by key and in the Player's
// menu, a video loaded by hand looping as ever; and through the bridge, with the media site
// holding every entry back, the next one's start time waited out while the one before plays.
#include <QApplication>
#include <QDateTime>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "app/ZembrinDlg.h"
#include "platform/AppContext.h"
#include "platform/Profile.h"
#include "player/MovieEngine.h"
#include "player/PlayerDlg.h"
#include "player/Shockwaveflash1.h"
#include "res/Resource.h"
#include "service/BridgeOnSite.h"
#include "support/Clip.h"
#include "support/LocalService.h"
#include "support/MessageBoxCatcher.h"
#include "support/PanelFixture.h"
#include "support/TestFiles.h"

namespace {
const QString kHidden = QStringLiteral("HiddenVid01"), kFirst = QStringLiteral("ThroughOne1"),
              kSecond = QStringLiteral("ThroughTwo2"), kThird = QStringLiteral("ThroughThr3"),
              kOther = QStringLiteral("ByHandClip1");

struct Main {
    QTemporaryDir own;
    QString dir;
    CZembrinDlg dlg;
    explicit Main(const QByteArray &queueFile = {}) : dir(own.path()) {
        GetAppContext().CurrentDir = dir;
        if (!queueFile.isEmpty()) writeFile(dir + QStringLiteral("/Queue.ini"), queueFile);
        dlg.Create();
    }
    ~Main() {
        if (dlg.IsCreated()) dlg.DestroyWindow();
    }
    CQueueDlg &queue() { return dlg.m_queueDlg; }
    MovieEngine &engine() { return PanelParts::engine(dlg.m_controlDlg); }
    CShockwaveflash1 *movie() { return PanelParts::movie(dlg.m_controlDlg); }
    void load(const QString &text) {
        dlg.m_controlDlg.Item<QLineEdit>(IDC_VIDEOID)->setText(text);
        QTest::mouseClick(dlg.m_controlDlg.Item<QPushButton>(IDC_LOAD), Qt::LeftButton);
    }
    // id's movie is the one the Player opened.
    bool opens(const QString &id, int ms = 20000) {
        return QTest::qWaitFor([&] { return engine().RequestedUrl() == MovieUrl(id) && engine().HasVideo(); }, ms);
    }
    // The IDs of History.ini on disk, newest first.
    QStringList historyFile() {
        QStringList ids;
        const QString file = dir + QStringLiteral("/History.ini");
        for (int i = 0;; ++i) {
            const QString id = GetPrivateProfileString(QStringLiteral("ITEM%1").arg(i), u"VIDEOID", QString(), 64, file);
            if (id.isEmpty()) return ids;
            ids << id;
        }
    }
};

// The Player's right-click menu as it opens now: each item's text and whether it can be chosen.
QMap<QString, bool> menuItems(CShockwaveflash1 *flash) {
    QMap<QString, bool> items;
    QTimer::singleShot(0, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu) return;
        for (QAction *a : menu->actions()) items.insert(a->text(), a->isEnabled());
        menu->close();
    });
    QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(10, 10), flash->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(flash, &e);
    return items;
}
}  // namespace

class TestPlayThrough : public QObject {
    Q_OBJECT

    QTemporaryDir m_catalog, m_media, m_tools;
    std::unique_ptr<LocalService> m_service;

private slots:
    void initTestCase() {
        for (const QString &id : {kFirst, kSecond, kThird, kOther})
            QVERIFY(MakeClip(m_catalog.filePath(id + QStringLiteral(".mp4")), 1));
        QVERIFY(LocalService::writeTitle(m_catalog.path(), kFirst, QStringLiteral("一曲目")));
        QVERIFY(LocalService::writeTitle(m_catalog.path(), kSecond, QStringLiteral("二曲目")));
        QVERIFY(LocalService::writeTitle(m_catalog.path(), kThird, QStringLiteral("三曲目")));
        QVERIFY(LocalService::writeTitle(m_catalog.path(), kOther, QStringLiteral("手で")));
        QVERIFY(writeFile(m_catalog.filePath("PLthrough.list"),
                          (kHidden + " private\n" + kFirst + "\n" + kSecond + "\n" + kThird + "\n").toUtf8()));
        QVERIFY(writeFile(m_catalog.filePath("PLone.list"), (kHidden + " private\n" + kFirst + "\n").toUtf8()));
        m_service = std::make_unique<LocalService>(m_catalog.path());
        QVERIFY2(m_service->isRunning(), qPrintable(m_service->errorString()));
    }
    void init() {
        if (m_service) m_service->useAsOrigins();
    }

    // The link's video plays, then at its end the next entry, then (ループ再生, the Player's
    // default) round to the first that can play, past the private one; each in History.ini, the
    // titles the list gave kept, none looked up but the link's own.
    void aListPlaysThroughAndRoundAgain() {
        Main m;
        MessageBoxCatcher boxes;
        const int feedBefore = m_service->settledCount(QStringLiteral("GET /feeds/"));
        m.load("https://www.youtube.com/watch?v=" + kSecond + "&list=PLthrough");
        QVERIFY(m.opens(kSecond));
        QTRY_VERIFY_WITH_TIMEOUT(m.engine().PlayThrough(), 15000);
        QTRY_COMPARE_WITH_TIMEOUT(m.engine().PropertyText("loop-file"), QStringLiteral("no"), 10000);
        QVERIFY(m.opens(kThird));
        QVERIFY(m.engine().State().loop);  // the viewer's ループ再生 stayed on all along
        QCOMPARE(m.queue().Queue().Current(), 3);
        QVERIFY(m.opens(kFirst));
        QCOMPARE(m.queue().Queue().Current(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(m.historyFile().mid(0, 3), (QStringList{kFirst, kThird, kSecond}), 10000);
        QCOMPARE(GetPrivateProfileString(u"ITEM0", u"TITLE", QString(), 64, m.dir + "/History.ini"), QStringLiteral("一曲目"));
        QCOMPARE(m_service->settledCount(QStringLiteral("GET /feeds/")), feedBefore + 1);
        QCOMPARE(boxes.take(), QStringList());
    }

    // Without ループ再生 the last entry stops at its end, as any video does; and a video loaded by
    // hand, not the queue's, loops as ever.
    void theLastStopsAndAVideoByHandLoops() {
        Main m;
        MessageBoxCatcher boxes;
        m.load("https://www.youtube.com/watch?v=" + kSecond + "&list=PLthrough");
        QVERIFY(m.opens(kSecond));
        m.engine().SetLooping(false);
        QTRY_VERIFY(!m.engine().State().loop);
        QVERIFY(m.opens(kThird));
        QTRY_COMPARE_WITH_TIMEOUT(m.engine().Phase(), LoadPhase::Ended, 15000);
        QVERIFY(!m.engine().PlayThrough());
        // What the end would start has had its turn.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(m.engine().RequestedUrl(), MovieUrl(kThird));
        QCOMPARE(m.engine().Phase(), LoadPhase::Ended);
        m.engine().SetLooping(true);
        m.load(kOther);
        QVERIFY(m.opens(kOther));
        QVERIFY(!m.engine().PlayThrough());
        QTRY_COMPARE_WITH_TIMEOUT(m.engine().PropertyText("loop-file"), QStringLiteral("inf"), 10000);
        // Round its end and on again: still the same video.
        QTRY_VERIFY_WITH_TIMEOUT(m.engine().State().timePos > 0.5, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(m.engine().State().timePos >= 0 && m.engine().State().timePos < 0.3, 15000);
        QCOMPARE(m.engine().RequestedUrl(), MovieUrl(kOther));
        QCOMPARE(m.engine().Phase(), LoadPhase::Open);
        QCOMPARE(boxes.take(), QStringList());
    }

    // A list with one entry that can play loops it, as any video: ループ再生 has nothing else to go to.
    void aListOfOneLoopsIt() {
        Main m;
        MessageBoxCatcher boxes;
        m.load(QStringLiteral("https://www.youtube.com/playlist?list=PLone"));
        QVERIFY(m.opens(kFirst));
        QTRY_VERIFY_WITH_TIMEOUT(!m.queue().Reading(), 15000);
        QCOMPARE(m.queue().Queue().Current(), 1);
        QVERIFY(!m.engine().PlayThrough());
        QTRY_COMPARE_WITH_TIMEOUT(m.engine().PropertyText("loop-file"), QStringLiteral("inf"), 10000);
        QVERIFY(!menuItems(m.movie()).value(QStringLiteral("次へ"), true));
        QCOMPARE(boxes.take(), QStringList());
    }

    // Shift+N / Shift+P on the Player go to the next and the one before; the menu's 次へ / 前へ are
    // greyed where there is none (the private entry is none).
    void nextAndPreviousByKeyAndMenu() {
        Main m;
        MessageBoxCatcher boxes;
        m.load("https://www.youtube.com/watch?v=" + kFirst + "&list=PLthrough");
        QVERIFY(m.opens(kFirst));
        // Paused, so no end plays on meanwhile; a movie opened after it stays paused.
        m.engine().SetPaused(true);
        QTRY_VERIFY(m.engine().State().paused);
        QTRY_COMPARE_WITH_TIMEOUT(m.queue().Queue().Current(), 1, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(!m.queue().Reading(), 15000);
        QMap<QString, bool> items = menuItems(m.movie());
        QCOMPARE(items.value(QStringLiteral("次へ"), false), true);
        QCOMPARE(items.value(QStringLiteral("前へ"), true), false);
        QTest::keyClick(m.movie(), Qt::Key_P, Qt::ShiftModifier);  // none before
        QTest::keyClick(m.movie(), Qt::Key_N, Qt::ShiftModifier);
        QVERIFY(m.opens(kSecond));
        QTest::keyClick(m.movie(), Qt::Key_N, Qt::ShiftModifier);
        QVERIFY(m.opens(kThird));
        items = menuItems(m.movie());
        QCOMPARE(items.value(QStringLiteral("前へ"), false), true);
        QCOMPARE(items.value(QStringLiteral("次へ"), false), true);  // round again: ループ再生
        QTest::keyClick(m.movie(), Qt::Key_P, Qt::ShiftModifier);
        QVERIFY(m.opens(kSecond));
        QCOMPARE(m.queue().Queue().Current(), 2);
        // N alone is no command.
        QTest::keyClick(m.movie(), Qt::Key_N);
        QCoreApplication::processEvents();
        QCOMPARE(m.engine().RequestedUrl(), MovieUrl(kSecond));
        QCOMPARE(boxes.take(), QStringList());
    }

    // An entry whose Load fails (an ID the catalog does not hold) between two that play: marked
    // 再生できません in the window, for this run only, and the one after it plays; round again
    // (ループ再生) it is passed over.
    void aFailedEntryIsPassedOver() {
        const QString gone = QStringLiteral("NotHeldVid1");
        Main m(("[QUEUE]\r\nLIST=PLfails\r\nCOUNT=3\r\nCURRENT=-1\r\n[ITEM0]\r\nID=" + kFirst + "\r\nTITLE=一曲目\r\n"
                "[ITEM1]\r\nID=" + gone + "\r\nTITLE=消えた\r\n[ITEM2]\r\nID=" + kSecond + "\r\nTITLE=二曲目\r\n").toUtf8());
        MessageBoxCatcher boxes;
        m.queue().Open();
        QVERIFY(m.queue().PlayAt(0));
        QVERIFY(m.opens(kFirst));
        QVERIFY(m.opens(kSecond));
        QCOMPARE(m.queue().Queue().Current(), 2);
        QVERIFY(!m.queue().Queue().Entries()[1].Playable());
        QCOMPARE(m.queue().m_listCtrl->topLevelItem(1)->text(1), QStringLiteral("（再生できません）消えた"));
        QVERIFY(m.opens(kFirst));
        QVERIFY(m.opens(kSecond));
        QCOMPARE(m_service->settledCount(QStringLiteral("GET /v/") + gone), 1);
        // Queue.ini keeps it playable for the next start.
        QCOMPARE(GetPrivateProfileString(u"ITEM1", u"REASON", QStringLiteral("?"), 64, m.dir + "/Queue.ini"), QString());
        QCOMPARE(boxes.take(), QStringList());
    }

    // Nothing in the queue plays: each entry fails once and the queue stops at the last one.
    void aQueueWhereNothingPlaysStops() {
        const QString gone1 = QStringLiteral("NotHeldVid2"), gone2 = QStringLiteral("NotHeldVid3");
        Main m(("[QUEUE]\r\nLIST=PLnone\r\nCOUNT=2\r\nCURRENT=-1\r\n[ITEM0]\r\nID=" + gone1 + "\r\nTITLE=一\r\n"
                "[ITEM1]\r\nID=" + gone2 + "\r\nTITLE=二\r\n").toUtf8());
        MessageBoxCatcher boxes;
        m.queue().Open();
        QVERIFY(m.engine().State().loop);
        QVERIFY(m.queue().PlayAt(0));
        QTRY_VERIFY_WITH_TIMEOUT(!m.queue().Queue().Entries()[0].Playable() && !m.queue().Queue().Entries()[1].Playable(), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(m.engine().Phase(), LoadPhase::Failed, 20000);
        QCOMPARE(m.engine().RequestedUrl(), MovieUrl(gone2));
        QCOMPARE(m.queue().Queue().Current(), 1);
        QCOMPARE(m.queue().m_listCtrl->topLevelItem(1)->text(1), QStringLiteral("（再生できません）二"));
        QVERIFY(!m.engine().PlayThrough());
        QCOMPARE(m_service->settledCount(QStringLiteral("GET /v/") + gone1), 1);
        QCOMPARE(boxes.take(), QStringList());
    }

    // Through the bridge, every entry held back by the media site: the next one is asked about
    // while the one before plays, so its start time has come before that one's end and its
    // picture follows with no countdown, nothing refused by the site.
    void theNextOnesWaitIsSpentAhead() {
        QVERIFY(siteMedia());
        BridgeOnSite s;
        s.start(m_media, m_tools, QStringLiteral("待つ動画"), 0, QStringLiteral("ok"), QStringLiteral("single"),
                QStringLiteral("wait=1,issues"));
        if (QTest::currentTestFailed()) return;
        const QString a = QStringLiteral("HeldBackNo1"), b = QStringLiteral("HeldBackNo2");
        Main m(("[QUEUE]\r\nLIST=PLheld\r\nCOUNT=2\r\nCURRENT=-1\r\n[ITEM0]\r\nID=" + a + "\r\nTITLE=一\r\nLENGTH=6\r\n"
                "[ITEM1]\r\nID=" + b + "\r\nTITLE=二\r\nLENGTH=6\r\n").toUtf8());
        MessageBoxCatcher boxes;
        MovieEngine &e = m.engine();
        QCOMPARE(m.queue().Queue().size(), 2);
        // What the Player shows from the first one's opening on, and when the first one ended.
        QStringList notices;
        qint64 firstEnded = 0;
        bool firstOpen = false;
        connect(&e, &MovieEngine::pictureChanged, this, [&] {
            if (firstOpen && !e.NoticeText().isEmpty()) notices << e.NoticeText();
        });
        connect(&e, &MovieEngine::phaseChanged, this, [&](LoadPhase phase) {
            if (phase == LoadPhase::Ended && e.RequestedUrl() == MovieUrl(a) && !firstEnded)
                firstEnded = QDateTime::currentMSecsSinceEpoch();
        });
        QVERIFY(m.queue().PlayAt(0));
        QVERIFY2(m.opens(a, 30000), qPrintable(s.siteLog()));
        firstOpen = true;
        QVERIFY2(m.opens(b, 30000), qPrintable(s.siteLog() + "\n" + s.bridgeLog()));
        QTRY_VERIFY_WITH_TIMEOUT(e.Phase() == LoadPhase::Open && e.State().timePos > 0.5, 20000);
        QVERIFY(firstEnded > 0);
        QVERIFY2(notices.isEmpty(), qPrintable(notices.join(QLatin1Char('\n'))));
        // The second one's address opened (the site's start time) before the first one's end.
        const QStringList issued = s.site->requests().filter(QStringLiteral("ISSUE ") + b + QLatin1Char(' '));
        QVERIFY2(issued.size() == 1, qPrintable(s.siteLog()));
        const qint64 opens = qint64(issued[0].split(QLatin1Char(' ')).value(3).toDouble() * 1000);
        QVERIFY2(opens > 0 && opens <= firstEnded, qPrintable(issued[0] + " ended " + QString::number(firstEnded)));
        QVERIFY2(s.site->refused() == 0, qPrintable(s.siteLog()));
        QCOMPARE(boxes.take(), QStringList());
    }

    // 次へ pressed before the next one's start time: its Load takes the question asked ahead
    // (one HEAD of it in all) and counts down what is left of its wait, then plays.
    void anEarlyNextWaitsWhatIsLeft() {
        QVERIFY(siteMedia());
        BridgeOnSite s;
        s.start(m_media, m_tools, QStringLiteral("待つ動画"), 0, QStringLiteral("ok"), QStringLiteral("single"),
                QStringLiteral("wait=3"));
        if (QTest::currentTestFailed()) return;
        const QString a = QStringLiteral("HeldBackNo3"), b = QStringLiteral("HeldBackNo4");
        Main m(("[QUEUE]\r\nLIST=PLheld\r\nCOUNT=2\r\nCURRENT=-1\r\n[ITEM0]\r\nID=" + a + "\r\nTITLE=一\r\n"
                "[ITEM1]\r\nID=" + b + "\r\nTITLE=二\r\n").toUtf8());
        MessageBoxCatcher boxes;
        MovieEngine &e = m.engine();
        QVERIFY(m.queue().PlayAt(0));
        QVERIFY2(m.opens(a, 30000), qPrintable(s.siteLog()));
        QTRY_COMPARE_WITH_TIMEOUT(m.dlg.m_controlDlg.NextPrepared(), b, 10000);
        bool counted = false;
        connect(&e, &MovieEngine::pictureChanged, this, [&] {
            counted = counted || (e.RequestedUrl() == MovieUrl(b) && e.NoticeText().startsWith(QStringLiteral("再生まであと")));
        });
        QTest::keyClick(m.movie(), Qt::Key_N, Qt::ShiftModifier);
        QVERIFY2(m.opens(b, 30000), qPrintable(s.bridgeLog()));
        QVERIFY(counted);
        QCOMPARE(s.bridge->countRequests(QStringLiteral("HEAD /v/") + b), 1);
        QVERIFY2(s.site->refused() == 0, qPrintable(s.siteLog()));
        QCOMPARE(boxes.take(), QStringList());
    }

private:
    // The one clip the media site serves for every entry.
    bool siteMedia() {
        for (const char *tool : {"ffmpeg", "python3"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) return false;
        const QString clip = m_media.filePath(QStringLiteral("both.mp4"));
        // Long enough for the next one's resolve and wait on a busy machine.
        return QFile::exists(clip) || MakeClip(clip, 6);
    }
};

QTEST_MAIN(TestPlayThrough)
#include "test_playthrough.moc"
