// The main window and the About box on a real display.
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <csignal>

#include "app/AboutDlg.h"
#include "app/Shutdown.h"
#include "app/ZembrinApp.h"
#include "app/ZembrinDlg.h"
#include "res/Endpoints.h"
#include "res/ProgramIcon.h"
#include "res/Resource.h"
#include "res/Templates.h"

namespace {
// Catches the browser hand-off instead of starting a browser.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls.append(url); }
};

void clickLink(QLabel *link) {
    QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(8, link->fontMetrics().height() / 2));
}
}  // namespace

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

private:
    UrlCatcher m_catcher;
};

void TestMainWindow::initTestCase() {
    QApplication::setWindowIcon(ProgramIcon());
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &m_catcher, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &m_catcher, "open");
}

void TestMainWindow::cleanupTestCase() {
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
}

void TestMainWindow::cleanup() {
    m_catcher.urls.clear();
    theApp.m_pMainWnd = nullptr;
}

void TestMainWindow::layoutAndIcon() {
    CZembrinDlg dlg;
    QVERIFY(dlg.Create());
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Zembrin"));
    QCOMPARE(dlg.minimumSize(), dlg.maximumSize());
    const Qt::WindowFlags flags = dlg.windowFlags();
    QVERIFY(flags & Qt::WindowMinimizeButtonHint);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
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
    QTest::newRow("window menu Close") << "menu-close";
    QTest::newRow("SIGTERM") << "sigterm";
}

void TestMainWindow::enterNeverClosesButTheseDo() {
    QFETCH(QString, how);
    CZembrinDlg dlg;
    theApp.m_pMainWnd = &dlg;
    bool openAfterEnter = false;
    bool watchdog = false;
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
        ConsoleCtrlHandler(SIGINT);
        ConsoleCtrlHandler(SIGQUIT);
        ConsoleCtrlHandler(SIGHUP);
        openAfterEnter = dlg.isVisible() && dlg.IsCreated() && edit;

        if (how == "esc") QTest::keyClick(&dlg, Qt::Key_Escape);
        else if (how == "esc-panel") QTest::keyClick(edit, Qt::Key_Escape);
        else if (how == "close") dlg.close();
        else if (how == "menu-close") dlg.OnSysCommand(SC_CLOSE, 0);
        else if (how == "sigterm") ConsoleCtrlHandler(SIGTERM);
    });
    // Guards against a hang only; the checks below fail if it fires.
    QTimer::singleShot(10000, &dlg, [&] {
        watchdog = true;
        dlg.done(99);
    });
    const int result = dlg.DoModal();
    QVERIFY(openAfterEnter);
    QVERIFY(!watchdog);
    QCOMPARE(result, int(QDialog::Rejected));
    QVERIFY(!dlg.m_controlDlg.IsCreated());
    QVERIFY(!dlg.IsCreated());
    QVERIFY(!dlg.isVisible());
}

void TestMainWindow::windowMenuOpensFromMouseAndKeys_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("right click") << "mouse";
    QTest::newRow("right click on the panel") << "mouse-panel";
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
    QVERIFY(actions.at(actions.size() - 2)->isSeparator());
    QCOMPARE(actions.last()->text(), AboutMenuText());
    QCOMPARE(actions.last()->data().toUInt(), IDM_ABOUTBOX);
    QVERIFY(!menu->isVisible());

    if (how.startsWith("mouse")) {
        QWidget *target = how == "mouse" ? static_cast<QWidget *>(&dlg) : &dlg.m_controlDlg;
        QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(2, 2), target->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(target, &e);
    } else if (how == "menu-key") {
        QTest::keyClick(&dlg, Qt::Key_Menu);
    } else {
        QTest::keyClick(dlg.m_controlDlg.Item<QLineEdit>(IDC_VIDEOID), Qt::Key_F10, Qt::ShiftModifier);
    }
    QTRY_VERIFY(menu->isVisible());
    menu->close();
    dlg.DestroyWindow();
}

void TestMainWindow::aboutItemShowsTheVersionModally() {
    CZembrinDlg dlg;
    QVERIFY(dlg.Create());
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QAction *about = dlg.GetSystemMenu()->actions().last();

    QString caption, line;
    bool modal = false, stayedOpenAfterLink = false, closed = false;
    int urlsAfterLink = 0;
    QTimer::singleShot(0, &dlg, [&] {
        auto *box = qobject_cast<CAboutDlg *>(QApplication::activeModalWidget());
        if (!box) return;
        modal = box->isModal();
        caption = box->windowTitle();
        line = box->Item<QLabel>(IDC_VERSION)->text();
        if (QTest::qWaitForWindowExposed(box)) clickLink(box->Item<QLabel>(IDC_LINK));
        urlsAfterLink = m_catcher.urls.size();
        stayedOpenAfterLink = box->isVisible();
        QTest::mouseClick(box->Item<QPushButton>(IDOK), Qt::LeftButton);
        closed = !box->isVisible();
        if (!closed) box->reject();
    });
    about->trigger();  // returns when the box has closed

    QVERIFY(modal);
    QCOMPARE(caption, QStringLiteral("バージョン情報 Zembrin"));
    QCOMPARE(line, QStringLiteral("Zembrin Ver.:1-0-1-104"));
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
    QTest::keyClick(link, Qt::Key_Return);
    QTest::keyClick(link, Qt::Key_Space);
    QVERIFY(m_catcher.urls.isEmpty());

    clickLink(link);
    QCOMPARE(m_catcher.urls, QList<QUrl>{QUrl(MakerPageUrl())});
    QCOMPARE(QUrl(MakerPageUrl()).path(), QStringLiteral("/toppage/"));
    QVERIFY(dlg.isVisible());
    dlg.DestroyWindow();
}

QTEST_MAIN(TestMainWindow)
#include "test_mainwindow.moc"
