// Drives the real program as a person does, on the X display the suite runs on: real key
// events and mouse clicks (xdotool), screenshots of the Player window (ImageMagick's import).
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "platform/DialogTemplate.h"
#include "platform/Profile.h"
#include "res/Resource.h"
#include "res/Templates.h"
#include "support/Clip.h"
#include "support/LocalService.h"
#include "support/PanelInput.h"
#include "support/RunningProgram.h"
#include "support/XWindows.h"

namespace {
const QString kId = QStringLiteral("e2eClip0001");
const QString kTitle = QStringLiteral("エンドツーエンド試験");
}  // namespace

class TestEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("No X display (Xvfb could not start): the end-to-end test needs one.");
        for (const char *tool : {"xdotool", "import", "ffmpeg"})
            QVERIFY2(!QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty(), tool);
    }

    void typeLoadWatchAndClose() {
        QTemporaryDir catalog;
        QVERIFY(MakeClip(catalog.filePath(kId + QStringLiteral(".mp4")), 3, QStringLiteral("320x240")));
        QVERIFY(LocalService::writeTitle(catalog.path(), kId, kTitle));
        LocalService service(catalog.path());
        QVERIFY2(service.isRunning(), qPrintable(service.errorString()));

        RunningProgram run;
        run.setOrigins(service.origin(), service.origin());
        QVERIFY2(run.startWithWindows(), qPrintable(run.why()));
        const QString &main = run.main, &player = run.player;
        QProcess &program = run.process;

        // Type a watch-page URL into the VideoID box and press Load.
        const DialogTemplate &panel = ControlPanelTemplate();
        QVERIFY(typeVideoId(main, QStringLiteral("http://www.youtube.com/watch?v=") + kId + QStringLiteral("&feature=related")));
        QVERIFY(pressLoad(main));

        QVERIFY(service.waitForRequests(2, 15000));
        QTRY_VERIFY_WITH_TIMEOUT(service.requestLines().join(QLatin1Char('\n')).contains(QStringLiteral("GET /v/") + kId),
                                 15000);
        // Moving frames: two shots of the Player a moment apart differ, and both show video.
        QVERIFY2(showsMovingPicture([&player] { return grabWindow(player); }, 0.5), "the Player shows no moving picture");

        // The history window shows the row: its first row holds text, its third is empty.
        QVERIFY(clickControl(main, panel, IDC_HISTORY));
        const QString history = windowIds(QStringLiteral("再生履歴")).value(0);
        QVERIFY2(!history.isEmpty(), "the history window did not appear");
        {
            const DialogTemplate &ht = HistoryTemplate();
            const DialogUnits hu = DialogUnitsOf(TemplateFont(ht));
            const auto listCtrl = std::find_if(ht.controls.begin(), ht.controls.end(),
                                               [](const ControlTemplate &c) { return c.id == IDC_HISTORYLIST; });
            QVERIFY(listCtrl != ht.controls.end());
            const QRect list = hu.toPixels(listCtrl->rect);
            const QImage shot = grabWindow(history);
            const int rowH = hu.baseY + 6;
            auto darkIn = [&](int top) {
                int dark = 0;
                for (int y = top; y < top + rowH / 2 && y < shot.height(); ++y)
                    for (int x = list.left() + 4; x < list.left() + 90; ++x)
                        if (qGray(shot.pixel(x, y)) < 100) ++dark;
                return dark;
            };
            // Header, then row 0; scan a band under the header for text, and one further down.
            int best = 0;
            for (int y = list.top() + 16; y < list.top() + 60; y += 2) best = qMax(best, darkIn(y));
            QVERIFY2(best > 5, "no text in the first row of the history list");
            QCOMPARE(darkIn(list.top() + 8 * rowH), 0);
        }

        // Esc in the history window hides it; Esc in the main window ends the program
        // through its normal path.
        xdo({QStringLiteral("key"), QStringLiteral("Escape")});
        QTRY_VERIFY_WITH_TIMEOUT(windowIds(QStringLiteral("再生履歴"), false).isEmpty(), 5000);
        clickAt(main, QPoint(3, 3));
        xdo({QStringLiteral("key"), QStringLiteral("Escape")});
        QVERIFY2(program.waitForFinished(15000), qPrintable(QStringLiteral("Esc did not end the program: ") + run.why()));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);

        const QString ini = run.filePath(QStringLiteral("Zembrin.ini"));
        const QString hist = run.filePath(QStringLiteral("History.ini"));
        QCOMPARE(GetPrivateProfileString(QStringLiteral("SYSTEM"), QStringLiteral("VIDEOID"), QString(), 260, ini), kId);
        QCOMPARE(GetPrivateProfileInt(QStringLiteral("SYSTEM"), QStringLiteral("COUNT"), 0, hist), 1);
        QCOMPARE(GetPrivateProfileString(QStringLiteral("ITEM0"), QStringLiteral("VIDEOID"), QString(), 260, hist), kId);
        QCOMPARE(GetPrivateProfileString(QStringLiteral("ITEM0"), QStringLiteral("TITLE"), QString(), 260, hist), kTitle);
    }
};

QTEST_MAIN(TestEndToEnd)
#include "test_endtoend.moc"
