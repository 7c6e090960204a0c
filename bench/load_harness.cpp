// Load to first frame through the program's own Load flow: the control panel in a host
// window, the ID typed into its box, OnLoad (title lookup, play, history), timed to the
// movie control's movieStarted. Usage: load_harness ID... (origins from the environment).
// BENCH_TO_PICTURE=1: timed on to the movie's first picture (libmpv's playback-restart after it
// opened) instead.
// BENCH_TYPE_AHEAD_MS=N: the ID is typed key by key N ms before Load (the lookup made before
// Load has its chance); without it the box is filled and Load pressed at once. Each timed Load
// prints "LOAD <id> <ms>" and "AT <id> <Unix time of the Load>".
// BENCH_SEEK_FRACTION=F: once each movie plays, it is sent to that fraction of its length and
// timed until it plays there, libmpv's playback-restart ("SEEK <id> <ms>").
// BENCH_QUALITY_SWITCH=FROM,TO: the IDs in pairs, each timed to its picture (the playback-restart
// after its movie opened): the first of a pair a cold Load at quality TO ("COLD <id> <ms>"), the
// second loaded at FROM and, once it plays, switched to TO ("SWITCH <id> <ms> <from-s> <to-s>",
// the places before and after); the first pair is a warm-up.
// BENCH_PLAY_MS=N: each movie plays N ms after it started, then its frames dropped are printed
// ("DROPS <id> <frame-drop-count> <decoder-frame-drop-count> <vd-lavc-threads> <time-pos>").
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include "HarnessSetup.h"
#include "player/Shockwaveflash1.h"
#include "video/ControlDlg.h"
#include "res/Resource.h"

namespace {
void qualitySwitch(CControlDlg &control, QLineEdit *box, MovieEngine &e, const QStringList &ids, int from, int to) {
    for (int i = 0; i + 1 < ids.size(); i += 2) {
        idle(300);
        e.SetQuality(to);
        box->setText(ids[i]);
        const qint64 cold = toPicture(e, [&] { control.OnLoad(); });
        if (!cold) qFatal("the cold load of %s failed: %s", qPrintable(ids[i]), qPrintable(e.ErrorText()));
        e.SetQuality(from);
        box->setText(ids[i + 1]);
        if (!toPicture(e, [&] { control.OnLoad(); }) || !waitFor([&] { return e.State().timePos > 3; }, 20000))
            qFatal("the load of %s at %d lines did not play", qPrintable(ids[i + 1]), from);
        idle(500);
        const double before = e.State().timePos;
        const qint64 change = toPicture(e, [&] { e.SetQuality(to); });
        if (!change) qFatal("the switch of %s failed: %s", qPrintable(ids[i + 1]), qPrintable(e.ErrorText()));
        if (i == 0) continue;  // the warm-up
        std::printf("COLD %s %.3f\n", qPrintable(ids[i]), cold / 1e6);
        std::printf("SWITCH %s %.3f %.2f %.2f\n", qPrintable(ids[i + 1]), change / 1e6, before, e.State().timePos);
        std::fflush(stdout);
    }
}
}  // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    const HarnessSetUp setUp;

    QWidget host;
    CControlDlg control;
    control.Create(&host);
    control.show();
    host.show();
    CShockwaveflash1 *flash = static_cast<CPlayerDlg *>(control.PlayerWindow())->Flash();
    waitForRenderer(flash ? &flash->Engine() : nullptr);
    std::printf("PLAYER %d %d\n", flash->width(), flash->height());

    auto *box = control.Item<QLineEdit>(IDC_VIDEOID);
    const QStringList ids = loadIds();
    const int typeAheadMs = qEnvironmentVariableIntValue("BENCH_TYPE_AHEAD_MS");
    const double seekTo = qEnvironmentVariable("BENCH_SEEK_FRACTION").toDouble();
    const bool toFirstPicture = qEnvironmentVariableIntValue("BENCH_TO_PICTURE") == 1;
    if (const QStringList heights = qEnvironmentVariable("BENCH_QUALITY_SWITCH").split(QLatin1Char(','));
        heights.size() == 2) {
        qualitySwitch(control, box, flash->Engine(), ids, heights[0].toInt(), heights[1].toInt());
        control.DestroyWindow();
        return 0;
    }
    for (int i = 0; i < ids.size(); ++i) {
        idle(300);
        if (typeAheadMs > 0) {
            box->clear();
            box->setFocus();
            for (const QChar c : ids[i]) {  // as keys: each one an edit of the user's
                QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
                QCoreApplication::sendEvent(box, &press);
            }
            idle(typeAheadMs);
        } else {
            box->setText(ids[i]);
        }
        qint64 took = 0;
        timespec wall{};
        const auto load = [&] {
            clock_gettime(CLOCK_REALTIME, &wall);
            control.OnLoad();
        };
        if (toFirstPicture) {
            took = toPicture(flash->Engine(), load);
        } else {
            const qint64 t0 = monotonicNs();
            const qint64 t1 = stampOf(flash, &CShockwaveflash1::movieStarted, 20000, load);
            took = t1 ? t1 - t0 : 0;
        }
        if (!took) qFatal("load of %s failed: %s", qPrintable(ids[i]), qPrintable(flash->Engine().ErrorText()));
        if (i == 0) {
            std::printf("WARMUP\n");
        } else {
            printLoad(ids[i], took);
            // The wall clock at Load, to set beside the start time a host reports.
            std::printf("AT %s %.3f\n", qPrintable(ids[i]), wall.tv_sec + wall.tv_nsec / 1e9);
        }
        if (const int playMs = qEnvironmentVariableIntValue("BENCH_PLAY_MS"); playMs > 0) {
            MovieEngine &e = flash->Engine();
            idle(playMs);
            std::printf("DROPS %s %s %s %s %.2f\n", qPrintable(ids[i]), qPrintable(e.PropertyText("frame-drop-count")),
                        qPrintable(e.PropertyText("decoder-frame-drop-count")),
                        qPrintable(e.PropertyText("vd-lavc-threads")), e.State().timePos);
            std::fflush(stdout);
        }
        if (seekTo > 0) {
            MovieEngine &e = flash->Engine();
            if (!waitFor([&] { return e.State().duration > 0 && e.State().timePos > 1; }, 20000)) qFatal("no play");
            qint64 s0 = 0;
            const qint64 s1 = stampOf(&e, &MovieEngine::playbackRestarted, 30000, [&] {
                s0 = monotonicNs();
                e.SeekToFraction(seekTo);
            });
            if (!s1) qFatal("the seek of %s never landed", qPrintable(ids[i]));
            if (i > 0) std::printf("SEEK %s %.3f\n", qPrintable(ids[i]), (s1 - s0) / 1e6);
            std::fflush(stdout);
        }
    }
    control.DestroyWindow();
    return 0;
}
