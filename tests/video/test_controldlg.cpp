// The Load flow through the control panel, against the local video service and real libmpv.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include "support/PanelFixture.h"

#include "platform/AppContext.h"
#include "platform/LongCommand.h"
#include "platform/Profile.h"
#include "player/PlayerDlg.h"
#include "player/Shockwaveflash1.h"
#include "res/ProgramTexts.h"
#include "res/Resource.h"
#include "res/Templates.h"
#include "support/Clip.h"
#include "support/LocalService.h"
#include "support/MessageBoxCatcher.h"
#include "support/XWindows.h"
#include "support/TestFiles.h"
#include "video/ControlDlg.h"

namespace {
// Eleven characters, the length of an ID that passes the format check. The "ten characters" row
// below is this one without its last letter, and it is refused.
const QString kId = QStringLiteral("AbCdEfGhIjK");
// The ampersand makes the two forms of a title differ: History.ini is expected to hold "&amp;" as
// the feed wrote it, the row in the history list a plain "&".
const QString kTitle = QStringLiteral("試験動画 & テスト");
// Both messages are compared whole with the text of the box that opens, so they have to change
// together with the program's own strings.
const QString kFormatMessage = QStringLiteral("VideoID / URLの形式に誤りがあります。");
const QString kFetchMessage = QStringLiteral("Vidoeデータが取得できません。");
}  // namespace

// Runs a Load from the text in the box through the lookup at the feed to the movie's URL, and
// checks the box, the current ID, the history and the two ini files along the way. The tests share
// one local service, started first and made the program's origins, while each builds its own
// Panel. Because the service lives as long as the suite, requests are judged by the difference of
// two counts. A Load returns only after its lookup and its message boxes, so what has to happen in
// the middle of one is done from a polling timer.
class TestControlDlg : public QObject {
    Q_OBJECT

    QTemporaryDir m_catalog;
    // Declared after the folder it serves, so it is destroyed before that folder is removed.
    std::unique_ptr<LocalService> m_service;

private slots:
    // Fills the catalog before the service starts on it, then points the program at the service.
    // Later tests build their panels and expected URLs on these origins, so one that switches them
    // has to switch back.
    void initTestCase() {
        QVERIFY(MakeClip(m_catalog.filePath(kId + QStringLiteral(".mp4")), 2));
        QVERIFY(LocalService::writeTitle(m_catalog.path(), kId, kTitle));
        // A feed entry without a title element.
        QVERIFY(LocalService::writeFeed(m_catalog.path(), QStringLiteral("NoTitle0001"),
                                        "<entry><id>x</id></entry>"));
        m_service = std::make_unique<LocalService>(m_catalog.path());
        QVERIFY2(m_service->isRunning(), qPrintable(m_service->errorString()));
        m_service->useAsOrigins();
    }

    // The first three rows fail the format check. The "other scheme" row carries a complete ID
    // after "watch?v=", so it is the ftp scheme that gets it refused. The last row is well formed
    // and fails only at the feed, hence its other message.
    void badInputChangesNothing_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty box") << QString() << kFormatMessage;
        QTest::newRow("ten characters") << QStringLiteral("AbCdEfGhIj") << kFormatMessage;
        QTest::newRow("other scheme") << QStringLiteral("ftp://h/watch?v=AbCdEfGhIjK") << kFormatMessage;
        QTest::newRow("unknown to the feed") << QStringLiteral("ZZZZZZZZZZZ") << kFetchMessage;
    }
    // Starts from a stored ID, so that "nothing changed" can be told from "was empty". The input
    // has to stay in the box for the user to correct.
    void badInputChangesNothing() {
        QFETCH(QString, input);
        QFETCH(QString, message);
        Panel p("[SYSTEM]\r\nVIDEOID=StoredId001\r\n");
        MessageBoxCatcher boxes;
        const int feedBefore = m_service->settledCount(QStringLiteral("GET /feeds/"));
        p.load(input);
        QCOMPARE(boxes.take(), QStringList{message});
        QCOMPARE(boxes.titles(), QStringList{QStringLiteral("Zembrin")});
        QCOMPARE(p.box()->text(), input);
        QCOMPARE(p.currentId(), QStringLiteral("StoredId001"));
        QCOMPARE(p.history().m_items.size(), 0);
        QCOMPARE(p.engine().RequestedUrl(), QString());
        // A malformed input must be refused without asking the service: the difference is 0 for
        // the three format rows and 1 for the unknown ID.
        QCOMPARE(m_service->settledCount(QStringLiteral("GET /feeds/")) - feedBefore,
                 message == kFetchMessage ? 1 : 0);
    }

    void loadFromUrlPlaysRecordsAndShowsTheBareId() {
        Panel p;
        MessageBoxCatcher boxes;
        QSignalSpy started(p.movie(), &CShockwaveflash1::movieStarted);
        p.load(QStringLiteral("see http://host/watch?v=") + kId + QStringLiteral("&feature=related"));
        QCOMPARE(boxes.take(), QStringList());
        QCOMPARE(p.box()->text(), kId);
        QCOMPARE(p.currentId(), kId);
        QCOMPARE(p.engine().RequestedUrl(), MovieUrl(kId));
        // The spy's wait notices only a signal that comes after it has begun; the count covers one
        // that was emitted while the Load was still running.
        QVERIFY(started.wait(10000) || started.count() > 0);
        QTRY_VERIFY_WITH_TIMEOUT(m_service->countRequests(QStringLiteral("GET /v/") + kId +
                                                               QStringLiteral("?version=3&rel=0&autoplay=1&loop=1")) > 0,
                                 10000);
        QCOMPARE(p.history().m_items.size(), 1);
        // Both files hold the Load at once, not only at the end.
        QCOMPARE(GetPrivateProfileString(QStringLiteral("SYSTEM"), QStringLiteral("VIDEOID"), QString(), 260,
                                         p.dir.filePath(QStringLiteral("Zembrin.ini"))),
                 kId);
        QCOMPARE(GetPrivateProfileString(QStringLiteral("ITEM0"), QStringLiteral("TITLE"), QString(), 260,
                                         p.dir.filePath(QStringLiteral("History.ini"))),
                 QStringLiteral("試験動画 &amp; テスト"));
        QCOMPARE(p.rows()->topLevelItem(0)->text(0), kId);
        // The row shows the title decoded; the file keeps it as the feed wrote it (below).
        QCOMPARE(p.rows()->topLevelItem(0)->text(1), kTitle);
    }

    // The history lists the newest first: after the two Loads it is NoTitle0001, then kId. Loading
    // kId again costs another lookup and plays it, but neither adds a third entry nor moves the
    // old one to the front, so index 0 stays NoTitle0001.
    void secondLoadOfTheSameIdPlaysAgainButKeepsTheHistory() {
        Panel p;
        p.load(kId);
        p.load(QStringLiteral("NoTitle0001"));  // a title-less entry is played and recorded
        QCOMPARE(p.history().m_items.size(), 2);
        QCOMPARE(p.history().m_items.at(0).Title, QString());
        const int feedBefore = m_service->settledCount(QStringLiteral("GET /feeds/"));
        p.load(kId);
        QCOMPARE(m_service->settledCount(QStringLiteral("GET /feeds/")) - feedBefore, 1);
        QCOMPARE(p.engine().RequestedUrl(), MovieUrl(kId));
        QCOMPARE(p.history().m_items.size(), 2);
        QCOMPARE(p.history().m_items.at(0).VideoID, QStringLiteral("NoTitle0001"));
    }

    // Return is sent straight to the box. The short wait lets events run, so a Load that was
    // merely queued by the key would still show up in the counts.
    void enterInTheBoxDoesNotLoad() {
        Panel p;
        const int feedBefore = m_service->settledCount(QStringLiteral("GET /feeds/"));
        p.box()->setText(kId);
        p.box()->setFocus();
        QTest::keyClick(p.box(), Qt::Key_Return);
        QTest::qWait(100);
        QCOMPARE(m_service->settledCount(QStringLiteral("GET /feeds/")), feedBefore);
        QCOMPARE(p.history().m_items.size(), 0);
    }

    // The last row guards against a button that keeps acting as the default after losing the
    // focus: Load had it just before, yet Return in the box must do nothing.
    void enterPressesTheFocusedButton_data() {
        QTest::addColumn<int>("focus");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("loads");
        QTest::addColumn<bool>("showsHistory");
        QTest::newRow("Load") << IDC_LOAD << int(Qt::Key_Return) << true << false;
        QTest::newRow("Load, keypad Enter") << IDC_LOAD << int(Qt::Key_Enter) << true << false;
        QTest::newRow("再生履歴") << IDC_HISTORY << int(Qt::Key_Return) << false << true;
        QTest::newRow("the box, after Load had the focus") << IDC_VIDEOID << int(Qt::Key_Return) << false << false;
    }
    void enterPressesTheFocusedButton() {
        QFETCH(int, focus);
        QFETCH(int, key);
        QFETCH(bool, loads);
        QFETCH(bool, showsHistory);
        Panel p;
        p.host.activateWindow();
        // QApplication::focusWidget() is null while no window of the program is active, so the
        // focus check below depends on this wait.
        QVERIFY(QTest::qWaitForWindowActive(&p.host));
        p.box()->setText(kId);
        // Load gets the focus first in every row; the target then takes it over. Only the row for
        // the box needs this detour.
        p.dlg.Item<QPushButton>(IDC_LOAD)->setFocus(Qt::TabFocusReason);
        QWidget *target = p.dlg.GetDlgItem(focus);
        target->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), target);
        const int feedBefore = m_service->settledCount(QStringLiteral("GET /feeds/"));
        // A real keypad Enter arrives with the keypad modifier, so the simulated one carries it
        // too.
        QTest::keyClick(target, Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        // There is no wait before these checks: the whole Load, lookup included, has to be over
        // when the key click returns.
        QCOMPARE(m_service->settledCount(QStringLiteral("GET /feeds/")) - feedBefore, loads ? 1 : 0);
        QCOMPARE(p.history().m_items.size(), loads ? 1 : 0);
        QCOMPARE(p.currentId(), loads ? kId : QString());
        QCOMPARE(p.history().isVisible(), showsHistory);
    }

    void aFailedSaveIsToldOnce() {
        // A program folder that is gone: neither file can be written, even by root.
        QTemporaryDir parent;
        // The folder named here is never created inside the temporary one, so opening a file in it
        // fails whatever the user's rights are.
        Panel p(QByteArray(), parent.filePath(QStringLiteral("gone")));
        MessageBoxCatcher boxes;
        p.load(kId);
        // The order is part of the check: the failed save of the history is told before that of
        // the ID.
        QCOMPARE(boxes.take(), (QStringList{QStringLiteral("History.iniを保存できません。"),
                                            QStringLiteral("Zembrin.iniを保存できません。")}));
        QCOMPARE(boxes.titles(), (QStringList{QStringLiteral("Zembrin"), QStringLiteral("Zembrin")}));
        // The run goes on: the Load played and is listed.
        QCOMPARE(p.engine().RequestedUrl(), MovieUrl(kId));
        QCOMPARE(p.history().m_items.size(), 1);
        // Later failures of the same files say nothing more, neither during the run nor at its end.
        p.load(QStringLiteral("NoTitle0001"));
        // NoTitle0001 was loaded last and is row 0, so row 1 is kId. Playing it changes the
        // current ID, which gives the program another reason to save.
        p.history().m_listCtrl->setCurrentItem(p.rows()->topLevelItem(1));
        QTest::mouseClick(p.history().Item<QPushButton>(IDC_PLAY), Qt::LeftButton);
        QCOMPARE(p.currentId(), kId);
        // Done by hand while the catcher still exists. The catcher is declared after the panel and
        // so is destroyed first; a box opened by the panel's own teardown would come too late for
        // it.
        p.dlg.DestroyWindow();
        QTest::qWait(100);
        QCOMPARE(boxes.take(), QStringList());
    }

    // The layout's client edge: a 2-pixel sunken frame around the client area, which keeps its
    // own size and holds the controls where the layout puts them.
    void clientEdgeIsDrawnSunken() {
        Panel p;
        QVERIFY(QTest::qWaitForWindowExposed(&p.host));
        const DialogUnits u = p.dlg.Units();
        // Two pixels of frame on each side add 4 to the width and 4 to the height. The client area
        // keeps the layout's size, and the controls move right and down by 2, as the next check
        // shows for the VideoID box.
        QCOMPARE(p.dlg.size(), u.toPixels(ControlPanelTemplate().rect).size() + QSize(4, 4));
        QCOMPARE(p.box()->pos(), QPoint(u.toX(30) + 2, u.toY(6) + 2));
        const QImage img = p.dlg.grab().toImage();
        const QPalette pal = p.dlg.palette();
        // With equal dark and light colours a raised frame would pass for a sunken one, so the
        // palette has to tell them apart first.
        QVERIFY(pal.dark().color() != pal.light().color());
        // The sample points lie along the sides, at a third of the width and half the height, away
        // from the corners where two colours meet. r and b are the last column and row, hence the
        // minus 1.
        const int x = img.width() / 3, y = img.height() / 2, r = img.width() - 1, b = img.height() - 1;
        for (const auto &[at, role] : {std::pair{QPoint(0, y), QPalette::Dark}, {QPoint(x, 0), QPalette::Dark},
                                       {QPoint(1, y), QPalette::Shadow}, {QPoint(x, 1), QPalette::Shadow},
                                       {QPoint(r, y), QPalette::Light}, {QPoint(x, b), QPalette::Light},
                                       {QPoint(r - 1, y), QPalette::Midlight}, {QPoint(x, b - 1), QPalette::Midlight}})
            QCOMPARE(img.pixelColor(at).name(), pal.color(role).name());
    }

    // A message box disables its owner only: through the X server, the Player still pauses on
    // a key and the history list still selects on a click, while the panel's window takes
    // neither clicks nor keys.
    void aBoxDisablesItsOwnerOnly() {
        Panel p;
        p.load(kId);
        CPlayerDlg &player = p.player();
        const PlaybackState &state = player.Engine()->State();
        // The movie must really be running first, or the pause found later would prove nothing
        // about the Space key.
        QTRY_VERIFY_WITH_TIMEOUT(!state.paused && state.timePos > 0.1, 20000);
        QTest::mouseClick(p.dlg.Item<QPushButton>(IDC_HISTORY), Qt::LeftButton);
        // The new item goes to the top, so row 0 is OtherOne001 and row 1 is kId. Row 0 is made
        // current below so that the click on row 1 has something to change.
        p.history().AddHistoryItem(HistoryItem{QStringLiteral("OtherOne001"), QStringLiteral("t")});
        QTreeWidget *list = p.rows();
        QCOMPARE(list->topLevelItemCount(), 2);
        list->setCurrentItem(list->topLevelItem(0));
        for (QWidget *w : {static_cast<QWidget *>(&p.host), static_cast<QWidget *>(&player),
                           static_cast<QWidget *>(&p.history())})
            QVERIFY(QTest::qWaitForWindowExposed(w));

        const QString host = QString::number(p.host.winId());
        const QString playerWid = QString::number(player.winId());
        const QString history = QString::number(p.history().winId());
        const QString unknown = QStringLiteral("ZZZZZZZZZZZ");
        QString boxText, boxTextAfter;
        bool paused = false;
        QTreeWidgetItem *picked = nullptr;
        // The Load below does not return until its box is closed, but the box runs an event loop
        // in which this timer still fires. Results are stored and checked afterwards: a failing
        // QVERIFY in here would leave just the lambda, with the box still open.
        QTimer poll;
        poll.setInterval(20);
        connect(&poll, &QTimer::timeout, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible()) return;
            // The waits below run the event loop, so a timer left running would enter this code a
            // second time.
            poll.stop();
            boxText = box->text();
            // The owner: a click into the VideoID box and a key typed there change nothing. The
            // box is its focus widget, so a key that got through would land in it.
            p.box()->setFocus();
            clickControl(host, ControlPanelTemplate(), IDC_VIDEOID);
            xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), host});
            xdo({QStringLiteral("key"), QStringLiteral("a")});
            // The history window: a click selects the second row.
            QTreeWidgetItem *second = list->topLevelItem(1);
            // xdotool clicks relative to the window, while the row's rectangle is relative to the
            // list's viewport, hence the mapping.
            clickAt(history, list->viewport()->mapTo(&p.history(), list->visualItemRect(second).center()));
            // The Player: Space pauses. X events come in order, so once it has paused the
            // owner's key has been handled too.
            xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), playerWid});
            xdo({QStringLiteral("key"), QStringLiteral("space")});
            // A limited wait whose result is kept: even when the key never arrives, the code goes
            // on to close the box and the test ends with a failure instead of hanging.
            paused = QTest::qWaitFor([&] { return state.paused; }, 20000);
            (void)QTest::qWaitFor([&] { return list->currentItem() == second; }, 10000);
            picked = list->currentItem();
            // Read while the box is still up, since closing it enables the panel again.
            boxTextAfter = p.box()->text();
            box->button(QMessageBox::Ok)->click();
        });
        poll.start();
        // Well formed but unknown to the feed, so the lookup runs and fails, and its box is the
        // one the timer waits for.
        p.load(unknown);
        QCOMPARE(boxText, kFetchMessage);
        QVERIFY(paused);
        QCOMPARE(picked, list->topLevelItem(1));
        // An "a" that had reached the panel would show in this text.
        QCOMPARE(boxTextAfter, unknown);
    }

    // Once its lookup has ended, a Load's box holds up its own window only: the history
    // window's commands and a Load handed in from outside (the desktop's player controls, a
    // second start) run while it waits, as at any other time.
    void commandsRunWhileALoadsBoxWaits_data() {
        // The first row's box comes from the format check, with no lookup made; the other three
        // wait behind a lookup that has already failed.
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("command");
        QTest::newRow("再生 over a wrong ID's box") << "AbCdEfGhIj" << kFormatMessage << "play";
        QTest::newRow("削除 over a failed lookup's box") << "ZZZZZZZZZZZ" << kFetchMessage << "delete";
        QTest::newRow("double-click over a failed lookup's box") << "ZZZZZZZZZZZ" << kFetchMessage << "double-click";
        QTest::newRow("a Load from outside over a failed lookup's box") << "ZZZZZZZZZZZ" << kFetchMessage << "outside";
    }
    void commandsRunWhileALoadsBoxWaits() {
        QFETCH(QString, input);
        QFETCH(QString, message);
        QFETCH(QString, command);
        Panel p;
        const QString older = QStringLiteral("OlderOne001"), newer = QStringLiteral("NewerOne001");
        CHistoryDlg &history = p.history();
        // Added in this order, the newer item ends up in row 0 and the older in row 1. The older
        // one is selected, so playing or deleting it cannot be confused with acting on the first
        // row.
        history.AddHistoryItem(HistoryItem{older, QStringLiteral("古い")});
        history.AddHistoryItem(HistoryItem{newer, QStringLiteral("新しい")});
        p.dlg.OnHistory();
        QVERIFY(QTest::qWaitForWindowExposed(&history));
        QTreeWidget *list = p.rows();
        QTreeWidgetItem *olderRow = list->topLevelItem(1);
        const QPoint olderAt = list->visualItemRect(olderRow).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, olderAt);
        QCOMPARE(list->currentItem(), olderRow);

        QString boxText, currentMeanwhile;
        QTimer poll;
        poll.setInterval(20);
        connect(&poll, &QTimer::timeout, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible()) return;
            poll.stop();
            boxText = box->text();
            if (command == "play") {
                QTest::mouseClick(history.Item<QPushButton>(IDC_PLAY), Qt::LeftButton);
            } else if (command == "delete") {
                QTest::mouseClick(history.Item<QPushButton>(IDC_DELETE), Qt::LeftButton);
            } else if (command == "double-click") {
                // A real double-click begins with a plain click on the same spot, so one is sent
                // first.
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, olderAt);
                QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, olderAt);
            } else {
                // What a hand-over or the desktop's OpenUri does with the panel.
                p.input() = kId;
                p.dlg.UpdateData(false);
                // This Load starts inside the one whose box is waiting and has to finish here,
                // lookup included, since the current ID is read right after it.
                p.dlg.OnLoad();
            }
            // Taken before OK is pressed: it shows that the command took effect during the wait
            // and was not held back until the box closed.
            currentMeanwhile = p.currentId();
            box->button(QMessageBox::Ok)->click();
        });
        poll.start();
        p.load(input);
        QCOMPARE(boxText, message);
        QStringList ids;
        for (const HistoryItem &item : history.m_items.Items()) ids << item.VideoID;
        if (command == "delete") {
            QCOMPARE(ids, QStringList{newer});
        } else if (command == "outside") {
            QCOMPARE(currentMeanwhile, kId);
            // The outer Load failed and leaves no entry, while the inner one goes on top of the
            // two that were there.
            QCOMPARE(ids, (QStringList{kId, newer, older}));
            // The outer Load continues after the inner one has finished, and must not put its own
            // refused text back into the box.
            QCOMPARE(p.box()->text(), kId);
        } else {
            QCOMPARE(currentMeanwhile, older);
            QCOMPARE(p.engine().RequestedUrl(), MovieUrl(older));
            // Playing from the history does not reorder it: the older item stays second.
            QCOMPARE(ids, (QStringList{newer, older}));
        }
    }

    // Text typed into the box while the lookup runs is the user's next input: the Load plays
    // and records its own ID but leaves the box as typed.
    void textTypedDuringTheLookupStays() {
        QTemporaryDir catalog;
        const QString id = QStringLiteral("Dripping001");
        // Three bytes, one a second, and no title: the lookup runs a few seconds and succeeds.
        QVERIFY(LocalService::writeFeed(catalog.path(), id, "<e>"));
        LocalService slow(catalog.path(), QStringLiteral("slow"));
        QVERIFY2(slow.isRunning(), qPrintable(slow.errorString()));
        slow.useAsOrigins();
        // The origins hold for the whole program. The guard restores them even when a QVERIFY
        // returns early, and it runs before the slow service it was declared after is destroyed.
        const auto backToTheSuitesService = qScopeGuard([this] { m_service->useAsOrigins(); });
        const QString movie = MovieUrl(id);
        Panel p;
        const QString typed = QStringLiteral("next one");
        bool typedDuringLookup = false;
        QTimer poll;
        poll.setInterval(20);
        connect(&poll, &QTimer::timeout, this, [&] {
            // A running command alone does not show that the request has gone out. The connection
            // to the slow service's port does, so the typing falls in the middle of the lookup.
            if (!LongCommand::Running() || !connectedTo(slow.port())) return;
            poll.stop();
            p.box()->clear();
            QTest::keyClicks(p.box(), typed);
            // Asked again after the typing: had the lookup ended in the meantime, the unchanged
            // box would prove nothing.
            typedDuringLookup = LongCommand::Running();
        });
        poll.start();
        p.load(id);
        QVERIFY(typedDuringLookup);
        QCOMPARE(p.currentId(), id);
        QCOMPARE(p.history().m_items.size(), 1);
        QCOMPARE(p.engine().RequestedUrl(), movie);
        QCOMPARE(p.box()->text(), typed);
    }

    // The box's right-click menu is Qt's own, with Qt's Japanese texts: read from the menu a
    // right click through the X server opens.
    void theBoxMenuIsInJapanese() {
        // Installed before the menu is built, since Qt looks its texts up when it creates the
        // actions.
        InstallQtTexts();
        Panel p;
        QVERIFY(QTest::qWaitForWindowExposed(&p.host));
        const QPoint at = p.box()->mapTo(&p.host, p.box()->rect().center());
        clickAt(QString::number(p.host.winId()), at, QStringLiteral("3"));
        QMenu *menu = nullptr;
        // The click travels through the X server, so the menu opens some time later. The
        // assignment inside the condition keeps the pointer from the attempt that succeeded.
        QTRY_VERIFY_WITH_TIMEOUT((menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())), 20000);
        QStringList texts;
        // The texts are copied while the menu is open, because a line edit's context menu deletes
        // itself on closing.
        for (QAction *a : menu->actions())
            if (!a->isSeparator()) texts << a->text();
        menu->close();
        QVERIFY(texts.size() >= 5);
        QVERIFY2(texts.contains(QStringLiteral("コピー(&C)\tCtrl+C")), qPrintable(texts.join(QLatin1Char('|'))));
        // Japanese apart from the access key in brackets and the key after the tab.
        static const QRegularExpression keys(QStringLiteral("\\(&.\\)|\\t.*$"));
        static const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
        // Each text is a copy, as remove() changes it. "コピー(&C)\tCtrl+C" loses "(&C)" and the tab
        // with all after it, leaving "コピー": not empty and free of Latin letters.
        for (QString text : texts)
            QVERIFY2(!text.remove(keys).isEmpty() && !text.contains(latin), qPrintable(texts.join(QLatin1Char('|'))));
    }

    // An item in the history has been looked up before, so playing it goes straight to the movie.
    // The feed count stays the same, the played ID replaces the unfinished text in the box, and
    // the item is not recorded a second time.
    void playFromHistoryNeedsNoLookup() {
        Panel p("[SYSTEM]\r\nVIDEOID=OldOne00001\r\n");
        HistoryItem item{kId, QStringLiteral("t")};
        p.history().AddHistoryItem(item);
        p.box()->setText(QStringLiteral("typed but not loaded"));
        const int feedBefore = m_service->settledCount(QStringLiteral("GET /feeds/"));
        p.history().m_listCtrl->setCurrentItem(p.rows()->topLevelItem(0));
        QTest::mouseClick(p.history().Item<QPushButton>(IDC_PLAY), Qt::LeftButton);
        QCOMPARE(p.engine().RequestedUrl(), MovieUrl(kId));
        QCOMPARE(p.box()->text(), kId);
        QCOMPARE(p.currentId(), kId);
        QCOMPARE(m_service->settledCount(QStringLiteral("GET /feeds/")), feedBefore);
        QCOMPARE(p.history().m_items.size(), 1);
    }

    // Closing the history window must only hide it, as the same window is expected to come back at
    // the next press of the button.
    void historyButtonShowsTheWindowAgain() {
        Panel p;
        QVERIFY(!p.history().isVisible());
        QVERIFY(p.player().isVisible());
        QTest::mouseClick(p.dlg.Item<QPushButton>(IDC_HISTORY), Qt::LeftButton);
        QVERIFY(p.history().isVisible());
        p.history().close();
        QVERIFY(!p.history().isVisible());
        QTest::mouseClick(p.dlg.Item<QPushButton>(IDC_HISTORY), Qt::LeftButton);
        QVERIFY(p.history().isVisible());
        // Shown but behind another window: the button brings it to the front with the focus.
        QVERIFY(QTest::qWaitForWindowExposed(&p.history()));
        p.player().activateWindow();
        // Activation goes through the window system and takes effect later, so both checks of the
        // active window are retried.
        QTRY_COMPARE(QApplication::activeWindow(), &p.player());
        QTest::mouseClick(p.dlg.Item<QPushButton>(IDC_HISTORY), Qt::LeftButton);
        QTRY_COMPARE(QApplication::activeWindow(), &p.history());
    }

    // The inner block ends the panel's life, so the files are read after its closing save.
    // Automatic removal is off so that the folder outlives the panel, and the test deletes it
    // itself.
    void startShowsTheStoredIdAndTeardownSavesWhatWasPlayed() {
        QString dirPath;
        {
            // The quotes belong to the ini syntax and are dropped on reading: the box shows
            // StoredId001 without them.
            Panel p("[SYSTEM]\r\nVIDEOID=\"StoredId001\"\r\n");
            dirPath = p.dir.path();
            p.dir.setAutoRemove(false);
            QCOMPARE(p.box()->text(), QStringLiteral("StoredId001"));
            QCOMPARE(p.engine().RequestedUrl(), QString());  // nothing plays at start
            p.load(kId);
            // Text that was never loaded must not reach the file: VIDEOID below is still kId.
            p.box()->setText(QStringLiteral("typed, never loaded"));
        }
        const QString ini = dirPath + QStringLiteral("/Zembrin.ini");
        const QString history = dirPath + QStringLiteral("/History.ini");
        QCOMPARE(GetPrivateProfileString(QStringLiteral("SYSTEM"), QStringLiteral("VIDEOID"), QString(), 260, ini), kId);
        // The default of -1 tells a missing COUNT from a stored number.
        QCOMPARE(GetPrivateProfileInt(QStringLiteral("SYSTEM"), QStringLiteral("COUNT"), -1, history), 1);
        QCOMPARE(GetPrivateProfileString(QStringLiteral("ITEM0"), QStringLiteral("TITLE"), QString(), 260, history),
                 QStringLiteral("試験動画 &amp; テスト"));
        QDir(dirPath).removeRecursively();
    }

    void everyWindowsKeysSurviveTheOthersSaves() {
        // Zembrin.ini has one owner: the panel's ID and the Player's sound go into one file, and
        // neither save drops the other's keys, nor a key neither of them knows.
        const QString key = QStringLiteral("SYSTEM");
        QString dirPath;
        {
            Panel p("[SYSTEM]\r\nVIDEOID=StoredId001\r\nVOLUME=40\r\nMUTE=1\r\n[OTHER]\r\nKEPT=yes\r\n");
            dirPath = p.dir.path();
            p.dir.setAutoRemove(false);
            const QString ini = p.dir.filePath(QStringLiteral("Zembrin.ini"));
            MovieEngine &engine = p.engine();
            // The stored volume reaches the engine's state some time after the start, hence the
            // retry.
            QTRY_COMPARE(engine.State().volume, 40.0);
            QVERIFY(engine.State().mute);

            p.load(kId);  // the panel saves the ID
            QCOMPARE(GetPrivateProfileString(key, u"VIDEOID", {}, 260, ini), kId);
            QCOMPARE(GetPrivateProfileString(key, u"VOLUME", {}, 10, ini), QStringLiteral("40"));
            QCOMPARE(GetPrivateProfileString(key, u"MUTE", {}, 10, ini), QStringLiteral("1"));

            // Both values differ from the stored 40 and 1, so a save that wrote the old ones back
            // would be noticed. The file is polled, as the sound is not expected to be saved at
            // once.
            engine.SetSound(SoundLevel{70, false});  // the Player saves the sound
            QTRY_COMPARE_WITH_TIMEOUT(GetPrivateProfileString(key, u"VOLUME", {}, 10, ini), QStringLiteral("70"), 15000);
            QCOMPARE(GetPrivateProfileString(key, u"MUTE", {}, 10, ini), QStringLiteral("0"));
            QCOMPARE(GetPrivateProfileString(key, u"VIDEOID", {}, 260, ini), kId);
            QCOMPARE(GetPrivateProfileString(u"OTHER", u"KEPT", {}, 10, ini), QStringLiteral("yes"));

            // Another copy of the program wrote a key meanwhile: the next save keeps it.
            QVERIFY(WritePrivateProfileString(u"OTHER", u"LATER", QStringLiteral("kept too"), ini));
            p.load(QStringLiteral("NoTitle0001"));
            QCOMPARE(GetPrivateProfileString(key, u"VIDEOID", {}, 260, ini), QStringLiteral("NoTitle0001"));
            QCOMPARE(GetPrivateProfileString(u"OTHER", u"LATER", {}, 20, ini), QStringLiteral("kept too"));
        }
        // And the save on the way out writes them all.
        const QString ini = dirPath + QStringLiteral("/Zembrin.ini");
        QCOMPARE(GetPrivateProfileString(key, u"VIDEOID", {}, 260, ini), QStringLiteral("NoTitle0001"));
        QCOMPARE(GetPrivateProfileString(key, u"VOLUME", {}, 10, ini), QStringLiteral("70"));
        QCOMPARE(GetPrivateProfileString(key, u"MUTE", {}, 10, ini), QStringLiteral("0"));
        QCOMPARE(GetPrivateProfileString(u"OTHER", u"KEPT", {}, 10, ini), QStringLiteral("yes"));
        QDir(dirPath).removeRecursively();
    }

    // With no ini file to begin with, a run without any Load leaves exactly these bytes: the
    // section, an empty VIDEOID and CRLF line ends, with no sound keys. Comparing with readFile()
    // also catches a file that was never written, which reads as "<missing>".
    void firstStartWritesAnEmptyId() {
        QString dirPath;
        {
            Panel p;
            dirPath = p.dir.path();
            p.dir.setAutoRemove(false);
            QCOMPARE(p.box()->text(), QString());
        }
        QCOMPARE(readFile(dirPath + QStringLiteral("/Zembrin.ini")), QByteArray("[SYSTEM]\r\nVIDEOID=\r\n"));
        QDir(dirPath).removeRecursively();
    }
};

// Creates the QApplication and runs the slots in the order of their declaration. The moc output is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestControlDlg)
#include "test_controldlg.moc"
