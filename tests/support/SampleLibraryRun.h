// SampleLibraryRun: the app binary as a child or a parent uses it, for end-to-end tests. The
// sample library is served on loopback by the content server in this process, on one port
// for every run of a test (so the cache and catalogue one run leaves are the next one's),
// and the app runs headless on the virtual clock with an input script, in data and config
// folders of its own under a temporary root (removed at the end unless LUMORA_KEEP_RUN is
// set). What a run leaves is read back here: its log, tree dumps, screenshots and the
// preference store.
//
// Main thread of the test. Failures to set up are gtest failures of the constructor's
// caller: check ok() (with ASSERT) before using the run.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "contentserver/ContentServer.h"
#include "platform/render/Image.h"
#include "platform/services/prefs/PreferenceStore.h"
#include "support/Process.h"

namespace lumora::test {

class SampleLibraryRun {
 public:
  // `name` names the temporary root; `configure` may add faults to the server's options.
  explicit SampleLibraryRun(const std::string& name,
                            const std::function<void(ContentServerOptions&)>& configure = {});
  ~SampleLibraryRun();
  SampleLibraryRun(const SampleLibraryRun&) = delete;
  SampleLibraryRun& operator=(const SampleLibraryRun&) = delete;

  bool ok() const { return ok_; }
  const std::filesystem::path& root() const { return root_; }
  // The root with a trailing slash, for the file names of script lines.
  std::string Dir() const { return root_.string() + "/"; }
  ContentServer& server() { return *server_; }
  // The server goes away: later runs find nothing on loopback.
  void StopServer() { server_.reset(); }

  // Runs the app with `script` for at most `runFor` seconds of app time; `extra` are more
  // arguments (--set NAME=VALUE), `env` changes to the environment in env(1)'s words
  // ("-u", "LANG", "LANGUAGE=fr"). The log goes to <root>/log.txt, made new for each run.
  ProcessResult Run(const std::string& script, double runFor,
                    const std::vector<std::string>& extra = {},
                    const std::vector<std::string>& env = {});

  // Opens the run's app folders and preference store in this process, with an engine, for
  // `edit` (between runs), and closes them again.
  void WithStore(const std::function<void(PreferenceStore&)>& edit);

  std::string Log() const;
  // Every match of `pattern`'s first group in the log, in order.
  std::vector<std::string> LogMatches(const std::string& pattern) const;
  // A tree dump the script wrote under the root (discarded JSON when missing).
  nlohmann::json Dump(const std::string& name) const;
  // A screenshot the script wrote under the root, read back (kept under $LUMORA_SHOT_DIR).
  render::Image Shot(const std::string& name) const;

  // The node at `path` (names from a root down) in a dump, or null.
  static const nlohmann::json* At(const nlohmann::json& dump, const std::string& path);
  // Active in the hierarchy.
  static bool Shown(const nlohmann::json& dump, const std::string& path);
  // Its opacity group's opacity, -1 when it has none.
  static float Opacity(const nlohmann::json& dump, const std::string& path);

 private:
  std::filesystem::path root_;
  std::unique_ptr<ContentServer> server_;
  bool ok_ = false;
};

}  // namespace lumora::test
