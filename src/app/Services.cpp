/*
 * Turns the options into configured process-wide services, in an order where later steps rely on
 * earlier ones. The folders are resolved first because the user's settings file lives in one of
 * them; then come the default settings files, the command line's own settings, the log file and
 * the app directories. A step that fails prints one line and ends the start with code 2, leaving
 * what was already applied in place.
 */
#include "app/Services.h"

#include <cstdio>
#include <filesystem>
#include <memory>

#include "platform/core/Log.h"
#include "platform/services/files/FileSystem.h"
#include "platform/services/settings/Settings.h"
#include "platform/services/system/SystemActions.h"

namespace lumora {
std::vector<std::string> DefaultSettingsFiles(const std::string& systemDir,
                                              const std::string& configDir) {
  std::vector<std::string> found;
  for (const std::string& dir : {systemDir, configDir}) {
    const std::string path = files::Join(dir, "settings.json");
    // With an error code a missing or unreachable file is left out of the list instead of
    // throwing.
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec)) found.push_back(path);
  }
  return found;
}

std::optional<int> StartServices(const Options& options) {
  // Comes before the folder check, so printing this help needs no home folder here.
  if (options.helpSettings) {
    std::fputs(Settings::Global().HelpText().c_str(), stdout);
    return 0;
  }
  auto stop = [](const std::string& message) {
    std::fprintf(stderr, "lumora: %s\n", message.c_str());
    return 2;
  };
  const auto dirs = files::ResolveAppDirectories(options.dataDir, options.configDir);
  if (dirs.data.empty() || dirs.config.empty()) {
    return stop(
        "no home folder (HOME is unset and the user has none): set HOME, or give "
        "--data-dir and --config-dir");
  }
  const auto settingsFiles = DefaultSettingsFiles(kSystemSettingsDir, dirs.config);
  for (const std::string& file : settingsFiles) {
    // Settings name programs the app runs: another user must not be able to plant them.
    if (auto who = files::WhoElseMayWrite(file))
      return stop("refusing to read settings from " + file + ": " + *who);
    if (Status s = Settings::Global().ApplyFile(file); !s) return stop(s.message());
  }
  if (Status s = Settings::Global().Configure(options.settingsFile, options.settingOverrides); !s)
    return stop(s.message());
  if (!options.logFile.empty()) {
    auto sink = std::make_shared<FileLogSink>(options.logFile);
    // Checked before the move below, which leaves this pointer empty.
    if (!sink->IsOpen()) return stop("cannot open log file " + options.logFile);
    Log::AddSink(std::move(sink));
  }
  if (Status s = files::SetAppDirectories(dirs); !s) return stop(s.message());
  // A catalogue version change empties what the app keeps in the data directory; the
  // preference store and config files must never sit where that wipe can reach them.
  if (files::IsSameOrInside(dirs.config, dirs.data)) {
    // The test goes one way only: data /x with config /x/conf stops here, while config /x with
    // data /x/data passes.
    return stop("the config directory " + dirs.config + " is the data directory " + dirs.data +
                " or inside it; give them separate folders");
  }
  system::SetHeadless(options.headless);
  // Logged this late so that the lines also reach the log file, whose sink did not exist yet while
  // the settings files were being read.
  Log::Info(std::string("lumora ") + LUMORA_VERSION + ": data directory " + dirs.data +
            ", config directory " + dirs.config);
  for (const std::string& file : settingsFiles)
    Log::Info("settings read from " + file);
  return std::nullopt;
}

}  // namespace lumora
