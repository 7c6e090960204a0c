// A list's Load against a single ID's in the main window, as the user does them: the link or
// the ID typed into the panel's box and Load pressed, each timed to its first picture (libmpv's
// playback-restart once the movie has started). Usage: list_harness WARMUP LISTLINK ID (origins
// from the environment): WARMUP is loaded first and not timed, then the list's link (its first
// entry plays once the first page has come), then ID; prints "LIST <ms>" and "SINGLE <ms>".
// BENCH_SINGLE_FIRST=1: ID before the list.
#include <QApplication>
#include <QLineEdit>

#include "HarnessSetup.h"
#include "app/ZembrinDlg.h"
#include "res/Resource.h"

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    const HarnessSetUp setUp;
    const QStringList args = loadIds();
    if (args.size() != 3) qFatal("usage: list_harness WARMUP LISTLINK ID");
    CZembrinDlg dlg;
    dlg.Create();
    MovieEngine *engine = dlg.m_controlDlg.Engine();
    waitForRenderer(engine);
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
