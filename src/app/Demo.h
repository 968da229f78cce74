// Demo mode: the sample library served in-process by the content server on a free
// loopback port, with every address setting pointing at it.
//
// Thread: main thread, before the app starts. Lifecycle: the server runs as long as the
// returned DemoSession lives; keep it until the app has quit. Errors: a Result whose
// message says what could not be made or started.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/CommandLine.h"
#include "contentserver/ContentServer.h"
#include "platform/core/Result.h"
#include "platform/services/files/FileSystem.h"
#include "platform/services/settings/Settings.h"

namespace lumora {

// Only the build tree can make its library: the maker script lives in the source tree, and
// an installed or chosen library is not ours to write.
enum class DemoLibraryUse { MadeWhenMissing, UsedAsItIs };

struct DemoPlaces {
  std::string library;    // the sample library
  std::string dataDir;    // used when --data-dir is not given
  std::string configDir;  // used when --config-dir is not given
  DemoLibraryUse use = DemoLibraryUse::MadeWhenMissing;
};

// Everything under the build tree's data folder.
DemoPlaces DefaultDemoPlaces();

// What the demo's places are chosen from.
struct DemoLookup {
  std::string chosenLibrary;   // the DEMO_LIBRARY setting; empty when not set
  std::string program;         // the running executable
  std::string buildDir;        // the build tree it was built in
  files::AppDirectories user;  // the user's own folders (XDG) for the app
};

// The running program's lookup: DEMO_LIBRARY from the settings' default or the last
// `--set` (the registry reads the command line only after the demo has started).
DemoLookup CurrentDemoLookup(const Options& options, const Settings& settings = Settings::Global());

// Where the demo serves from and keeps its state. The library is, in this order, the chosen
// one; the build tree's (made when missing) when the program runs from its build tree; or
// the installed one beside the program. The app's folders are the build tree's, or else
// "demo" folders inside the user's data and config folders, never beside the library.
// Errors: one line naming the folder that holds no library and where else it looked.
Result<DemoPlaces> FindDemoPlaces(const DemoLookup& lookup);

// The address settings of a content server at `baseUrl`, in a fixed order, limited to
// those that `settings` registers (an unknown name would stop the start-up).
std::vector<std::pair<std::string, std::string>> DemoSettings(
    const std::string& baseUrl, const Settings& settings = Settings::Global());

// Owns the running server and counts what it answered; at its end it stops the server and
// says on standard error how many requests were answered, and how many failed.
class DemoSession {
 public:
  explicit DemoSession(std::unique_ptr<ContentServer> server);
  ~DemoSession();
  const ContentServer& server() const { return *server_; }
  int Answered() const { return answered_; }
  int Failed() const { return failed_; }

 private:
  std::unique_ptr<ContentServer> server_;
  std::atomic<int> answered_{0};
  std::atomic<int> failed_{0};
};

// Makes the library if needed and allowed, starts the server and rewrites `options` for the demo:
// the address settings go in front of the command line's own --set overrides (which
// therefore still win), the data and config folders default to the demo's, and without a
// display the run becomes headless on the virtual clock for 30 seconds of app time.
// Only the address settings that `settings` registers are set.
Result<std::unique_ptr<DemoSession>> StartDemo(Options& options,
                                               const DemoPlaces& places = DefaultDemoPlaces(),
                                               const Settings& settings = Settings::Global());

}  // namespace lumora
