// Load to first frame through the program's own Load flow: the control panel in a host
// window, the ID typed into its box, OnLoad (title lookup, play, history), timed to the
// movie control's movieStarted. Usage: load_harness ID... (origins from the environment).
// BENCH_TYPE_AHEAD_MS=N: the ID is typed key by key N ms before Load (the lookup made before
// Load has its chance); without it the box is filled and Load pressed at once.
// BENCH_SEEK_FRACTION=F: once each movie plays, it is sent to that fraction of its length and
// timed until it plays there ("SEEK <id> <ms>").
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <clocale>

#include "LoadTiming.h"
#include "platform/AppContext.h"
#include "player/MovieEngine.h"
#include "player/Shockwaveflash1.h"
#include "video/ControlDlg.h"
#include "res/Resource.h"

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QTemporaryDir dir;
    GetAppContext().CurrentDir = dir.path();  // settings and history files go here

    QWidget host;
    CControlDlg control;
    control.Create(&host);
    control.show();
    host.show();
    CShockwaveflash1 *flash = control.m_playerDlg.Flash();
    if (!flash || !waitFor([&] { return flash->Engine().HasRenderer(); }, 10000)) qFatal("no render context");
    std::printf("PLAYER %d %d\n", flash->width(), flash->height());

    auto *box = control.Item<QLineEdit>(IDC_VIDEOID);
    const QStringList ids = loadIds();
    const int typeAheadMs = qEnvironmentVariableIntValue("BENCH_TYPE_AHEAD_MS");
    const double seekTo = qEnvironmentVariable("BENCH_SEEK_FRACTION").toDouble();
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
        qint64 t0 = 0;
        const qint64 t1 = stampOf(flash, &CShockwaveflash1::movieStarted, 20000, [&] {
            t0 = monotonicNs();
            control.OnLoad();
        });
        if (!t1) qFatal("load of %s failed: %s", qPrintable(ids[i]), qPrintable(flash->Engine().ErrorText()));
        if (i == 0) std::printf("WARMUP\n");
        else printLoad(ids[i], t1 - t0);
        if (seekTo > 0) {
            MovieEngine &e = flash->Engine();
            if (!waitFor([&] { return e.State().duration > 0 && e.State().timePos > 1; }, 20000)) qFatal("no play");
            const double target = e.State().duration * seekTo;
            const qint64 s0 = monotonicNs();
            e.SeekToFraction(seekTo);
            if (!waitFor([&] { return e.State().timePos >= target - 0.05 && e.State().timePos < target + 5; }, 30000))
                qFatal("the seek of %s never landed", qPrintable(ids[i]));
            if (i > 0) std::printf("SEEK %s %.3f\n", qPrintable(ids[i]), (monotonicNs() - s0) / 1e6);
            std::fflush(stdout);
        }
    }
    control.DestroyWindow();
    return 0;
}
