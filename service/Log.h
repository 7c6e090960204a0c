#pragma once
// The request log on stdout and the stop flag that every long-running answer watches.
#include <atomic>
#include <string>

extern std::atomic<bool> g_stopping;

// Writes one line to stdout, whole, whatever thread calls.
void LogLine(const std::string &line);

// Sleeps up to ms, waking early when the service is told to stop; false once it is.
bool Pause(int ms);

// Body bytes of a streamed answer on this thread, for its log line; -1 when not streamed.
extern thread_local long long t_bodySent;
