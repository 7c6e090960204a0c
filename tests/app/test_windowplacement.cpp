// Where the windows were left: the keys read and written, what counts as on a screen, the first
// start's place for the Player, and the real program given its places back.
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "desktop/WindowPlacement.h"
#include "platform/AppContext.h"
#include "platform/Profile.h"
#include "res/SettingsFile.h"
#include "support/RunningProgram.h"
#include "support/TestFiles.h"
#include "support/XWindows.h"

namespace {
// x, y, width, height of an X window, from xdotool.
QRect geometryOf(const QString &wid) {
    // The text is parsed rather than split by position, since xdotool prints Position and Geometry
    // on separate lines with other words around the numbers.
    const QByteArray out = runTool(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), wid});
    // The dot has to match line breaks for ".*" to reach from the Position line to the Geometry
    // line. The optional minus signs keep windows that start left of or above the screen.
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Position: (-?\\d+),(-?\\d+).*Geometry: (\\d+)x(\\d+)"),
                           QRegularExpression::DotMatchesEverythingOption)
            .match(QString::fromUtf8(out));
    // No match, as for a window already gone, gives a null rectangle. Its size is 0x0, so a caller
    // polling for a size simply goes round again.
    if (!m.hasMatch()) return {};
    return QRect(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
}
}  // namespace

class TestWindowPlacement : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    // A row gives the ini text, the Player rectangle expected from it, and whether a history place
    // was found. A null rectangle means the Player's place was refused as a whole.
    void keys_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QRect>("player");
        QTest::addColumn<bool>("hasHistory");
        // A negative PLAYERY is kept: reading judges only whether the numbers are usable, and
        // whether the place can be seen is tested apart, in onScreen().
        QTest::newRow("all kept") << QByteArray("[SYSTEM]\nPLAYERX=10\nPLAYERY=-20\nPLAYERW=300\nPLAYERH=200\n"
                                                "HISTORYX=5\nHISTORYY=6\n")
                                  << QRect(10, -20, 300, 200) << true;
        QTest::newRow("none") << QByteArray("[SYSTEM]\nVIDEOID=x\n") << QRect() << false;
        // One unreadable value drops all four: the three good numbers beside it must not give a
        // rectangle with a zero put in for the bad one.
        QTest::newRow("text for a number") << QByteArray("[SYSTEM]\nPLAYERX=left\nPLAYERY=1\nPLAYERW=300\nPLAYERH=200\n")
                                           << QRect() << false;
        QTest::newRow("no width") << QByteArray("[SYSTEM]\nPLAYERX=1\nPLAYERY=1\nPLAYERW=0\nPLAYERH=200\n") << QRect()
                                  << false;
        QTest::newRow("absurd size") << QByteArray("[SYSTEM]\nPLAYERX=1\nPLAYERY=1\nPLAYERW=999999\nPLAYERH=200\n")
                                     << QRect() << false;
        // A history place needs both coordinates, so HISTORYX alone counts as none.
        QTest::newRow("half a history place") << QByteArray("[SYSTEM]\nHISTORYX=5\n") << QRect() << false;
    }
    void keys() {
        QFETCH(QByteArray, file);
        QFETCH(QRect, player);
        QFETCH(bool, hasHistory);
        const QString path = m_dir.filePath(QStringLiteral("Zembrin.ini"));
        QVERIFY(writeFile(path, file));
        // The folder is set before Load(), so that the settings object reads the file just written
        // there.
        GetAppContext().CurrentDir = m_dir.path();
        SettingsFile &settings = SettingsFile::Program();
        settings.Load();
        WindowPlacement p;
        p.Load(settings);
        QCOMPARE(p.player, player);
        QCOMPARE(p.hasHistory, hasHistory);
        // Written back through the settings' owner, it reads the same, and a key written
        // meanwhile by someone else stays.
        QVERIFY(writeFile(path, "[SYSTEM]\nVIDEOID=kept\n"));
        // The file on disk was replaced after Load(), so the settings now hold older contents than
        // the disk. In the row "none" they loaded VIDEOID=x; writing back everything loaded would
        // put x over "kept", and the last check would fail.
        p.Save(settings);
        QVERIFY(settings.Save(SettingsFile::Report::LogOnly));
        settings.Load();
        WindowPlacement again;
        again.Load(settings);
        QCOMPARE(again.player, p.player);
        QCOMPARE(again.hasHistory, p.hasHistory);
        QCOMPARE(again.history, p.history);
        // Read straight from the file, not through the settings object, so the check sees what
        // really reached the disk.
        QCOMPARE(ProfileFile(path).GetString(u"SYSTEM", u"VIDEOID"), QStringLiteral("kept"));
    }

    void onScreen_data() {
        QTest::addColumn<QRect>("window");
        QTest::addColumn<bool>("on");
        // Rows are judged by the window's top left corner against two screens side by side: x 0 to
        // 1279 with y 0 to 1023, and x 1280 to 3199 with y 0 to 799.
        QTest::newRow("inside the first") << QRect(100, 100, 300, 200) << true;
        QTest::newRow("on the second") << QRect(1400, 50, 300, 200) << true;
        QTest::newRow("hanging off the right, corner on") << QRect(1200, 100, 800, 200) << true;
        // The window covers x -200 to 99 and so overlaps the first screen, yet its corner is off,
        // and that decides.
        QTest::newRow("corner left of every screen") << QRect(-200, 100, 300, 200) << false;
        QTest::newRow("far away") << QRect(5000, 5000, 300, 200) << false;
        // At x 1400 only the second screen could hold the corner, but that one ends at y 799. A
        // test against the rectangle around both screens, 3200x1024, would wrongly accept it.
        QTest::newRow("below the second, beside the first") << QRect(1400, 900, 300, 200) << false;
        QTest::newRow("title bar just above") << QRect(100, -10, 300, 200) << false;
    }
    void onScreen() {
        QFETCH(QRect, window);
        QFETCH(bool, on);
        const QList<QRect> screens{QRect(0, 0, 1280, 1024), QRect(1280, 0, 1920, 800)};
        QCOMPARE(LiesOnScreen(window, screens), on);
    }

    void firstStart_data() {
        QTest::addColumn<QRect>("main");
        QTest::addColumn<QPoint>("player");
        const QSize size(400, 300);
        // Right edge 100+300=400 plus a gap of 8 gives x 408, and 408+400=808 fits in 1280. Below
        // would fit as well, so the right is preferred.
        QTest::newRow("room on the right") << QRect(100, 100, 300, 150) << QPoint(408, 100);
        // On the right the Player would end at 800+300+8+400=1508, past 1280. Below it starts at
        // 100+150+8=258 and ends at 558. The left has room too, so below comes before left.
        QTest::newRow("room below only") << QRect(800, 100, 300, 150) << QPoint(800, 258);
        // The right would end at 1608 and below at 700+100+8+300=1108, past 1024. What remains is
        // the left: 1000-8-400=592.
        QTest::newRow("room on the left only") << QRect(1000, 700, 200, 100) << QPoint(592, 700);
    }
    void firstStart() {
        QFETCH(QRect, main);
        QFETCH(QPoint, player);
        const QRect screen(0, 0, 1280, 1024);
        const QPoint at = BesideMainWindow(main, QSize(400, 300), screen);
        QCOMPARE(at, player);
        QVERIFY(!QRect(at, QSize(400, 300)).intersects(main));
    }

    // The history window goes back where it was left only when that place lies on a screen;
    // otherwise it stays where it would have been.
    void historyOnlyOnAScreen_data() {
        QTest::addColumn<QPoint>("kept");
        QTest::addColumn<bool>("moved");
        QTest::newRow("on the screen") << QPoint(40, 60) << true;
        QTest::newRow("hanging off the right, corner on") << QPoint(1200, 60) << true;
        QTest::newRow("off every screen") << QPoint(6000, 60) << false;
        QTest::newRow("above every screen") << QPoint(40, -3000) << false;
    }
    void historyOnlyOnAScreen() {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) QSKIP("No X display: the windows need one.");
        QFETCH(QPoint, kept);
        QFETCH(bool, moved);
        // The rows rely on this size: 1200 is on the screen and 6000 off it. On another display
        // the test fails here, with a clear reason, and not at the last line.
        QCOMPARE(QGuiApplication::primaryScreen()->availableGeometry(), QRect(0, 0, 1280, 1024));
        QWidget main, player, history;
        main.resize(300, 100);
        player.resize(400, 300);
        history.resize(400, 300);
        // A place that no row uses, so a window left alone can be told from one that was moved.
        const QPoint before(77, 88);
        history.move(before);
        WindowPlacement placement;
        placement.hasHistory = true;
        placement.history = kept;
        PlaceWindows(placement, &main, &player, &history);
        QCOMPARE(history.pos(), moved ? kept : before);
    }

    // The real program: its Player where it was left, or, when that is off every screen, its
    // size only; and the places written at the end.
    void programPlacesThePlayer_data() {
        QTest::addColumn<int>("x");
        QTest::addColumn<bool>("restored");
        QTest::newRow("on the screen") << 420 << true;
        QTest::newRow("off every screen") << 6000 << false;
    }
    void programPlacesThePlayer() {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) QSKIP("No X display: the program needs one.");
        QFETCH(int, x);
        QFETCH(bool, restored);
        RunningProgram program;
        const QString settings = program.filePath(QStringLiteral("Zembrin.ini"));
        QVERIFY(writeFile(settings, QStringLiteral("[SYSTEM]\nVIDEOID=\nPLAYERX=%1\nPLAYERY=330\nPLAYERW=360\nPLAYERH=250\n")
                                        .arg(x).toUtf8()));
        program.setOrigins(QStringLiteral("http://127.0.0.1:9"), QStringLiteral("http://127.0.0.1:9"));
        QVERIFY2(program.start(), qPrintable(program.why()));
        // The Player title is shared with nothing else this test starts; its place settles
        // once the program has placed it.
        // Each look asks the X server afresh: the same window at the same place twice in a row
        // is a place that has settled, not a moment of the window manager's.
        QString player;
        QRect shown;
        const bool settled = QTest::qWaitFor(
            [&] {
                const QString id = windowIds(QStringLiteral("Player"), false).value(0);
                const QRect at = id.isEmpty() ? QRect() : geometryOf(id);
                const bool same = !id.isEmpty() && id == player && at == shown && at.size() == QSize(360, 250);
                player = id;
                shown = at;
                return same;
            },
            30000);
        QVERIFY2(settled, qPrintable(QStringLiteral("Player %1 at %2,%3 %4x%5").arg(player).arg(shown.x()).arg(shown.y())
                                         .arg(shown.width()).arg(shown.height())));
        if (restored) QCOMPARE(shown.topLeft(), QPoint(x, 330));
        else QVERIFY2(shown.x() < 1280, qPrintable(QString::number(shown.x())));

        QVERIFY2(program.end(), qPrintable(program.why()));
        GetAppContext().CurrentDir = QFileInfo(settings).absolutePath();
        SettingsFile::Program().Load();
        WindowPlacement saved;
        saved.Load(SettingsFile::Program());
        QCOMPARE(saved.player, shown);
    }
};

QTEST_MAIN(TestWindowPlacement)
#include "test_windowplacement.moc"
