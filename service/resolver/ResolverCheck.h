#pragma once
// The start-up check of the bridge's resolver: there, and runs.
#include <optional>
#include <string>

#include "common/ExitStatus.h"

// The resolver's version line, with path set to where program was found; or nothing after
// printing to stderr why it cannot serve, with problem set to the exit status that says so
// (kExitResolverMissing, kExitResolverBroken).
std::optional<std::string> CheckResolver(const std::string &program, std::string &path, ExitStatus &problem);
