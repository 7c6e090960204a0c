#include "platform/Background.h"

#include <QEventLoop>
#include <QThreadPool>

#include "platform/WaitCursor.h"

namespace {
std::atomic<bool> g_allStopped{false};
}  // namespace

void StopFlag::StopAll() { g_allStopped.store(true); }
void StopFlag::ResumeAll() { g_allStopped.store(false); }
bool StopFlag::AllStopped() { return g_allStopped.load(); }

namespace Background {
QThreadPool *Pool() {
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;  // lives to the end: jobs may still run while statics go
        p->setMaxThreadCount(8);
        p->setExpiryTimeout(30000);
        return p;
    }();
    return pool;
}

void Start(std::function<void()> job) { Pool()->start(std::move(job)); }

void WaitLiveUntil(const std::function<void(const std::function<void()> &finished)> &arm) {
    QEventLoop loop;
    bool done = false;
    // Queued: a job that finishes before exec() still ends the loop.
    arm([&loop, &done] {
        done = true;
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    // After the start: the cursor's round trips to the display need not delay the work.
    WaitCursor wait;
    if (!done) loop.exec();
}
}  // namespace Background
