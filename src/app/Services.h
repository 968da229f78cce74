// Start-up of the platform services from the command line: settings (file, then --set),
// the log file, the app directories, headless system actions. Runs before the engine.
#pragma once

#include <optional>

#include "app/CommandLine.h"

namespace lumora {

// Returns an exit code when the program must stop now (--help-settings: 0; a bad setting,
// log file or directory: 2, after one line on standard error), or nothing to go on.
std::optional<int> StartServices(const Options& options);

}  // namespace lumora
