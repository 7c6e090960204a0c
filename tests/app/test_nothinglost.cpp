// The real program on an X server of the test's own: what a Load leaves in the files when the
// program dies at once (SIGKILL, or its X server gone), and that the windows stay alive while a
// lookup waits on a dripping feed. Real key events and clicks (xdotool), screenshots (import).
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

#include "platform/DialogTemplate.h"
#include "res/Resource.h"
#include "res/Templates.h"
#include "support/Clip.h"
#include "support/LocalService.h"
#include "support/PrivateDisplay.h"
#include "support/PanelInput.h"
#include "support/RunningProgram.h"
#include "support/TestFiles.h"
#include "support/XWindows.h"

namespace {
const QString kClip = QStringLiteral("Clip0000001");
const QString kSlow = QStringLiteral("SlowVideo01");

// The program on the test's display, against the given origins.
void prepare(RunningProgram &program, const QString &feed, const QString &player) {
    program.setOrigins(feed, player);
    program.env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
}
}  // namespace

class TestNothingLost : public QObject {
    Q_OBJECT
    QTemporaryDir m_catalog;

private slots:
    void initTestCase() {
        for (const char *tool : {"Xvfb", "xdotool", "import", "ffmpeg"})
            QVERIFY2(!QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty(), tool);
        QVERIFY(MakeClip(m_catalog.filePath(kClip + QStringLiteral(".mp4")), 3, QStringLiteral("320x240")));
        QVERIFY(LocalService::writeTitle(m_catalog.path(), kClip, QStringLiteral("試験 & 記録")));
        QVERIFY(LocalService::writeTitle(m_catalog.path(), kSlow, QStringLiteral("遅い")));
    }

    void filesHoldALoadWhenTheProgramDies_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("SIGKILL") << QStringLiteral("kill");
        QTest::newRow("its X server ended") << QStringLiteral("display");
    }
    void filesHoldALoadWhenTheProgramDies() {
        QFETCH(QString, how);
        PrivateDisplay display;
        QVERIFY2(display.isRunning(), qPrintable(display.errorString()));
        LocalService service(m_catalog.path());
        QVERIFY2(service.isRunning(), qPrintable(service.errorString()));
        RunningProgram program;
        prepare(program, service.origin(), service.origin());
        QVERIFY2(program.startWithWindows({}, false), qPrintable(program.why()));
        const QString main = program.main;

        typeVideoId(main, kClip);
        pressLoad(main);
        // The feed writes the title "試験 &amp; 記録"; the file keeps it so.
        // The Player asks for the movie once the Load has played, recorded and set the video.
        QTRY_VERIFY_WITH_TIMEOUT(service.countRequests(QStringLiteral("GET /v/") + kClip) > 0, 20000);

        if (how == QLatin1String("kill")) {
            QCOMPARE(::kill(program.process.processId(), SIGKILL), 0);
        } else {
            display.end();
        }
        QVERIFY2(program.process.waitForFinished(20000), qPrintable(program.why()));

        QCOMPARE(readFile(program.filePath(QStringLiteral("Zembrin.ini"))), QByteArray("[SYSTEM]\r\nVIDEOID=") + kClip.toUtf8() + "\r\n");
        QCOMPARE(readFile(program.filePath(QStringLiteral("History.ini"))),
                 QByteArray("[SYSTEM]\r\nCOUNT=1\r\n[ITEM0]\r\nVIDEOID=") + kClip.toUtf8() +
                     "\r\nTITLE=" + QStringLiteral("試験 &amp; 記録").toUtf8() + "\r\n");
    }

    void windowsStayAliveWhileALookupWaits() {
        PrivateDisplay display;
        QVERIFY2(display.isRunning(), qPrintable(display.errorString()));
        // The feed drips one byte a second; the movies come from a second, normal service.
        LocalService feed(m_catalog.path(), QStringLiteral("slow"));
        LocalService movies(m_catalog.path());
        QVERIFY2(feed.isRunning(), qPrintable(feed.errorString()));
        QVERIFY2(movies.isRunning(), qPrintable(movies.errorString()));
        RunningProgram program;
        // Forms that a save rewrites, so the saves at the end show.
        QVERIFY(program.writeBeside(QStringLiteral("Zembrin.ini"), "[SYSTEM]\nVIDEOID = \"StoredId001\"\n"));
        QVERIFY(program.writeBeside(QStringLiteral("History.ini"),
                                    "[SYSTEM]\nCOUNT=2\n[ITEM0]\nVIDEOID=" + kClip.toUtf8() + "\nTITLE=t0\n"));
        prepare(program, feed.origin(), movies.origin());
        QVERIFY2(program.startWithWindows(), qPrintable(program.why()));
        const QString main = program.main, player = program.player;
        // No window manager: everything starts centred; the Player went to the corner, the main
        // window goes beside it.
        xdo({QStringLiteral("windowmove"), main, QStringLiteral("800"), QStringLiteral("0")});

        // Play the recorded video from the history window: no lookup.
        clickControl(main, ControlPanelTemplate(), IDC_HISTORY);
        const QString history = windowIds(QStringLiteral("再生履歴")).value(0);
        QVERIFY2(!history.isEmpty(), "the history window did not appear");
        xdo({QStringLiteral("windowmove"), history, QStringLiteral("0"), QStringLiteral("500")});
        const DialogTemplate &ht = HistoryTemplate();
        const QRect list = DialogUnitsOf(TemplateFont(ht)).toPixels(ht.controls.back().rect);
        // Into the list's empty lower part, then Home selects row 0.
        clickAt(history, QPoint(list.center().x(), list.bottom() - 30));
        xdo({QStringLiteral("key"), QStringLiteral("Home")});
        clickControl(history, ht, IDC_PLAY);
        QImage first;
        QTRY_VERIFY_WITH_TIMEOUT((first = grabWindow(player), pictureShare(first) > 0.5), 20000);

        // A Load that waits on the feed.
        typeVideoId(main, kSlow);
        pressLoad(main);
        QTRY_VERIFY_WITH_TIMEOUT(connectedTo(feed.port()), 15000);
        first = grabWindow(player);
        QImage later;
        QTRY_VERIFY_WITH_TIMEOUT((later = grabWindow(player), later.size() == first.size() && later != first), 15000);
        QVERIFY(pictureShare(later) > 0.5);
        // Both pictures were taken while the request was still open.
        QVERIFY(connectedTo(feed.port()));
        QCOMPARE(feed.requestLines(), QStringList());

        // A second Load meanwhile starts nothing; Esc ends the lookup and the program.
        pressLoad(main);
        clickAt(main, QPoint(3, 3));
        xdo({QStringLiteral("key"), QStringLiteral("Escape")});
        // The feed would hold the lookup for its 30 s time-out.
        QVERIFY2(program.process.waitForFinished(10000), qPrintable(QStringLiteral("Esc did not end the program: ") + program.why()));
        QCOMPARE(program.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.process.exitCode(), 0);

        // Beside them, where the windows were left and where the clip stopped.
        QVERIFY(readFile(program.filePath(QStringLiteral("Zembrin.ini"))).startsWith(QByteArray("[SYSTEM]\nVIDEOID=") + kClip.toUtf8() + "\nPLAYERX="));
        const QByteArray historyText = readFile(program.filePath(QStringLiteral("History.ini")));
        QVERIFY2(QRegularExpression(QStringLiteral("^\\[SYSTEM\\]\nCOUNT=2\n\\[ITEM0\\]\nVIDEOID=%1\nTITLE=t0\n"
                                                   "(POSITION=\\d+\nPOSITIONID=%1\n)?\\[ITEM1\\]\nVIDEOID=\nTITLE=\n$").arg(kClip))
                     .match(QString::fromUtf8(historyText)).hasMatch(), historyText);

        // The service logs a request once the program has gone from it; a dropped second one
        // would show as a second line within the drip's second.
        QVERIFY(feed.waitForRequests(1, 10000));
        QTest::qWait(2500);
        const QStringList lines = feed.requestLines();
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().startsWith(QStringLiteral("GET /feeds/api/videos/") + kSlow), qPrintable(lines.first()));
    }
};

QTEST_MAIN(TestNothingLost)
#include "test_nothinglost.moc"
