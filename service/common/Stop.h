#pragma once
// The service's stop request: set once by the signal thread (or when listening ends), watched
// by every answer, relay and resolver run that could otherwise outlast it.
#include <atomic>
#include <condition_variable>
#include <mutex>

class Stop {
public:
    void Request();
    bool Requested() const { return m_requested.load(); }
    // Sleeps up to ms, waking at once when a stop is requested; false once it is.
    bool Pause(int ms) const;

private:
    std::atomic<bool> m_requested{false};
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
};
