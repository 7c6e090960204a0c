#pragma once
// Shared by the two Load-to-first-frame programs: event-loop waits and the output lines
// ("LOAD <id> <ms>") that bench/run.py reads.
#include <QCoreApplication>
#include <QElapsedTimer>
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
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
}

inline void printLoad(const QString &id, qint64 ns) {
    std::printf("LOAD %s %.3f\n", qPrintable(id), ns / 1e6);
    std::fflush(stdout);
}

// Arguments: the IDs to load, in order; the first is a warm-up, printed as WARMUP.
inline QStringList loadIds() { return QCoreApplication::arguments().mid(1); }
