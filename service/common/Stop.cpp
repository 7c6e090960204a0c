/*
 * Sets the stop flag and wakes paused threads through a condition variable.
 */
#include "common/Stop.h"

#include <chrono>

void Stop::Request() {
    {
        // Without the mutex, a Pause between its check and its sleep could miss the notify.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_requested = true;
    }
    m_changed.notify_all();
}

bool Stop::Pause(int ms) const {
    std::unique_lock<std::mutex> lock(m_mutex);
    return !m_changed.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_requested.load(); });
}
