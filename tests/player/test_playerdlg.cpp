#include <QCloseEvent>
#include <algorithm>
#include <QContextMenuEvent>
#include <QDialog>
#include <QRegularExpression>
#include <QMenu>
#include <QTimer>
#include <QTemporaryDir>
#include <QTest>

#include "player/PlayerDlg.h"
#include "player/Shockwaveflash1.h"
#include "res/ProgramIcon.h"
#include "res/Resource.h"
#include "support/XWindows.h"

class TestPlayerDlg : public QObject {
    Q_OBJECT

    static void fits(CPlayerDlg &d) {
        QVERIFY(d.Flash());
        QTRY_COMPARE(d.Flash()->geometry(), d.rect());
    }

private slots:
    void initTestCase() {
        qputenv("ZEMBRIN_NO_AUDIO", "1");
        qputenv("ZEMBRIN_PLAYER_ORIGIN", "http://127.0.0.1:9/");
    }

    void movieUrl_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("url");
        const QString q = QStringLiteral("?version=3&rel=0&autoplay=1&loop=1");
        const QString p = QStringLiteral("http://127.0.0.1:9/v/");
        QTest::newRow("id") << QStringLiteral("AbCdEfGhIjK") << p + "AbCdEfGhIjK" + q;
        QTest::newRow("empty") << QString() << p + q;
        QTest::newRow("blanks") << QStringLiteral(" a b ") << p + " a b " + q;
        QTest::newRow("ampersand") << QStringLiteral("a&b=c") << p + "a&b=c" + q;
        QTest::newRow("hash") << QStringLiteral("a#b") << p + "a#b" + q;
    }
    void movieUrl() {
        QFETCH(QString, id);
        QFETCH(QString, url);
        QCOMPARE(MovieUrl(id), url);
    }

    void windowFromTheLayout() {
        CPlayerDlg d;
        QVERIFY(!d.Flash());
        d.Create(nullptr);
        QVERIFY(!d.isVisible());  // created hidden, shown by its owner
        QVERIFY(d.isWindow());
        QVERIFY(!d.parentWidget());
        QCOMPARE(d.windowTitle(), QStringLiteral("Player"));
        QVERIFY(!d.windowIcon().isNull());
        QVERIFY(d.windowFlags() & Qt::WindowMinimizeButtonHint);
        QVERIFY(d.windowFlags() & Qt::WindowMaximizeButtonHint);
        QVERIFY(d.Flash());
        QCOMPARE(d.GetDlgItem(IDC_MOVIE), d.Flash());
        // The control got the settings from the initial properties.
        QVERIFY(d.Engine()->Settings().loop);
        QVERIFY(!d.Engine()->Settings().allowFullScreen);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        // Its engine starts once the window is up.
        QTRY_VERIFY_WITH_TIMEOUT(d.Engine()->HasCore(), 10000);
        QTRY_COMPARE(d.Engine()->PropertyText("loop-file"), QStringLiteral("inf"));
        fits(d);
    }

    void controlFollowsEverySize() {
        CPlayerDlg d;
        d.Create(nullptr);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        d.resize(517, 283);
        fits(d);
        QCOMPARE(d.Flash()->size(), QSize(517, 283));
        d.setGeometry(40, 50, 301, 199);
        fits(d);
        // Without a window manager the maximised state keeps the size; the state change
        // must still leave the control fitted.
        d.showMaximized();
        QTest::qWait(200);
        fits(d);
        d.showMinimized();
        QTest::qWait(200);
        d.showNormal();
        QTest::qWait(200);
        fits(d);
    }

    // The window manager and the task bar take the icon from the X server, at every size the
    // program ships.
    void iconReachesTheXServer() {
        CPlayerDlg d;
        d.Create(nullptr);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        int exitCode = 0;
        // -len: all of it; xprop reads only the first part of a long property by default.
        const QString wid = QString::number(d.winId());
        QList<int> sizes;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                const QString out = QString::fromLatin1(
                    runTool(QStringLiteral("xprop"), {QStringLiteral("-len"), QStringLiteral("1000000"), QStringLiteral("-id"), wid, QStringLiteral("_NET_WM_ICON")}, &exitCode));
                sizes.clear();
                static const QRegularExpression icon(QStringLiteral(R"(Icon \((\d+) x (\d+)\))"));
                for (auto m = icon.globalMatch(out); m.hasNext();) {
                    const auto one = m.next();
                    if (one.captured(1) == one.captured(2)) sizes << one.captured(1).toInt();
                }
                std::sort(sizes.begin(), sizes.end());
                return exitCode == 0 && !sizes.isEmpty();
            }(),
            15000);
        QCOMPARE(sizes, ProgramIconSizes());
    }

    void userCannotCloseIt() {
        CPlayerDlg d;
        d.Create(nullptr);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QVERIFY(!d.close());
        QVERIFY(d.isVisible());
        QCloseEvent e;
        QApplication::sendEvent(&d, &e);
        QVERIFY(!e.isAccepted());
        d.activateWindow();
        QTest::keyClick(&d, Qt::Key_Escape);
        QTest::keyClick(d.Flash(), Qt::Key_Escape);
        // The close box, as a window manager reports it. A plain window asked the same way
        // right after shows that the request arrives: once it has closed, ours was handled.
        QDialog plain;
        plain.show();
        QVERIFY(QTest::qWaitForWindowExposed(&plain));
        QVERIFY(requestWindowClose(&d));
        QVERIFY(requestWindowClose(&plain));
        QTRY_VERIFY_WITH_TIMEOUT(!plain.isVisible(), 10000);
        QVERIFY(d.isVisible());
        QCOMPARE(d.result(), 0);
    }

    void contextMenuPlaysPausesAndLoops() {
        CPlayerDlg d;
        d.Create(nullptr);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        CShockwaveflash1 *flash = d.Flash();
        QTRY_VERIFY_WITH_TIMEOUT(flash->Engine().HasCore(), 10000);
        const PlaybackState &state = flash->Engine().State();
        QStringList texts;
        bool loopTicked = false;
        // Opens the menu, notes its items and picks the one named `pick`.
        auto choose = [&](const QString &pick) {
            texts.clear();
            QTimer::singleShot(100, this, [&texts, &loopTicked, pick] {
                auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
                if (!menu) return;
                for (QAction *a : menu->actions()) {
                    texts << a->text();
                    if (a->text() == QStringLiteral("ループ再生")) loopTicked = a->isChecked();
                    if (a->text() == pick) menu->setActiveAction(a);
                }
                QTest::keyClick(menu, Qt::Key_Return);
            });
            QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(10, 10), flash->mapToGlobal(QPoint(10, 10)));
            QApplication::sendEvent(flash, &e);
        };
        QVERIFY(state.loop && !state.paused);
        choose(QStringLiteral("ループ再生"));
        // Play/pause, loop, the speeds, next and previous, the captions and the quality; no full
        // screen, which the initial properties do not allow.
        QCOMPARE(texts, (QStringList{QStringLiteral("一時停止"), QStringLiteral("ループ再生"), QStringLiteral("再生速度"),
                                     QStringLiteral("次へ"), QStringLiteral("前へ"), QStringLiteral("字幕"),
                                     QStringLiteral("画質")}));
        QVERIFY(loopTicked);
        QTRY_COMPARE(flash->Engine().PropertyText("loop-file"), QStringLiteral("no"));
        QTRY_COMPARE(flash->Engine().PropertyText("keep-open"), QStringLiteral("yes"));
        // The menu shows what the engine last reported, not what it asks the core.
        QTRY_VERIFY(!state.loop);
        choose(QStringLiteral("一時停止"));
        QVERIFY(!loopTicked);
        QTRY_COMPARE(flash->Engine().PropertyText("pause"), QStringLiteral("yes"));
        QTRY_VERIFY(state.paused);
        choose(QStringLiteral("ループ再生"));
        QCOMPARE(texts.value(0), QStringLiteral("再生"));
        QTRY_COMPARE(flash->Engine().PropertyText("loop-file"), QStringLiteral("inf"));
        QTRY_VERIFY(state.loop);
        choose(QStringLiteral("再生"));
        QCOMPARE(texts.value(0), QStringLiteral("再生"));
        QVERIFY(loopTicked);
        QTRY_COMPARE(flash->Engine().PropertyText("pause"), QStringLiteral("no"));
        QTRY_VERIFY(!state.paused);
    }
};

QTEST_MAIN(TestPlayerDlg)
#include "test_playerdlg.moc"
