// The real program pointed at the bridge, the bridge in front of a watch site of our own and
// resolving with the real yt-dlp: an ID typed and Load clicked (xdotool) plays, and the history
// the program saves holds the title yt-dlp found.
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <csignal>

#include "platform/Profile.h"
#include "res/Resource.h"
#include "res/Templates.h"
#include "support/Clip.h"
#include "support/LocalService.h"
#include "support/PanelInput.h"
#include "support/RunningProgram.h"
#include "support/XWindows.h"

namespace {
const QString kId = QStringLiteral("LiveBridge1");
const QString kTitle = QStringLiteral("実番組 & 橋渡し");
const QString kStored = QStringLiteral("実番組 &amp; 橋渡し");  // titles keep their references
}  // namespace

class TestBridgedProgram : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("No X display (Xvfb could not start): this test drives the real program's windows.");
        for (const char *tool : {"xdotool", "import", "ffmpeg", "yt-dlp"})
            QVERIFY2(!QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty(), tool);
    }

    void typeLoadWatchAndClose() {
        QTemporaryDir catalog;
        QVERIFY(MakeClip(catalog.filePath(kId + QStringLiteral(".mp4")), 3, QStringLiteral("320x240")));
        QVERIFY(LocalService::writeTitle(catalog.path(), kId, kTitle));
        LocalService site(catalog.path());
        QVERIFY2(site.isRunning(), qPrintable(site.errorString()));
        LocalService bridge(LocalService::Bridge{site.origin() + QStringLiteral("/watch?v={id}"), QString(), {}});
        QVERIFY2(bridge.isRunning(), qPrintable(bridge.errorString()));

        RunningProgram run;
        run.setOrigins(bridge.origin(), bridge.origin());
        QVERIFY2(run.startWithWindows(), qPrintable(run.why()));
        const QString &main = run.main, &player = run.player;

        QVERIFY(typeVideoId(main, kId));
        QVERIFY(pressLoad(main));

        // The movie came from the site, after the bridge's one resolve.
        QTRY_VERIFY_WITH_TIMEOUT(site.requestLines().join(QLatin1Char('\n')).contains(QStringLiteral("GET /v/") + kId),
                                 30000);
        QVERIFY2(showsMovingPicture([&player] { return grabWindow(player); }, 0.5), "the Player shows no moving picture");
        QCOMPARE(bridge.requestLines().filter(QStringLiteral("RESOLVE ")).size(), 1);

        // SIGTERM closes the main window as its close box does: both files saved.
        QVERIFY2(run.end(SIGTERM, 15000), qPrintable(run.why()));
        const QString hist = run.filePath(QStringLiteral("History.ini"));
        QCOMPARE(GetPrivateProfileInt(QStringLiteral("SYSTEM"), QStringLiteral("COUNT"), 0, hist), 1);
        QCOMPARE(GetPrivateProfileString(QStringLiteral("ITEM0"), QStringLiteral("VIDEOID"), QString(), 260, hist), kId);
        // yt-dlp 2023's HTML5 extractor numbers the videos of a page, even a single one.
        const QString title = GetPrivateProfileString(QStringLiteral("ITEM0"), QStringLiteral("TITLE"), QString(), 260, hist);
        QVERIFY2(title == kStored || title == kStored + QStringLiteral(" (1)"), qPrintable(title));
    }
};

QTEST_MAIN(TestBridgedProgram)
#include "test_bridgedprogram.moc"
