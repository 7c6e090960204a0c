// The main window and the About box on a real display.
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <csignal>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include "app/AboutDlg.h"
#include "app/OutsideRequests.h"
#include "app/Shutdown.h"
#include "app/ZembrinApp.h"
#include "app/ZembrinDlg.h"
#include "res/Endpoints.h"
#include "res/ProgramIcon.h"
#include "res/Resource.h"
#include "res/Templates.h"
#include "platform/AppContext.h"
#include "platform/LongCommand.h"
#include "platform/Profile.h"
#include "player/MovieEngine.h"
#include "player/Shockwaveflash1.h"
#include "support/PanelFixture.h"
#include "support/LocalService.h"
#include "support/XWindows.h"

namespace {
// Catches the browser hand-off instead of starting a browser.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Hand-offs in the order they came. cleanup() empties the list after each test function and
    // each data row, so a count or an index 0 in a test refers to that test's own clicks.
    QList<QUrl> urls;
public slots:
    // QDesktopServices finds this slot at run time by the string "open" given in initTestCase(),
    // so renaming it or changing its parameter breaks the hand-off without a compile error.
    void open(const QUrl &url) { urls.append(url); }
};


// A point on the link's text.
QPoint linkPoint(QLabel *link) { return QPoint(8, link->fontMetrics().height() / 2); }

// QTest clicks the centre of a widget by default, which can lie beside the text if the label is
// wider than its link; hence the explicit point.
void clickLink(QLabel *link) { QTest::mouseClick(link, Qt::LeftButton, {}, linkPoint(link)); }
}  // namespace

// Each test builds its own window on the stack and shares process-wide state with the others: the
// URL handlers, theApp.m_pMainWnd, the program folder and the origin variables. cleanup() resets
// only the caught URLs and the window pointer; tests that use a LocalService unset the origin
// variables at their end.
class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void layoutAndIcon();
    void enterNeverClosesButTheseDo_data();
    void enterNeverClosesButTheseDo();
    void windowMenuOpensFromMouseAndKeys_data();
    void windowMenuOpensFromMouseAndKeys();
    void aboutItemShowsTheVersionModally();
    void linkOpensTheMakerPageOnClickOnly();
    void closingDuringATitleRefetchEndsItAtOnce_data();
    void closingDuringATitleRefetchEndsItAtOnce();
    void aBoxWithoutAnActiveWindowBelongsToTheMainWindow();
    void aVideoHandedInDuringALookupIsDroppedWhole();

private:
    UrlCatcher m_catcher;
};

void TestMainWindow::initTestCase() {
    // QTEST_MAIN makes the QApplication, so the application icon has to be set here before a test
    // creates a window.
    QApplication::setWindowIcon(ProgramIcon());
    // Handlers are registered per scheme, so http and https each need one; a link of an
    // unregistered scheme would still go to the desktop.
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &m_catcher, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &m_catcher, "open");
}

void TestMainWindow::cleanupTestCase() {
    // The handlers are global and point at m_catcher, which dies with this object, so they must go
    // first.
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
}

void TestMainWindow::cleanup() {
    m_catcher.urls.clear();
    // The tests that set this point it at a window on their own stack. QTest runs cleanup() even
    // when a check fails and returns early, so no later test meets a dangling pointer.
    theApp.m_pMainWnd = nullptr;
}

void TestMainWindow::layoutAndIcon() {
    CZembrinDlg dlg;
    QVERIFY(dlg.Create());
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Zembrin"));
    // Equal minimum and maximum sizes are what makes the window fixed in size.
    QCOMPARE(dlg.minimumSize(), dlg.maximumSize());
    const Qt::WindowFlags flags = dlg.windowFlags();
    QVERIFY(flags & Qt::WindowMinimizeButtonHint);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    // QIcon does not enlarge a pixmap beyond what it holds: if the largest listed size were
    // absent, the width returned would be smaller than asked.
    for (int size : ProgramIconSizes())
        QCOMPARE(dlg.windowIcon().pixmap(size, size).width(), size);
    QVERIFY(dlg.m_controlDlg.IsCreated());
    QCOMPARE(dlg.m_controlDlg.parentWidget(), &dlg);
    QVERIFY(dlg.m_controlDlg.isVisible());
    QCOMPARE(dlg.m_bGlass, 0);
    QCOMPARE(dlg.m_margins.cxLeftWidth, 8);
    QCOMPARE(dlg.m_margins.cxRightWidth, 5);
    QCOMPARE(dlg.m_margins.cyTopHeight, 24);
    QCOMPARE(dlg.m_margins.cyBottomHeight, 5);
    dlg.DestroyWindow();
}

void TestMainWindow::enterNeverClosesButTheseDo_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Esc in the window") << "esc";
    QTest::newRow("Esc in the VideoID box") << "esc-panel";
    QTest::newRow("close box") << "close";
    QTest::newRow("close request from the window system") << "wm-close";
    QTest::newRow("window menu Close") << "menu-close";
    QTest::newRow("SIGTERM") << "sigterm";
    QTest::newRow("SIGINT (Ctrl+C)") << "sigint";
}

// DoModal() blocks, so the whole scenario runs from a timer inside its event loop. First come the
// inputs that must leave the window open, then the one ending named by the data row; the checks
// run after DoModal() has returned.
void TestMainWindow::enterNeverClosesButTheseDo() {
    QFETCH(QString, how);
    CZembrinDlg dlg;
    theApp.m_pMainWnd = &dlg;
    bool openAfterEnter = false;
    bool watchdog = false;
    // A zero timer queued before DoModal() fires once its loop turns, when the window and its
    // panel can take keys.
    QTimer::singleShot(0, &dlg, [&] {
        auto *edit = dlg.m_controlDlg.Item<QLineEdit>(IDC_VIDEOID);
        auto *link = dlg.Item<QLabel>(IDC_LINK);
        QTest::keyClick(&dlg, Qt::Key_Return);
        QTest::keyClick(&dlg, Qt::Key_Enter, Qt::KeypadModifier);
        if (edit) QTest::keyClick(edit, Qt::Key_Return);
        if (link) {
            link->setFocus();
            QTest::keyClick(link, Qt::Key_Return);
        }
        dlg.accept();  // the OK command itself
        // The handler is called directly, so no real signal reaches the test process. These two
        // must leave the window open, unlike SIGTERM and SIGINT below.
        ConsoleCtrlHandler(SIGQUIT);
        ConsoleCtrlHandler(SIGHUP);
        // Recorded before the ending is tried, since afterwards the window is gone in either case.
        // A missing VideoID box also makes this false.
        openAfterEnter = dlg.isVisible() && dlg.IsCreated() && edit;

        if (how == "esc") QTest::keyClick(&dlg, Qt::Key_Escape);
        else if (how == "esc-panel") QTest::keyClick(edit, Qt::Key_Escape);
        else if (how == "close") dlg.close();
        else if (how == "wm-close") requestWindowClose(&dlg);
        else if (how == "menu-close") dlg.OnSysCommand(SC_CLOSE, 0);
        else if (how == "sigterm") ConsoleCtrlHandler(SIGTERM);
        else if (how == "sigint") ConsoleCtrlHandler(SIGINT);
    });
    // Guards against a hang only; the checks below fail if it fires.
    QTimer::singleShot(10000, &dlg, [&] {
        watchdog = true;
        // 99 is neither Accepted nor Rejected, so a forced end cannot pass for a normal one in the
        // result check.
        dlg.done(99);
    });
    const int result = dlg.DoModal();
    QVERIFY(openAfterEnter);
    QVERIFY(!watchdog);
    // Every ending in the table must come out as Rejected, and the next three checks want the
    // panel and the window destroyed, not just hidden.
    QCOMPARE(result, int(QDialog::Rejected));
    QVERIFY(!dlg.m_controlDlg.IsCreated());
    QVERIFY(!dlg.IsCreated());
    QVERIFY(!dlg.isVisible());
}

void TestMainWindow::windowMenuOpensFromMouseAndKeys_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("right click") << "mouse";
    QTest::newRow("right click on the panel") << "mouse-panel";
    // The link has no menu of its own: its "Copy Link Location" would copy a placeholder.
    QTest::newRow("right click on the link") << "mouse-link";
    QTest::newRow("Menu key") << "menu-key";
    QTest::newRow("Shift+F10 in the VideoID box") << "shift-f10";
}

void TestMainWindow::windowMenuOpensFromMouseAndKeys() {
    QFETCH(QString, how);
    CZembrinDlg dlg;
    QVERIFY(dlg.Create());
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QMenu *menu = dlg.GetSystemMenu();
    QVERIFY(menu);
    const QList<QAction *> actions = menu->actions();
    QVERIFY(actions.size() >= 2);
    // The last two entries are fixed: a separator, then the About item. The About test relies on
    // this when it takes actions().last().
    QVERIFY(actions.at(actions.size() - 2)->isSeparator());
    QCOMPARE(actions.last()->text(), AboutMenuText());
    QCOMPARE(actions.last()->data().toUInt(), IDM_ABOUTBOX);
    QVERIFY(!menu->isVisible());

    if (how.startsWith("mouse")) {
        // "mouse" aims at the window itself; "mouse-panel" takes the panel, and "mouse-link"
        // starts there too but is redirected to the label below.
        QWidget *target = how == "mouse" ? static_cast<QWidget *>(&dlg) : &dlg.m_controlDlg;
        QPoint at(2, 2);
        if (how == "mouse-link") {
            auto *link = dlg.Item<QLabel>(IDC_LINK);
            QVERIFY(link);
            target = link;
            at = linkPoint(link);
        }
        // A simulated mouse press does not make Qt send a context menu event, so one is built by
        // hand, with the same point in both local and global coordinates.
        QContextMenuEvent e(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
        QApplication::sendEvent(target, &e);
    } else if (how == "menu-key") {
        QTest::keyClick(&dlg, Qt::Key_Menu);
    } else {
        QTest::keyClick(dlg.m_controlDlg.Item<QLineEdit>(IDC_VIDEOID), Qt::Key_F10, Qt::ShiftModifier);
    }
    QTRY_VERIFY(menu->isVisible());
    // The popup must be the window's menu and no other: a QLineEdit and a link label each have a
    // context menu of their own that could open instead.
    QCOMPARE(QApplication::activePopupWidget(), menu);
    menu->close();
    dlg.DestroyWindow();
}

void TestMainWindow::aboutItemShowsTheVersionModally() {
    CZembrinDlg dlg;
    QVERIFY(dlg.Create());
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    // Away from the centre of the screen, where a box without owner would go.
    dlg.move(40, 60);
    // The window manager may carry out a move later, so the position is awaited before the box is
    // centred on it.
    QTRY_COMPARE(dlg.pos(), QPoint(40, 60));
    QAction *about = dlg.GetSystemMenu()->actions().last();

    QString caption, line;
    QWidget *owner = nullptr;
    // Starts far off on purpose: if the timer finds no box, the length stays 2000 and the limit of
    // 2 below fails.
    QPoint offCentre(-1000, -1000);
    bool modal = false, stayedOpenAfterEnter = false, stayedOpenAfterLink = false, closed = false;
    int urlsAfterLink = 0;
    // Must be queued before trigger(), which does not return while the box is open; the timer then
    // runs in the box's own event loop.
    QTimer::singleShot(0, &dlg, [&] {
        auto *box = qobject_cast<CAboutDlg *>(QApplication::activeModalWidget());
        if (!box) return;
        modal = box->isModal();
        owner = box->parentWidget();
        offCentre = box->frameGeometry().center() - dlg.frameGeometry().center();
        caption = box->windowTitle();
        line = box->Item<QLabel>(IDC_VERSION)->text();
        auto *link = box->Item<QLabel>(IDC_LINK);
        // Enter on the focused link is no click: nothing opens, and OK is not pressed.
        link->setFocus();
        QTest::keyClick(link, Qt::Key_Return);
        QTest::keyClick(link, Qt::Key_Enter, Qt::KeypadModifier);
        stayedOpenAfterEnter = box->isVisible();
        if (QTest::qWaitForWindowExposed(box)) clickLink(link);
        urlsAfterLink = m_catcher.urls.size();
        stayedOpenAfterLink = box->isVisible();
        QTest::mouseClick(box->Item<QPushButton>(IDOK), Qt::LeftButton);
        closed = !box->isVisible();
        // Without this a box that ignored OK would keep trigger() from ever returning; closed is
        // already false, so the test still fails.
        if (!closed) box->reject();
    });
    about->trigger();  // returns when the box has closed

    QVERIFY(modal);
    // Owned by the main window and centred over it, wherever that stands.
    QCOMPARE(owner, &dlg);
    // Wayland does not let a program place its windows: the compositor does.
    if (QGuiApplication::platformName() != QLatin1String("wayland"))
        QVERIFY2(offCentre.manhattanLength() <= 2, qPrintable(QStringLiteral("%1,%2").arg(offCentre.x()).arg(offCentre.y())));
    QCOMPARE(caption, QStringLiteral("バージョン情報 Zembrin"));
    QCOMPARE(line, QStringLiteral("Zembrin Ver.:1-0-1-104"));
    QVERIFY(stayedOpenAfterEnter);
    QCOMPARE(urlsAfterLink, 1);
    QCOMPARE(m_catcher.urls.value(0), QUrl(MakerPageUrl()));
    QVERIFY(stayedOpenAfterLink);
    QVERIFY(closed);
    QVERIFY(dlg.isVisible());
    dlg.DestroyWindow();
}

void TestMainWindow::linkOpensTheMakerPageOnClickOnly() {
    CZembrinDlg dlg;
    QVERIFY(dlg.Create());
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    auto *link = dlg.Item<QLabel>(IDC_LINK);
    QVERIFY(link);
    QCOMPARE(link->text().contains("Powered By Kestwick"), true);

    link->setFocus();
    // Neither Return nor Space may follow the focused link; only the click further down may add a
    // URL.
    QTest::keyClick(link, Qt::Key_Return);
    QTest::keyClick(link, Qt::Key_Space);
    QVERIFY(m_catcher.urls.isEmpty());

    clickLink(link);
    QCOMPARE(m_catcher.urls, QList<QUrl>{QUrl(MakerPageUrl())});
    QCOMPARE(QUrl(MakerPageUrl()).path(), QStringLiteral("/toppage/"));
    QVERIFY(dlg.isVisible());
    dlg.DestroyWindow();
}

void TestMainWindow::closingDuringATitleRefetchEndsItAtOnce_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Esc") << "esc";
    QTest::newRow("SIGTERM") << "sigterm";
}

void TestMainWindow::closingDuringATitleRefetchEndsItAtOnce() {
    QFETCH(QString, how);
    // Three untitled entries on a feed that drips a byte a second: 30 s each without an abort.
    QTemporaryDir catalog, folder;
    const QStringList ids{"Untitled001", "Untitled002", "Untitled003"};
    for (const QString &id : ids) QVERIFY(LocalService::writeTitle(catalog.path(), id, QStringLiteral("題")));
    LocalService service(catalog.path(), QStringLiteral("slow"));
    QVERIFY2(service.isRunning(), qPrintable(service.errorString()));
    service.useAsOrigins();
    // Set before the window is made, so the program works on the History.ini prepared here and not
    // on one from another folder.
    GetAppContext().CurrentDir = folder.path();
    const QString historyFile = folder.filePath(QStringLiteral("History.ini"));
    {
        ProfileFile file(historyFile);
        file.SetInt(u"SYSTEM", u"COUNT", 3);
        // Entries are numbered from 0, so a COUNT of 3 means ITEM0 to ITEM2. No TITLE is written,
        // which is what gives the refetch something to look up.
        for (int i = 0; i < 3; ++i) file.SetString(QStringLiteral("ITEM%1").arg(i), u"VIDEOID", ids[i]);
        QVERIFY(file.Save());
    }

    CZembrinDlg dlg;
    theApp.m_pMainWnd = &dlg;
    bool closed = false;
    QTimer poll;
    poll.setInterval(50);
    connect(&poll, &QTimer::timeout, &dlg, [&] {
        // Waits until the command runs and a connection to the service is open, so the close lands
        // in the middle of a request. The closed flag keeps later ticks from closing again.
        if (closed || !LongCommand::Running() || !connectedTo(service.port())) return;
        closed = true;
        if (how == "esc") QTest::keyClick(&dlg, Qt::Key_Escape);
        else ConsoleCtrlHandler(SIGTERM);
    });
    QTimer::singleShot(0, &dlg, [&] {
        // Started before the click, because click() returns only when the refetch ends; the poll
        // ticks in the event loop that runs meanwhile.
        poll.start();
        PanelParts::history(dlg.m_controlDlg).Item<QPushButton>(IDC_GETTITLES)->click();  // returns when it ends
    });
    QTimer::singleShot(60000, &dlg, [&] { dlg.done(99); });  // guards against a hang only
    QElapsedTimer clock;
    clock.start();
    const int result = dlg.DoModal();
    QVERIFY(closed);
    QCOMPARE(result, int(QDialog::Rejected));
    // One entry left to drip takes about 30 s and all three about 90 s, so under 20 s means even
    // the first request was aborted.
    QVERIFY2(clock.elapsed() < 20000, "the refetch was not cut short");

    // One request, ended; no lookup for the other entries; the history saved, untitled.
    QVERIFY(service.waitForRequests(1, 10000));
    QTest::qWait(2500);  // a further request would be logged within the drip's second
    QCOMPARE(service.requestLines().size(), 1);
    // Read anew from disk, so the checks see what the closing program saved.
    const ProfileFile saved(historyFile);
    QCOMPARE(saved.GetInt(u"SYSTEM", u"COUNT", -1), 3);
    // The default "?" tells a missing key from an empty one: TITLE has to be present and empty to
    // pass.
    for (int i = 0; i < 3; ++i) QCOMPARE(saved.GetString(QStringLiteral("ITEM%1").arg(i), u"TITLE", QStringLiteral("?")), QString());
    qunsetenv("ZEMBRIN_FEED_ORIGIN");
    qunsetenv("ZEMBRIN_PLAYER_ORIGIN");
}

// A box that no window of ours raised, at a time none is active (a save that fails after the
// desktop's player panel set the volume, while the user is in another program), belongs to the
// main window: modal to it alone, never to the whole program.
void TestMainWindow::aBoxWithoutAnActiveWindowBelongsToTheMainWindow() {
    // A program folder that is gone: Zembrin.ini cannot be written.
    QTemporaryDir parent;
    // The parent exists but "gone" is never created inside it, so a save there fails.
    GetAppContext().CurrentDir = parent.filePath(QStringLiteral("gone"));
    CZembrinDlg dlg;
    QVERIFY(dlg.Create());
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    CShockwaveflash1 *flash = PanelParts::movie(dlg.m_controlDlg);
    QVERIFY(flash);
    QVERIFY(focusNoWindow());
    // Loss of focus arrives as an event from the window system; setting the volume earlier could
    // find the window still active and test the ordinary case.
    QTRY_VERIFY(!QApplication::activeWindow());

    QString text;
    QWidget *owner = nullptr;
    Qt::WindowModality modality = Qt::NonModal;
    QTimer poll;
    poll.setInterval(20);
    // The box may block in a loop of its own, so a timer reads and dismisses it. Everything is
    // copied out before OK is clicked, as the box may not outlive the click.
    connect(&poll, &QTimer::timeout, &dlg, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        poll.stop();
        text = box->text();
        owner = box->parentWidget();
        modality = box->windowModality();
        box->button(QMessageBox::Ok)->click();
    });
    poll.start();
    flash->Engine().SetVolume(40);  // what the desktop's volume control does
    QTRY_VERIFY_WITH_TIMEOUT(!text.isEmpty(), 20000);
    QCOMPARE(text, QStringLiteral("Zembrin.iniを保存できません。"));
    QCOMPARE(owner, &dlg);
    // WindowModal blocks only the owner and its parents; ApplicationModal would block every window
    // of the program.
    QCOMPARE(modality, Qt::WindowModal);
    dlg.DestroyWindow();
    GetAppContext().CurrentDir.clear();
}

// A video handed in from outside (a second start, the desktop's OpenUri) while a lookup runs is
// dropped whole: it neither loads nor takes the box, which shows the Load's ID when it ends.
void TestMainWindow::aVideoHandedInDuringALookupIsDroppedWhole() {
    QTemporaryDir catalog, folder;
    const QString id = QStringLiteral("Dripping001");
    // Three bytes, one a second, and no title: the lookup runs a few seconds and succeeds.
    QVERIFY(LocalService::writeFeed(catalog.path(), id, "<e>"));
    LocalService service(catalog.path(), QStringLiteral("slow"));
    QVERIFY2(service.isRunning(), qPrintable(service.errorString()));
    service.useAsOrigins();
    GetAppContext().CurrentDir = folder.path();
    CZembrinDlg dlg;
    QVERIFY(dlg.Create());
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    CControlDlg &panel = dlg.m_controlDlg;
    auto *box = panel.Item<QLineEdit>(IDC_VIDEOID);
    bool handedInDuringLookup = false;
    QTimer poll;
    poll.setInterval(20);
    connect(&poll, &QTimer::timeout, &dlg, [&] {
        // Both conditions matter: the command must have started and its request must be on the
        // wire, or the second video would arrive before the lookup. With about 3 s of drip, a 20
        // ms poll has ample time.
        if (!LongCommand::Running() || !connectedTo(service.port())) return;
        poll.stop();
        LoadFromOutside(dlg, QStringLiteral("OtherOne001"));
        // Still running after the hand-in shows that the call came during the lookup and did not
        // end it.
        handedInDuringLookup = LongCommand::Running();
    });
    poll.start();
    box->setText(id);
    QTest::mouseClick(panel.Item<QPushButton>(IDC_LOAD), Qt::LeftButton);  // returns when the Load ends
    QVERIFY(handedInDuringLookup);
    // Box, current ID and history must all tell of the Load alone: "Dripping001" in the first two
    // and a single history entry, with no trace of "OtherOne001".
    QCOMPARE(box->text(), id);
    QCOMPARE(panel.CurrentId(), id);
    QCOMPARE(panel.History().size(), 1);
    dlg.DestroyWindow();
    qunsetenv("ZEMBRIN_FEED_ORIGIN");
    qunsetenv("ZEMBRIN_PLAYER_ORIGIN");
    GetAppContext().CurrentDir.clear();
}

// Supplies main() with a QApplication, which widgets need. The .moc include after it is required
// because classes with Q_OBJECT are defined in this source file itself.
QTEST_MAIN(TestMainWindow)
#include "test_mainwindow.moc"
