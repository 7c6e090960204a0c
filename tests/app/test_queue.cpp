// The queue window as the main window owns it: a list link's Load, the list read from the local
// service's catalog, its entries played as Loads, the window by keys, and Queue.ini.
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>
#include <QTreeWidget>

#include <functional>

#include "app/ZembrinDlg.h"
#include "platform/AppContext.h"
#include "platform/LongCommand.h"
#include "platform/Profile.h"
#include "player/MovieEngine.h"
#include "player/PlayerDlg.h"
#include "res/Resource.h"
#include "support/Clip.h"
#include "support/HoldingRelay.h"
#include "support/LocalService.h"
#include "support/MainFixture.h"
#include "support/MessageBoxCatcher.h"
#include "support/PanelFixture.h"
#include "support/TestFiles.h"

namespace {
const QString kHidden = QStringLiteral("HiddenVid01"), kFirst = QStringLiteral("QueueFirst1"),
              kSecond = QStringLiteral("QueueSecnd2"), kThird = QStringLiteral("QueueThird3"),
              kBroken = QStringLiteral("QueueBroke4");

// Calls back when the window it watches is shown.
class ShowWatch : public QObject {
public:
    explicit ShowWatch(std::function<void()> shown) : m_shown(std::move(shown)) {}
    bool eventFilter(QObject *, QEvent *e) override {
        if (e->type() == QEvent::Show) m_shown();
        return false;
    }

private:
    std::function<void()> m_shown;
};

struct Main : MainWindow {
    using MainWindow::MainWindow;
    CQueueDlg &queue() { return dlg.m_queueDlg; }
    QTreeWidget *rows() { return queue().m_listCtrl; }
    QStringList column(int c) {
        QStringList t;
        for (int i = 0; i < rows()->topLevelItemCount(); ++i) t << rows()->topLevelItem(i)->text(c);
        return t;
    }
    bool read() { return QTest::qWaitFor([this] { return !queue().Reading(); }, 15000); }
    QStringList history() {
        QStringList ids;
        for (int i = 0; i < dlg.m_controlDlg.History().size(); ++i) ids << dlg.m_controlDlg.History().at(i).VideoID;
        return ids;
    }
    QString queueFile() const { return file(QStringLiteral("Queue.ini")); }
};
}  // namespace

class TestQueue : public QObject {
    Q_OBJECT

    QTemporaryDir m_catalog;
    std::unique_ptr<LocalService> m_service;

private slots:
    void initTestCase() {
        QVERIFY(MakeClip(m_catalog.filePath(kFirst + QStringLiteral(".mp4")), 1));
        QVERIFY(QFile::copy(m_catalog.filePath(kFirst + ".mp4"), m_catalog.filePath(kSecond + ".mp4")));
        QVERIFY(QFile::copy(m_catalog.filePath(kFirst + ".mp4"), m_catalog.filePath(kThird + ".mp4")));
        QVERIFY(LocalService::writeTitle(m_catalog.path(), kFirst, QStringLiteral("一曲目")));
        QVERIFY(LocalService::writeTitle(m_catalog.path(), kSecond, QStringLiteral("二曲目 & 次")));
        QVERIFY(LocalService::writeTitle(m_catalog.path(), kThird, QStringLiteral("三曲目")));
        QVERIFY(writeFile(m_catalog.filePath(kFirst + ".length"), "1\n"));
        QVERIFY(writeFile(m_catalog.filePath("PLqueue.list"),
                          (kHidden + " private\n" + kFirst + "\nnot-an-id\n" + kSecond + "\n" + kThird + "\n").toUtf8()));
        QVERIFY(writeFile(m_catalog.filePath("PLnothing.list"), "# none\n"));
        QVERIFY(writeFile(m_catalog.filePath("PLplayable.list"), (kFirst + "\n" + kSecond + "\n").toUtf8()));
        QVERIFY(writeFile(m_catalog.filePath(kBroken + ".mp4"), "not a movie"));
        QVERIFY(LocalService::writeTitle(m_catalog.path(), kBroken, QStringLiteral("壊れた")));
        QVERIFY(writeFile(m_catalog.filePath("PLbroken.list"), (kBroken + "\n" + kSecond + "\n").toUtf8()));
        m_service = std::make_unique<LocalService>(m_catalog.path());
        QVERIFY2(m_service->isRunning(), qPrintable(m_service->errorString()));
        m_service->useAsOrigins();
    }

    void theMenuItemOpensTheWindowOwnedByTheMainWindow() {
        Main m;
        QAction *item = m.menuItem(IDM_QUEUE);
        QVERIFY(item);
        QCOMPARE(item->text(), QStringLiteral("再生リスト(&L)…"));
        QVERIFY(!m.queue().isVisible());
        item->trigger();
        QVERIFY(m.queue().isVisible());
        QCOMPARE(m.queue().windowTitle(), QStringLiteral("再生リスト"));
        QCOMPARE(m.queue().parentWidget(), &m.dlg);
        QCOMPARE(m.rows()->accessibleName(), QStringLiteral("再生リストの動画"));
        for (const auto &[id, name] : {std::pair{IDC_QUEUEPLAY, "再生"}, {IDC_QUEUEDELETE, "削除"}, {IDC_QUEUEUP, "上へ"},
                                       {IDC_QUEUEDOWN, "下へ"}, {IDC_QUEUECLEAR, "クリア"}})
            QCOMPARE(m.queue().Item<QPushButton>(id)->text(), QString::fromUtf8(name));
        QTRY_COMPARE(QApplication::focusWidget(), m.rows());
    }

    // A link with its video plays that video as a Load does (its title looked up) while the
    // list fills the window behind it, the video marked; a playlist page plays the first entry
    // that can play, with the title the list gave.
    void aListLoadPlaysAndFillsTheQueue_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("plays");
        QTest::addColumn<int>("lookups");
        QTest::newRow("watch link with list and index")
            << "http://www.youtube.com/watch?v=" + kSecond + "&list=PLqueue&index=3" << kSecond << 1;
        QTest::newRow("playlist page") << QStringLiteral("https://www.youtube.com/playlist?list=PLqueue") << kFirst << 0;
    }
    void aListLoadPlaysAndFillsTheQueue() {
        QFETCH(QString, typed);
        QFETCH(QString, plays);
        QFETCH(int, lookups);
        Main m;
        MessageBoxCatcher boxes;
        const int feedBefore = m_service->settledCount(QStringLiteral("GET /feeds/"));
        m.load(typed);
        QVERIFY(m.read());
        QVERIFY(m.queue().isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(m.engine().RequestedUrl(), MovieUrl(plays), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(m.engine().Phase() == LoadPhase::Open || m.engine().Phase() == LoadPhase::Ended, 15000);
        QCOMPARE(boxes.take(), QStringList());
        QCOMPARE(m.column(1), (QStringList{QStringLiteral("（非公開）") + kHidden, QStringLiteral("一曲目"),
                                           QStringLiteral("二曲目 & 次"), QStringLiteral("三曲目")}));
        QCOMPARE(m.column(2), (QStringList{"", "0:01", "", ""}));
        const int at = plays == kFirst ? 1 : 2;
        QCOMPARE(m.queue().Queue().Current(), at);
        QCOMPARE(m.column(0).at(at), QStringLiteral("▶ %1").arg(at + 1));
        QVERIFY(m.rows()->topLevelItem(0)->data(0, Qt::AccessibleTextRole).toString().contains(QStringLiteral("非公開")));
        QVERIFY(m.rows()->topLevelItem(at)->data(0, Qt::AccessibleTextRole).toString().endsWith(QStringLiteral("再生中")));
        QCOMPARE(m.history(), QStringList{plays});
        QCOMPARE(m_service->settledCount(QStringLiteral("GET /feeds/")), feedBefore + lookups);
        QCOMPARE(GetPrivateProfileString(u"SYSTEM", u"VIDEOID", QString(), 260, m.dir + "/Zembrin.ini"), plays);
        // Kept as it is, and read back at the next start.
        QCOMPARE(GetPrivateProfileInt(u"QUEUE", u"COUNT", 0, m.queueFile()), 4);
        QCOMPARE(GetPrivateProfileString(u"QUEUE", u"LIST", QString(), 260, m.queueFile()), QStringLiteral("PLqueue"));
        const QString folder = m.dir;
        m.own.setAutoRemove(false);
        m.dlg.DestroyWindow();
        {
            Main again(folder);
            QCOMPARE(again.queue().Queue().size(), 4);
            QCOMPARE(again.queue().Queue().Current(), at);
            QCOMPARE(again.column(1).at(3), QStringLiteral("三曲目"));
        }
        QDir(folder).removeRecursively();
    }

    // The first entry's Load begins before Queue.ini is written again: the file's writing is
    // not in the way of the movie. When the engine takes the entry, the file still holds the
    // page before (the private entry, asked alone, which cannot play); once the Load is on its
    // way, the page that brought the entry as well.
    void theEntryGoesToTheEngineBeforeTheFileIsWritten() {
        Main m;
        int countAtHandOver = -2;
        connect(&m.engine(), &MovieCore::phaseChanged, this, [&m, &countAtHandOver] {
            if (countAtHandOver == -2 && m.engine().RequestedUrl() == MovieUrl(kFirst))
                countAtHandOver = GetPrivateProfileInt(u"QUEUE", u"COUNT", -1, m.queueFile());
        });
        m.load(QStringLiteral("https://www.youtube.com/playlist?list=PLqueue"));
        QVERIFY(m.read());
        QTRY_COMPARE_WITH_TIMEOUT(m.engine().RequestedUrl(), MovieUrl(kFirst), 15000);
        QCOMPARE(countAtHandOver, 1);
        QCOMPARE(GetPrivateProfileInt(u"QUEUE", u"COUNT", 0, m.queueFile()), 4);
        QCOMPARE(GetPrivateProfileInt(u"QUEUE", u"CURRENT", -1, m.queueFile()), 1);
    }

    // A list whose first entry plays shows its window once that entry's picture is up, not
    // before it (not at its Load, nor when the next page comes), unless the wait for the
    // picture outlasts kShowWithinMs.
    void theWindowWaitsForTheFirstPicture() {
        Main m;
        // A video played first: the engine's own first start is not what this times.
        m.load(kThird);
        QTRY_VERIFY_WITH_TIMEOUT(m.engine().HasVideo(), 15000);
        QVERIFY(!m.queue().isVisible());
        QElapsedTimer clock;
        qint64 shownMs = -1, pictureMs = -1, shownNs = -1, pictureNs = -1;
        bool started = false;
        ShowWatch watch([&] {
            if (shownNs < 0) shownNs = clock.nsecsElapsed(), shownMs = clock.elapsed();
        });
        m.queue().installEventFilter(&watch);
        int pagesAtOpen = -1;
        const QString pages = QStringLiteral("GET /list/PLplayable");
        const int pagesBefore = m_service->settledCount(pages);  // settled before, counted as they come after
        connect(&m.engine(), &MovieEngine::movieStarted, this, [&] {
            started = m.engine().RequestedUrl() == MovieUrl(kFirst);
            if (started) pagesAtOpen = m_service->countRequests(pages) - pagesBefore;
        });
        connect(&m.engine(), &MovieEngine::playbackRestarted, this, [&] {
            if (started && pictureNs < 0) pictureNs = clock.nsecsElapsed(), pictureMs = clock.elapsed();
        });
        clock.start();
        m.load(QStringLiteral("https://www.youtube.com/playlist?list=PLplayable"));
        QTRY_VERIFY_WITH_TIMEOUT(pictureMs >= 0 && shownMs >= 0, 15000);
        qInfo("picture after %lld ms, window after %lld ms, %d pages answered at the open", pictureMs, shownMs, pagesAtOpen);
        // The window is shown within the picture's signal, just before this test hears of it.
        QVERIFY(shownNs >= pictureNs - 1000000 || shownMs >= CQueueDlg::kShowWithinMs);
        // Shown with the picture, not only when the wait is over.
        QVERIFY(shownMs < CQueueDlg::kShowWithinMs || pictureMs >= CQueueDlg::kShowWithinMs);
        // The page after the first entry's is asked for once the picture is up, not before.
        QVERIFY(pagesAtOpen <= 1 || pictureMs >= CQueueDlg::kShowWithinMs);
        QVERIFY(m.read());
        QCOMPARE(m_service->settledCount(pages) - pagesBefore, 2);
        QCOMPARE(m.queue().Queue().size(), 2);
        QCOMPARE(m.queue().Queue().Current(), 0);
        QCOMPARE(m.history(), (QStringList{kFirst, kThird}));
    }

    // A first page slower than kShowWithinMs, and a first entry that never shows a picture:
    // the rest of the list is read all the same.
    void aFirstEntryWithoutAPictureDoesNotHoldUpTheList() {
        HoldingRelay relay(m_service->port(), [](const QByteArray &request) {
            return request.startsWith("GET /list/PLbroken?zembrin-start=1&");
        });
        const QByteArray origin = relay.origin().toUtf8();
        qputenv("ZEMBRIN_FEED_ORIGIN", origin);
        qputenv("ZEMBRIN_PLAYER_ORIGIN", origin);
        Main m;
        QTimer::singleShot(CQueueDlg::kShowWithinMs + 200, &relay, [&relay] { relay.release(); });
        m.load(QStringLiteral("https://www.youtube.com/playlist?list=PLbroken"));
        QTRY_COMPARE_WITH_TIMEOUT(m.engine().RequestedUrl(), MovieUrl(kBroken), 15000);
        QTRY_COMPARE_WITH_TIMEOUT(m.queue().Queue().size(), 2, 10000);
        QVERIFY(m.read());
        m_service->useAsOrigins();
    }

    // An entry chosen while another Load waits for its lookup is not played, and the entry
    // marked as playing stays as it was.
    void anEntryChosenWhileALoadWaitsIsNotPlayed() {
        LocalService slow(m_catalog.path(), QStringLiteral("slow"));
        QVERIFY2(slow.isRunning(), qPrintable(slow.errorString()));
        slow.useAsOrigins();
        Main m;
        QVERIFY(m.queue().Enqueue(kFirst, QStringLiteral("一曲目"), 1));
        QVERIFY(m.queue().Enqueue(kSecond, QStringLiteral("二曲目"), 1));
        bool tried = false, played = true;
        int current = -2;
        QTimer poll;
        poll.setInterval(20);
        connect(&poll, &QTimer::timeout, this, [&] {
            if (tried || !LongCommand::Running()) return;
            tried = true;
            played = m.queue().PlayAt(1);
            current = m.queue().Queue().Current();
            LongCommand::Abandon();  // the lookup drips for half a minute: ended here
        });
        poll.start();
        m.load(kThird);
        QTRY_VERIFY_WITH_TIMEOUT(tried && !LongCommand::Running(), 15000);
        m_service->useAsOrigins();
        QVERIFY(!played);
        QCOMPARE(current, -1);
        QVERIFY(m.engine().RequestedUrl() != MovieUrl(kSecond));
        QVERIFY(!m.column(0).join(' ').contains(QStringLiteral("▶")));
    }

    // Keys only: the list, Ctrl+Down / Ctrl+Up move, Delete removes, Enter plays, Tab to クリア.
    void theWindowByKeys() {
        Main m;
        m.load(QStringLiteral("https://www.youtube.com/playlist?list=PLqueue"));
        QVERIFY(m.read());
        QTRY_COMPARE_WITH_TIMEOUT(m.engine().RequestedUrl(), MovieUrl(kFirst), 15000);
        m.queue().Open();
        QVERIFY(QTest::qWaitForWindowActive(&m.queue()));
        QTRY_COMPARE(QApplication::focusWidget(), m.rows());
        m.rows()->setCurrentItem(m.rows()->topLevelItem(0));
        QTest::keyClick(m.rows(), Qt::Key_Delete);  // the private one
        QCOMPARE(m.queue().Queue().size(), 3);
        QCOMPARE(GetPrivateProfileInt(u"QUEUE", u"COUNT", 0, m.queueFile()), 3);
        QTest::keyClick(m.rows(), Qt::Key_Down);
        QTest::keyClick(m.rows(), Qt::Key_Down, Qt::ControlModifier);
        QCOMPARE(m.column(1), (QStringList{QStringLiteral("一曲目"), QStringLiteral("三曲目"), QStringLiteral("二曲目 & 次")}));
        QTest::keyClick(m.rows(), Qt::Key_Up, Qt::ControlModifier);
        QTest::keyClick(m.rows(), Qt::Key_Up, Qt::ControlModifier);
        QCOMPARE(m.column(1), (QStringList{QStringLiteral("二曲目 & 次"), QStringLiteral("一曲目"), QStringLiteral("三曲目")}));
        QCOMPARE(m.queue().Queue().Current(), 1);
        QCOMPARE(GetPrivateProfileString(u"ITEM0", u"ID", QString(), 260, m.queueFile()), kSecond);
        QTest::keyClick(m.rows(), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(m.engine().RequestedUrl(), MovieUrl(kSecond), 15000);
        QCOMPARE(m.queue().Queue().Current(), 0);
        QCOMPARE(m.history(), (QStringList{kSecond, kFirst}));
        QCOMPARE(m.dlg.m_controlDlg.History().at(0).Title, QStringLiteral("二曲目 &amp; 次"));
        // Tab through the buttons to クリア, and Space.
        QWidget *clear = m.queue().GetDlgItem(IDC_QUEUECLEAR);
        for (int i = 0; i < 8 && QApplication::focusWidget() != clear; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), clear);
        QTest::keyClick(clear, Qt::Key_Space);
        QCOMPARE(m.queue().Queue().size(), 0);
        QCOMPARE(m.rows()->topLevelItemCount(), 0);
        QCOMPARE(GetPrivateProfileInt(u"QUEUE", u"COUNT", -1, m.queueFile()), 0);
    }

    // A page that fails is asked again, at most once a second and five times in a row; then
    // the window says why.
    void aFailingPageIsAskedAgainFiveTimes() {
        QTcpServer refusing;
        QVERIFY(refusing.listen(QHostAddress::LocalHost));
        QList<qint64> asked;
        QElapsedTimer clock;
        clock.start();
        connect(&refusing, &QTcpServer::newConnection, &refusing, [&] {
            while (QTcpSocket *s = refusing.nextPendingConnection()) {
                asked << clock.elapsed();
                s->abort();
                s->deleteLater();
            }
        });
        const QByteArray origin = qgetenv("ZEMBRIN_FEED_ORIGIN");
        qputenv("ZEMBRIN_FEED_ORIGIN", QByteArray("http://127.0.0.1:") + QByteArray::number(refusing.serverPort()));
        Main m;
        m.load(QStringLiteral("https://www.youtube.com/playlist?list=PLqueue"));
        QVERIFY(m.read());
        qputenv("ZEMBRIN_FEED_ORIGIN", origin);
        QCOMPARE(asked.size(), 5);
        for (int i = 1; i < asked.size(); ++i) QVERIFY2(asked[i] - asked[i - 1] >= 900, qPrintable(QString::number(asked[i] - asked[i - 1])));
        QCOMPARE(m.queue().StatusText(), QStringLiteral("再生リストのサービスに接続できません。"));
        QCOMPARE(m.engine().RequestedUrl(), QString());
    }

    // What the window says when a list gives nothing to play; nothing is loaded.
    void aListWithoutEntriesSaysSo_data() {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("status");
        QTest::newRow("empty") << "PLnothing" << QStringLiteral("この再生リストには再生できる動画がありません。");
        QTest::newRow("unknown") << "PLunknown" << QStringLiteral("再生リストが見つかりません。");
    }
    void aListWithoutEntriesSaysSo() {
        QFETCH(QString, list);
        QFETCH(QString, status);
        Main m;
        MessageBoxCatcher boxes;
        m.load("https://www.youtube.com/playlist?list=" + list);
        QVERIFY(m.read());
        QVERIFY(m.queue().isVisible());  // at once: no picture to wait for
        QCOMPARE(m.queue().StatusText(), status);
        QCOMPARE(m.queue().Item<QLabel>(IDC_QUEUESTATUS)->accessibleName(), status);
        QCOMPARE(m.engine().RequestedUrl(), QString());
        QCOMPARE(m.history(), QStringList());
        QCOMPARE(boxes.take(), QStringList());
    }
};

QTEST_MAIN(TestQueue)
#include "test_queue.moc"
