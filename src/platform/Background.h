#pragma once
// The one way the program runs slow work off the UI thread. Background::Run starts the work on
// the program's pool and returns its QFuture; the caller takes the result on its own thread
// (WhenDone), or waits for it with the windows alive (WaitLive).
//
// The one cancellation: a job's work gets a StopFlag and looks at it between its steps (an
// HTTP transfer through HttpOptions::abortRequested). Stopping a flag ends that job; StopAll
// (the program is closing) ends every job at once.
#include <QFuture>
#include <QFutureWatcher>
#include <QPromise>

#include <atomic>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

class QThreadPool;

class StopFlag {
public:
    StopFlag() : m_stopped(std::make_shared<std::atomic<bool>>(false)) {}
    // Copies share the flag: the job's copy sees a Stop of its owner's. Safe from any thread.
    void Stop() const { m_stopped->store(true); }
    // This job was stopped, or every job was.
    bool Stopped() const { return m_stopped->load() || AllStopped(); }

    // Every job, running or started later, is to end at once (until ResumeAll).
    static void StopAll();
    static void ResumeAll();
    static bool AllStopped();

private:
    std::shared_ptr<std::atomic<bool>> m_stopped;
};

namespace Background {
// Its own pool, not Qt's global one: jobs here wait on the network, and must neither queue
// behind each other on a two-core machine nor hold up Qt's own use of the global pool.
QThreadPool *Pool();
void Start(std::function<void()> job);

template <class Work>
auto Run(Work work) -> QFuture<std::invoke_result_t<Work>> {
    using Result = std::invoke_result_t<Work>;
    auto promise = std::make_shared<QPromise<Result>>();
    QFuture<Result> future = promise->future();
    promise->start();
    Start([promise, work = std::move(work)]() mutable {
        if constexpr (std::is_void_v<Result>) work();
        else promise->addResult(work());
        promise->finish();
    });
    return future;
}

// Calls done with future's result on context's thread once future has finished; never after
// context is gone.
template <class T, class Done>
void WhenDone(QObject *context, const QFuture<T> &future, Done done) {
    auto *watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context, [watcher, done = std::move(done)]() mutable {
        watcher->deleteLater();
        if constexpr (std::is_void_v<T>) done();
        else done(watcher->result());
    });
    watcher->setFuture(future);
}

// Runs a nested event loop until `finished` is called: the windows repaint and take input
// meanwhile, and the wait cursor shows.
void WaitLiveUntil(const std::function<void(const std::function<void()> &finished)> &arm);

// Returns once future has finished, with the windows alive meanwhile.
template <class T>
void WaitLive(const QFuture<T> &future) {
    if (future.isFinished()) return;
    QFutureWatcher<T> watcher;
    WaitLiveUntil([&](const std::function<void()> &finished) {
        QObject::connect(&watcher, &QFutureWatcherBase::finished, finished);
        watcher.setFuture(future);
    });
}
}  // namespace Background
