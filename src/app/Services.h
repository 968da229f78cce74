// Start-up of the platform services from the command line: settings (file, then --set),
// the log file, the app directories, headless system actions. Runs before the engine.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/CommandLine.h"

namespace lumora {

// Where an administrator puts settings for every user (the package ships an empty object).
inline constexpr const char* kSystemSettingsDir = "/etc/lumora";

// The settings files read at start when they exist, in the order they apply (a later one
// wins): the system's `<systemDir>/settings.json`, then the user's
// `<configDir>/settings.json`. `--settings FILE` and `--set` come after both.
std::vector<std::string> DefaultSettingsFiles(const std::string& systemDir,
                                              const std::string& configDir);

// Returns an exit code when the program must stop now (--help-settings: 0; a bad setting,
// log file or directory: 2, after one line on standard error), or nothing to go on.
std::optional<int> StartServices(const Options& options);

}  // namespace lumora
