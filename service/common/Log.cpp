/*
 * Writes log lines to stdout under one mutex, flushing so a piped reader sees them promptly.
 */
#include "common/Log.h"

#include <cstdio>
#include <mutex>

namespace {
std::mutex g_logMutex;
}

void LogLine(const std::string &line) {
    std::lock_guard<std::mutex> lock(g_logMutex);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}
