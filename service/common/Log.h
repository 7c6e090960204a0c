#pragma once
// The service's log on stdout: the port line first, then one line per request or resolve.
#include <string>

// Writes one line to stdout, whole, whatever thread calls.
void LogLine(const std::string &line);
