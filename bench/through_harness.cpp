// A queue played through in the main window, as the program does it: Queue.ini holds the IDs
// (with titles, so no lookup), the first entry is played, and each one's end plays the next.
// Usage: through_harness ID... (origins from the environment). For each entry after the first
// it prints "GAP <id> <ms>": from the end of the one before (the core at its end of file, its
// last frame's time over) to this one's first frame. Not from the last frame drawn before it:
// the core draws the old picture again while the next one opens, after its Load has begun.
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <clocale>

#include "LoadTiming.h"
#include "app/ZembrinDlg.h"
#include "platform/AppContext.h"
#include "player/MovieEngine.h"
#include "player/PlayerDlg.h"

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    const QStringList ids = loadIds();
    if (ids.size() < 2) qFatal("usage: through_harness ID ID...");
    QTemporaryDir dir;
    GetAppContext().CurrentDir = dir.path();
    QByteArray queue = "[QUEUE]\r\nLIST=PLbench\r\nCOUNT=" + QByteArray::number(ids.size()) + "\r\nCURRENT=-1\r\n";
    for (int i = 0; i < ids.size(); ++i)
        queue += "[ITEM" + QByteArray::number(i) + "]\r\nID=" + ids[i].toLatin1() + "\r\nTITLE=bench " +
                 QByteArray::number(i) + "\r\n";
    QFile file(dir.filePath(QStringLiteral("Queue.ini")));
    if (!file.open(QIODevice::WriteOnly) || file.write(queue) != queue.size()) qFatal("cannot write Queue.ini");
    file.close();

    CZembrinDlg dlg;
    dlg.Create();
    MovieEngine *engine = dlg.m_controlDlg.Engine();
    if (!engine || !waitFor([&] { return engine->HasRenderer(); }, 10000)) qFatal("no render context");

    // The entry each frame belongs to: the one whose movie opened last.
    int playing = -1, reached = -1;
    const bool stamps = qEnvironmentVariableIsSet("ZEMBRIN_GAP_STAMPS");
    qint64 lastFrame = 0, ended = 0;
    QObject::connect(engine, &MovieEngine::phaseChanged, [&](LoadPhase phase) {
        if (phase == LoadPhase::Ended) ended = monotonicNs();
    });
    QObject::connect(engine, &MovieEngine::movieStarted, [&] {
        playing = ids.indexOf(dlg.m_queueDlg.Queue().Entries().value(dlg.m_queueDlg.Queue().Current()).id);
    });
    QObject::connect(engine, &MovieEngine::frameReady, [&] {
        const qint64 now = monotonicNs();
        if (playing > reached) {
            if (reached >= 0) {
                if (!ended) qFatal("entry %d began before the one before it ended", playing);
                if (stamps)
                    std::printf("STAMP last %lld\nSTAMP first %lld\n", static_cast<long long>(lastFrame),
                                static_cast<long long>(now));
                std::printf("GAP %s %.3f\n", qPrintable(ids[playing]), (now - ended) / 1e6);
                std::fflush(stdout);
            }
            reached = playing;
            ended = 0;
        }
        lastFrame = now;
    });
    // With ZEMBRIN_GAP_STAMPS set, the steps of each change of entry: "STAMP <what> <ns>".
    if (stamps) {
        const auto stamp = [](const char *what) {
            std::printf("STAMP %s %lld\n", what, static_cast<long long>(monotonicNs()));
            std::fflush(stdout);
        };
        QObject::connect(engine, &MovieEngine::phaseChanged, [stamp](LoadPhase phase) {
            static const char *names[] = {"idle", "waiting", "loading", "open", "failed", "ended"};
            stamp(names[int(phase)]);
        });
        QObject::connect(engine, &MovieEngine::movieStarted, [stamp] { stamp("started"); });
        QObject::connect(engine, &MovieEngine::playbackRestarted, [stamp] { stamp("restarted"); });
        QObject::connect(engine, &MovieEngine::frameReady, [stamp] { stamp("frame"); });
    }
    if (!dlg.m_queueDlg.PlayAt(0)) qFatal("the queue did not play");
    if (!waitFor([&] { return reached == ids.size() - 1; }, 60000 + 30000 * int(ids.size())))
        qFatal("stopped at entry %d: %s", reached, qPrintable(engine->ErrorText()));
    dlg.DestroyWindow();
    return 0;
}
