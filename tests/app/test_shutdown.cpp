// SIGTERM to the real program in the states a shutdown can find it in: it closes through the
// main window's close box, so both files are saved, and ends with code 0.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <unistd.h>

#include <curl/curl.h>

#include "res/Resource.h"
#include "res/Templates.h"
#include "support/DebugOutput.h"
#include "support/LocalService.h"
#include "support/RunningProgram.h"
#include "support/TestFiles.h"
#include "support/XWindows.h"

namespace {
const QString kId = QStringLiteral("SlowVideo01");

// Clicks a control of the control panel inside the main window `wid`.
bool clickPanelControl(const QString &wid, int id) { return clickControl(wid, ControlPanelTemplate(), id); }

}  // namespace

class TestShutdown : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) QSKIP("No X display: the program needs one.");
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty(), "xdotool");
    }

    void sigtermClosesThroughTheCloseBox_data() {
        QTest::addColumn<QString>("state");
        QTest::newRow("main window idle") << QStringLiteral("idle");
        QTest::newRow("history window open") << QStringLiteral("history");
        QTest::newRow("message box open") << QStringLiteral("message");
        QTest::newRow("About box open") << QStringLiteral("about");
        QTest::newRow("Load waiting on a slow feed") << QStringLiteral("load");
    }
    void sigtermClosesThroughTheCloseBox() {
        QFETCH(QString, state);
        QTemporaryDir catalog;
        QVERIFY(LocalService::writeTitle(catalog.path(), kId, QStringLiteral("遅い")));
        LocalService service(catalog.path(), QStringLiteral("slow"));
        QVERIFY2(service.isRunning(), qPrintable(service.errorString()));

        // Both files in forms a save rewrites, so a save shows.
        RunningProgram program;
        const QString settings = program.filePath(QStringLiteral("Zembrin.ini"));
        const QString history = program.filePath(QStringLiteral("History.ini"));
        QVERIFY(writeFile(settings, "[SYSTEM]\nVIDEOID = \"StoredId001\"\n"));
        QVERIFY(writeFile(history, "[SYSTEM]\nCOUNT=2\n[ITEM0]\nVIDEOID=Hist0000001\nTITLE=t0\n"));

        program.setOrigins(service.origin(), service.origin());
        // Debug mode keeps our stdout: the lookup's diagnostic says how the request ended.
        program.withoutTerminal();
        const bool debug = state == QLatin1String("load");
        QVERIFY2(program.startWithWindows(debug ? QStringList{QStringLiteral("-Q472")} : QStringList(), false),
                 qPrintable(program.why()));
        const QString main = program.main;

        if (state == QLatin1String("history")) {
            QVERIFY(clickPanelControl(main, IDC_HISTORY));
            QVERIFY2(!windowIds(QStringLiteral("再生履歴")).isEmpty(), "the history window did not appear");
        } else if (state == QLatin1String("message")) {
            // Load with an empty box: the format message.
            QVERIFY(clickPanelControl(main, IDC_VIDEOID));
            xdo({QStringLiteral("key"), QStringLiteral("ctrl+a"), QStringLiteral("BackSpace")});
            QVERIFY(clickPanelControl(main, IDC_LOAD));
            QTRY_COMPARE_WITH_TIMEOUT(windowIds(QStringLiteral("Zembrin"), false).size(), 2, kWindowDeadlineMs);
        } else if (state == QLatin1String("about")) {
            // The window menu's last item, clicked once the menu is on the screen: keys typed
            // before it opens would go to the main window.
            const QStringList before = visibleWindowsOf(program.process.processId());
            clickAt(main, QPoint(3, 3), QStringLiteral("3"));
            const QString menu = newWindowOf(program.process.processId(), before);
            QVERIFY2(!menu.isEmpty(), "the window menu did not appear");
            const QSize size = windowSize(menu);
            QVERIFY(size.height() > 20);
            clickAt(menu, QPoint(size.width() / 2, size.height() - 10));
            QVERIFY2(!windowIds(QStringLiteral("バージョン情報 Zembrin")).isEmpty(), "the About box did not appear");
        } else if (state == QLatin1String("load")) {
            QVERIFY(clickPanelControl(main, IDC_VIDEOID));
            xdo({QStringLiteral("key"), QStringLiteral("ctrl+a"), QStringLiteral("BackSpace")});
            xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("10"), kId});
            QVERIFY(clickPanelControl(main, IDC_LOAD));
            // The movie's HEAD (asked beside the lookup) answered, the lookup's connection held.
            QTRY_VERIFY_WITH_TIMEOUT(!service.requestLines().filter(QStringLiteral("HEAD /v/") + kId).isEmpty() &&
                                         connectedTo(service.port()),
                                     kWindowDeadlineMs);
        }

        // A lookup would run for 30 s, and a modal window would wait for ever.
        QVERIFY2(program.end(SIGTERM, 20000), qPrintable(program.why()));

        // The ID as it was, then where the windows were left (the history window's place once
        // it has been shown).
        const QString places = state == QLatin1String("history") ? QStringLiteral("HISTORYX=-?\\d+\nHISTORYY=-?\\d+\n")
                                                                  : QString();
        const QRegularExpression expected(QStringLiteral("^\\[SYSTEM\\]\nVIDEOID=StoredId001\nPLAYERX=-?\\d+\n"
                                                         "PLAYERY=-?\\d+\nPLAYERW=\\d+\nPLAYERH=\\d+\n") + places + u'$');
        QVERIFY2(expected.match(QString::fromUtf8(readFile(settings))).hasMatch(), readFile(settings));
        QCOMPARE(readFile(history), QByteArray("[SYSTEM]\nCOUNT=2\n[ITEM0]\nVIDEOID=Hist0000001\nTITLE=t0\n"
                                               "[ITEM1]\nVIDEOID=\nTITLE=\n"));
        if (state == QLatin1String("load")) {
            // The shutdown cut the request short (the abort, not the 30 s time-out), and the
            // service saw it end.
            QCOMPARE(diagnosedError(program.process.readAllStandardOutput()), int(CURLE_ABORTED_BY_CALLBACK));
            // (The movie's HEAD, asked beside the lookup, may be logged before it.)
            const QString feed = QStringLiteral("GET /feeds/api/videos/") + kId;
            QTRY_VERIFY_WITH_TIMEOUT(!service.requestLines().filter(feed).isEmpty(), 10000);
        }
    }
};

QTEST_MAIN(TestShutdown)
#include "test_shutdown.moc"
