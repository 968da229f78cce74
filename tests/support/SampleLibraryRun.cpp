/*
 * Builds a scratch root whose settings file points the app at a content server in this process,
 * then launches the app binary against it and reads back the files it leaves. The constructor sets
 * ok_ last, so any early return leaves it false. Successive Run() calls share the data and config
 * folders, while the script and log are replaced, so Log() and LogMatches() see the latest run
 * alone. WithStore() opens those same folders inside the test process.
 */
#include "support/SampleLibraryRun.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

#include "app/Demo.h"
#include "contentserver/SampleLibrary.h"
#include "platform/runtime/Engine.h"
#include "platform/services/files/FileSystem.h"
#include "support/TreeDump.h"

namespace lumora::test {

namespace fs = std::filesystem;

namespace {
// The run's settings, under a name a script's dump or screenshot does not take.
constexpr const char* kSettingsFile = "run-settings.json";
}  // namespace

SampleLibraryRun::SampleLibraryRun(const std::string& name,
                                   const std::function<void(ContentServerOptions&)>& configure)
    : root_(fs::temp_directory_path() / ("lumora-" + name + "-" + std::to_string(getpid()))) {
  // The process id keeps concurrent test processes apart, but ids get reused and a kept run stays
  // on disk, so a leftover folder of the same name is cleared first.
  fs::remove_all(root_);
  fs::create_directories(root_);
  const std::string library = DefaultDemoPlaces().library;
  // Returning here or below leaves server_ null, and server() would then dereference a null
  // pointer.
  if (auto made = EnsureSampleLibrary(library); !made) {
    ADD_FAILURE() << made.message();
    return;
  }
  ContentServerOptions options;
  options.root = library;
  if (configure) configure(options);
  auto server = ContentServer::Start(std::move(options));
  if (!server) {
    ADD_FAILURE() << server.message();
    return;
  }
  server_ = std::move(*server);
  nlohmann::json settings = nlohmann::json::object();
  for (const auto& [setting, value] : DemoSettings(server_->baseUrl()))
    settings[setting] = value;
  // The temporary stream closes at the end of the statement, so the settings are on disk before a
  // run reads them.
  std::ofstream(root_ / kSettingsFile) << settings.dump();
  ok_ = true;
}

SampleLibraryRun::~SampleLibraryRun() {
  server_.reset();
  // Only the variable's presence counts, so even an empty value keeps the folder.
  if (!std::getenv("LUMORA_KEEP_RUN")) fs::remove_all(root_);
}

ProcessResult SampleLibraryRun::Run(const std::string& script, double runFor,
                                    const std::vector<std::string>& extra,
                                    const std::vector<std::string>& env) {
  const fs::path file = root_ / "script.txt";
  std::ofstream(file) << script;
  std::vector<std::string> args = {LumoraBinary(),
                                   "--headless",
                                   "--virtual-clock",
                                   "--run-for",
                                   std::to_string(runFor),
                                   "--data-dir",
                                   (root_ / "data").string(),
                                   "--config-dir",
                                   (root_ / "config").string(),
                                   "--settings",
                                   (root_ / kSettingsFile).string(),
                                   "--script",
                                   file.string(),
                                   "--log-file",
                                   (root_ / "log.txt").string()};
  args.insert(args.end(), extra.begin(), extra.end());
  if (!env.empty()) {
    // The second insert lands in front of the first: {"-u", "LANG"} gives /usr/bin/env -u LANG,
    // then the app binary and its arguments.
    args.insert(args.begin(), env.begin(), env.end());
    args.insert(args.begin(), "/usr/bin/env");
  }
  // Without this, a run that dies before logging would leave the previous run's log to be read as
  // its own.
  fs::remove(root_ / "log.txt");
  // The 180 seconds limit the child process itself, apart from runFor, which is app time.
  return RunProcess(args, 180);
}

void SampleLibraryRun::WithStore(const std::function<void(PreferenceStore&)>& edit) {
  const files::AppDirectories previous{files::DataDir(), files::ConfigDir()};
  ASSERT_TRUE(files::SetAppDirectories({(root_ / "data").string(), (root_ / "config").string()}));
  PreferenceStore::CloseShared();
  ASSERT_TRUE(PreferenceStore::OpenShared((root_ / "config/preferences.db").string()));
  {
    // The inner block destroys the engine before the store is closed.
    Engine engine;
    edit(PreferenceStore::Shared());
  }
  // The earlier directories come back, but the shared store stays closed, even if one was open
  // before the call.
  PreferenceStore::CloseShared();
  (void)files::SetAppDirectories(previous);
}

std::string SampleLibraryRun::Log() const {
  std::ifstream in(root_ / "log.txt");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> SampleLibraryRun::LogMatches(const std::string& pattern) const {
  // The iterator points into this string, so it needs a named local that outlives the loop.
  const std::string log = Log();
  std::vector<std::string> out;
  const std::regex re(pattern);
  for (auto it = std::sregex_iterator(log.begin(), log.end(), re); it != std::sregex_iterator();
       ++it)
    out.push_back((*it)[1]);
  return out;
}

nlohmann::json SampleLibraryRun::Dump(const std::string& name) const {
  std::ifstream in(root_ / name);
  // With exceptions off, a missing or malformed file yields a discarded value instead of throwing.
  return nlohmann::json::parse(in, nullptr, false);
}

render::Image SampleLibraryRun::Shot(const std::string& name) const {
  auto image = render::LoadImageFile((root_ / name).string());
  EXPECT_TRUE(image) << image.message();
  if (const char* keep = std::getenv("LUMORA_SHOT_DIR"))
    fs::copy_file(root_ / name, fs::path(keep) / name, fs::copy_options::overwrite_existing);
  return image ? std::move(*image) : render::Image{};
}

const nlohmann::json* SampleLibraryRun::At(const nlohmann::json& dump, const std::string& path) {
  return DumpNodeAt(dump, path);
}

bool SampleLibraryRun::Shown(const nlohmann::json& dump, const std::string& path) {
  const nlohmann::json* node = At(dump, path);
  return node && node->value("activeInHierarchy", false);
}

float SampleLibraryRun::Opacity(const nlohmann::json& dump, const std::string& path) {
  const nlohmann::json* node = At(dump, path);
  // A missing node also gives -1, the same as a node without an opacity.
  return node ? node->value("opacity", -1.f) : -1.f;
}

}  // namespace lumora::test
