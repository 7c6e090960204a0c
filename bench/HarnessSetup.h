#pragma once
// Shared by the harnesses that drive the program's own windows (load_harness, list_harness):
// the process set up as the program does it, the program's files in a folder of their own, the
// wait for the movie control's render context, and a Load timed to its first picture.
#include <QTemporaryDir>
#include <clocale>
#include <functional>

#include "LoadTiming.h"
#include "platform/AppContext.h"
#include "player/MovieEngine.h"

// Made right after the QApplication: numbers in C (libmpv needs it), and the settings, history
// and queue files written into a temporary folder, gone after the run.
struct HarnessSetUp {
    QTemporaryDir dir;
    HarnessSetUp() {
        std::setlocale(LC_NUMERIC, "C");
        GetAppContext().CurrentDir = dir.path();
    }
};

// Waits until the engine can draw; the run ends here when it cannot.
inline void waitForRenderer(const MovieEngine *e) {
    if (!e || !waitFor([e] { return e->HasRenderer(); }, 10000)) qFatal("no render context");
}

// From start() to the first picture of the movie it opens: libmpv's playback-restart once the
// movie has started (the one after its opening seek); 0 on time-out.
inline qint64 toPicture(MovieEngine &e, const std::function<void()> &start) {
    bool opened = false;
    auto c = QObject::connect(&e, &MovieEngine::movieStarted, [&opened] { opened = true; });
    QEventLoop loop;
    qint64 stamp = 0;
    auto r = QObject::connect(&e, &MovieEngine::playbackRestarted, &loop, [&] {
        if (!opened) return;
        stamp = monotonicNs();
        loop.quit();
    });
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    const qint64 t0 = monotonicNs();
    start();
    if (!stamp) loop.exec();
    QObject::disconnect(c);
    QObject::disconnect(r);
    return stamp ? stamp - t0 : 0;
}
