#pragma once
// The start-up check of the bridge's resolver: there, and runs.
#include <optional>
#include <string>

// The resolver's version line, with path set to where program was found; or nothing after
// printing to stderr why it cannot serve.
std::optional<std::string> CheckResolver(const std::string &program, std::string &path);
