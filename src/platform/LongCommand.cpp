#include "platform/LongCommand.h"

#include <QEventLoop>
#include <QThread>
#include <atomic>
#include <memory>

#include "platform/WaitCursor.h"

namespace {
int g_depth = 0;  // UI thread only
std::atomic<bool> g_abandoned{false};
}  // namespace

LongCommand::LongCommand() {
    if (g_depth++ == 0) g_abandoned.store(false);
}

LongCommand::~LongCommand() {
    if (--g_depth == 0) g_abandoned.store(false);
}

void LongCommand::Wait(const std::function<void()> &work) {
    QEventLoop loop;
    // The loop ends as soon as the work is done, not when the thread has wound down; queued,
    // so a finish before exec() still ends it.
    std::unique_ptr<QThread> worker(QThread::create([&work, &loop] {
        work();
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    }));
    worker->start();
    // After the start: the cursor's round trips to the display need not delay the work.
    WaitCursor wait;
    loop.exec();
    worker->wait();
}

bool LongCommand::Running() { return g_depth > 0; }

void LongCommand::Abandon() {
    if (g_depth > 0) g_abandoned.store(true);
}

bool LongCommand::Abandoned() { return g_abandoned.load(); }
