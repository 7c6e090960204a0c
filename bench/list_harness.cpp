// A list's Load against a single ID's in the main window, as the user does them: the link or
// the ID typed into the panel's box and Load pressed, each timed to its first picture (libmpv's
// playback-restart once the movie has started). Usage: list_harness WARMUP LISTLINK ID (origins
// from the environment): WARMUP is loaded first and not timed, then the list's link (its first
// entry plays once the first page has come), then ID; prints "LIST <ms>" and "SINGLE <ms>".
// BENCH_SINGLE_FIRST=1: ID before the list.
#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <clocale>

#include "LoadTiming.h"
#include "app/ZembrinDlg.h"
#include "platform/AppContext.h"
#include "player/MovieEngine.h"
#include "res/Resource.h"

namespace {
qint64 toPicture(MovieEngine &e, const std::function<void()> &start) {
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
}  // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    const QStringList args = loadIds();
    if (args.size() != 3) qFatal("usage: list_harness WARMUP LISTLINK ID");
    QTemporaryDir dir;
    GetAppContext().CurrentDir = dir.path();
    CZembrinDlg dlg;
    dlg.Create();
    MovieEngine *engine = dlg.m_controlDlg.Engine();
    if (!engine || !waitFor([&] { return engine->HasRenderer(); }, 10000)) qFatal("no render context");
    auto *box = dlg.m_controlDlg.Item<QLineEdit>(IDC_VIDEOID);
    auto load = [&](const QString &typed) {
        box->setText(typed);
        const qint64 ns = toPicture(*engine, [&] { dlg.m_controlDlg.OnLoad(); });
        if (!ns) qFatal("the Load of %s did not play: %s", qPrintable(typed), qPrintable(engine->ErrorText()));
        idle(500);
        return ns;
    };
    load(args[0]);
    const bool singleFirst = qEnvironmentVariableIntValue("BENCH_SINGLE_FIRST") == 1;
    qint64 single = singleFirst ? load(args[2]) : 0;
    const qint64 list = load(args[1]);
    if (!singleFirst) single = load(args[2]);
    if (dlg.m_queueDlg.Queue().size() == 0) qFatal("the list's Load made no queue");
    std::printf("LIST %.3f\nSINGLE %.3f\n", list / 1e6, single / 1e6);
    std::fflush(stdout);
    dlg.DestroyWindow();
    return 0;
}
