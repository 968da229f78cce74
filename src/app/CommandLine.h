// The command line of the lumora executable. Parsing is table-driven: each flag has one
// row with its name, whether it takes a value, its help line and where the value goes.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Result.h"

namespace lumora {

struct Options {
  std::string dataDir;
  std::string configDir;
  std::string settingsFile;
  std::vector<std::pair<std::string, std::string>> settingOverrides;  // --set NAME=VALUE
  std::string logFile;
  std::string scriptFile;
  std::string dumpTreeFile;
  std::string iconFile;  // --write-icon FILE
  std::optional<double> runForSeconds;
  bool headless = false;
  bool virtualClock = false;
  bool demo = false;
  std::string libraryDir;  // --library DIR
  bool myLibrary = false;  // --my-library
  bool help = false;
  bool version = false;
  bool helpSettings = false;
};

// Parses argv[1..]. On failure the error message is one line naming the bad flag or value.
Result<Options> ParseCommandLine(const std::vector<std::string>& args);

// The text printed by --help: one line per flag.
std::string CommandLineHelp();

}  // namespace lumora
