/*
 * Holds the process-wide stop flag and the locked writer of the request log.
 */
#include "Log.h"

#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

std::atomic<bool> g_stopping{false};
thread_local long long t_bodySent = -1;

namespace {
std::mutex g_logMutex;
}

void LogLine(const std::string &line) {
    std::lock_guard<std::mutex> lock(g_logMutex);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// The flag is read before each 50 ms slice, so a long pause ends soon after a stop.
bool Pause(int ms) {
    for (int waited = 0; waited < ms; waited += 50) {
        if (g_stopping) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return !g_stopping;
}
