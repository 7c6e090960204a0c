#pragma once
// Shared by the two Load-to-first-frame programs: event-loop waits and the output lines
// ("LOAD <id> <ms>") that bench/run.py reads.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QStringList>
#include <cstdio>
#include <ctime>
#include <functional>

inline qint64 monotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<qint64>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

// Runs the event loop until done() or timeoutMs; returns done().
inline bool waitFor(const std::function<bool()> &done, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents, 10);
    return done();
}

inline void idle(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs an event loop until the sender emits signal or timeoutMs pass; returns the
// CLOCK_MONOTONIC time of the signal, or 0 on time-out.
template <class Sender, class Signal>
qint64 stampOf(Sender *sender, Signal signal, int timeoutMs, const std::function<void()> &start) {
    QEventLoop loop;
    qint64 stamp = 0;
    auto c = QObject::connect(sender, signal, &loop, [&] {
        stamp = monotonicNs();
        loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    start();
    if (!stamp) loop.exec();
    QObject::disconnect(c);
    return stamp;
}

inline void printLoad(const QString &id, qint64 ns) {
    std::printf("LOAD %s %.3f\n", qPrintable(id), ns / 1e6);
    std::fflush(stdout);
}

// Arguments: the IDs to load, in order; the first is a warm-up, printed as WARMUP.
inline QStringList loadIds() { return QCoreApplication::arguments().mid(1); }
