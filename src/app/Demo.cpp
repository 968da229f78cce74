#include "app/Demo.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string_view>

#include "contentserver/SampleLibrary.h"

namespace lumora {
namespace {

namespace fs = std::filesystem;

constexpr double kHeadlessDemoSeconds = 30;
// The catalogue: what a folder must hold to be served as the demo's library.
constexpr const char* kCatalogueFile = "videoData.json";
// In the demo's data folder when the library is not ours to write.
constexpr const char* kAnalyticsFile = "server-analytics.jsonl";
constexpr const char* kPushFolder = "server-push";

// The last `--set NAME=VALUE` for `name`; the registry will take the same one.
std::optional<std::string> LastOverride(const Options& options, std::string_view name) {
  std::optional<std::string> value;
  for (const auto& [setting, text] : options.settingOverrides) {
    // No early exit: a later match has to replace an earlier one.
    if (setting == name) value = text;
  }
  return value;
}

// Looks only for the catalogue, not for the media it names. With the error code overload, a path
// that cannot be read counts as no library instead of throwing.
bool HoldsLibrary(const std::string& dir) {
  std::error_code ec;
  return fs::is_regular_file(fs::path(dir) / kCatalogueFile, ec);
}

// Follows Linux's link to the running executable. An empty result means unknown, which
// FindDemoPlaces treats as outside the build tree.
std::string RunningProgram() {
  std::error_code ec;
  auto program = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : program.string();
}

bool HasDisplay() {
  // SDL's offscreen driver makes windows without any display.
  if (const char* driver = std::getenv("SDL_VIDEODRIVER");
      driver && std::string(driver) == "offscreen")
    return true;
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    // A variable that is set but empty counts as no display.
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

}  // namespace

DemoSession::DemoSession(std::unique_ptr<ContentServer> server) : server_(std::move(server)) {
  // The observer keeps `this`, so the session must stay at one address. Its atomic members rule
  // out copying and moving, and StartDemo hands it out through a unique_ptr.
  server_->SetRequestObserver([this](const ServedRequest& request) {
    ++answered_;
    // Failed requests are counted in `answered_` too, so the second total is a part of the first.
    if (request.status >= 400) ++failed_;
  });
}

DemoSession::~DemoSession() {
  // Stopped before the counters are read, because the observer writes to them while the server
  // answers.
  server_->Stop();
  std::fprintf(stderr, "demo: the content server answered %d requests, %d of them with an error\n",
               answered_.load(), failed_.load());
}

DemoPlaces DefaultDemoPlaces() {
  const std::filesystem::path library = DefaultSampleLibraryDir();
  const std::filesystem::path data = library.parent_path();
  // The two app folders are siblings of the library. `use` keeps its default, MadeWhenMissing, so
  // whoever swaps in another library must change it as well.
  return {library.string(), (data / "demo-app-data").string(), (data / "demo-config").string()};
}

DemoLookup CurrentDemoLookup(const Options& options, const Settings& settings) {
  DemoLookup lookup;
  if (settings.Has(setting::kDemoLibrary))
    lookup.chosenLibrary = settings.GetString(setting::kDemoLibrary);
  if (auto chosen = LastOverride(options, setting::kDemoLibrary)) lookup.chosenLibrary = *chosen;
  lookup.program = RunningProgram();
  lookup.buildDir = BuildTreeDir();
  lookup.user = files::ResolveAppDirectories();
  return lookup;
}

Result<DemoPlaces> FindDemoPlaces(const DemoLookup& lookup) {
  const bool inBuildTree =
      !lookup.program.empty() && files::IsSameOrInside(lookup.program, lookup.buildDir);
  DemoPlaces places = DefaultDemoPlaces();
  if (!inBuildTree && (lookup.user.data.empty() || lookup.user.config.empty())) {
    return Error{
        "demo: no home folder (HOME is unset and the user has none) to keep the "
        "demo's state in: set HOME"};
  }
  if (!inBuildTree) {
    places.dataDir = files::Join(lookup.user.data, "demo");
    places.configDir = files::Join(lookup.user.config, "demo");
  }
  if (!lookup.chosenLibrary.empty()) {
    // A chosen folder is never swapped for another one behind the user's back.
    if (!HoldsLibrary(lookup.chosenLibrary)) {
      return Error{"demo: DEMO_LIBRARY names " + lookup.chosenLibrary +
                   ", which holds no sample library (no " + kCatalogueFile + ")"};
    }
    places.library = lookup.chosenLibrary;
    places.use = DemoLibraryUse::UsedAsItIs;
    return places;
  }
  if (inBuildTree) return places;
  if (lookup.program.empty()) return Error{"demo: cannot tell where this program is installed"};
  places.library = InstalledSampleLibraryDir(fs::path(lookup.program).parent_path().string());
  places.use = DemoLibraryUse::UsedAsItIs;
  if (!HoldsLibrary(places.library)) {
    return Error{"demo: no sample library in " + places.library +
                 " (the installed one) and this program does not run from its build tree " +
                 lookup.buildDir + "; name one with --set DEMO_LIBRARY=DIR"};
  }
  return places;
}

std::vector<std::pair<std::string, std::string>> DemoSettings(const std::string& baseUrl,
                                                              const Settings& settings) {
  // Each path brings its own slash, so `baseUrl` is expected without one at its end.
  std::vector<std::pair<std::string, std::string>> all{
      {std::string(setting::kRemoteConfigUrl), baseUrl + "/config"},
      {std::string(setting::kVideoJsonUrl), baseUrl + "/" + kCatalogueFile},
      {std::string(setting::kPromoUrl), baseUrl + "/promo/MoreAppData.json"},
      {std::string(setting::kInternetCheckUrl), baseUrl + "/online.txt"},
      {std::string(setting::kRateUsUrl), baseUrl + "/pages/rate-us.html"},
      {std::string(setting::kPrivacyUrl), baseUrl + "/pages/privacy.html"},
      {std::string(setting::kMoreAppsUrl), baseUrl + "/pages/more-apps.html"},
      {std::string(setting::kPushUrl), baseUrl + "/push"},
      {std::string(setting::kAnalyticsUrl), baseUrl + "/analytics"},
      {std::string(setting::kAdServerUrl), baseUrl + "/ads"},
  };
  std::erase_if(all, [&](const auto& setting) { return !settings.Has(setting.first); });
  return all;
}

Result<std::unique_ptr<DemoSession>> StartDemo(Options& options, const DemoPlaces& places,
                                               const Settings& settings) {
  std::fprintf(stderr, "demo: sample library in %s\n", places.library.c_str());
  if (places.use == DemoLibraryUse::MadeWhenMissing) {
    if (auto made = EnsureSampleLibrary(places.library); !made) return Error{made.message()};
  }
  const std::string dataDir = options.dataDir.empty() ? places.dataDir : options.dataDir;

  // The cached catalogue, the cache's file names and the favourites all hold the server's
  // address, so the demo keeps one port across runs and takes any free one only when it is busy.
  ContentServerOptions serverOptions;
  serverOptions.root = places.library;
  // A library used as it is (the installed one, or one named) is only read: what the server
  // receives goes to the demo's data folder.
  if (places.use == DemoLibraryUse::UsedAsItIs) {
    serverOptions.analyticsFile = files::Join(dataDir, kAnalyticsFile);
    serverOptions.pushFolder = files::Join(dataDir, kPushFolder);
  }
  // The registry takes the command line's settings only after the demo has started, so a
  // `--set DEMO_PORT=N` is read here (the last one wins, as it will there).
  std::int64_t port = settings.GetInt(setting::kDemoPort);
  if (auto chosen = LastOverride(options, setting::kDemoPort))
    port = std::strtoll(chosen->c_str(), nullptr, 10);
  serverOptions.port = port > 0 && port < 65536 ? static_cast<int>(port) : 0;
  auto server = ContentServer::Start(serverOptions);
  if (!server && serverOptions.port != 0) {
    std::fprintf(stderr, "demo: port %d is busy (%s), taking a free one\n", serverOptions.port,
                 server.message().c_str());
    serverOptions.port = 0;
    server = ContentServer::Start(serverOptions);
  }
  if (!server) return Error{"demo: " + server.message()};
  const std::string baseUrl = (*server)->baseUrl();
  std::fprintf(stderr, "demo: content server listening on %s\n", baseUrl.c_str());

  auto addresses = DemoSettings(baseUrl, settings);
  options.settingOverrides.insert(options.settingOverrides.begin(), addresses.begin(),
                                  addresses.end());
  std::string names;
  for (const auto& address : addresses)
    names += " " + address.first;
  std::fprintf(stderr, "demo: pointing%s at it\n",
               names.empty() ? " no address settings" : names.c_str());
  options.dataDir = dataDir;
  if (options.configDir.empty()) options.configDir = places.configDir;

  if (!options.headless && !HasDisplay()) {
    options.headless = true;
    options.virtualClock = true;
    if (!options.runForSeconds) options.runForSeconds = kHeadlessDemoSeconds;
    std::fprintf(stderr, "demo: no display found, running headless for %g seconds of app time\n",
                 *options.runForSeconds);
  }
  return std::make_unique<DemoSession>(std::move(*server));
}

}  // namespace lumora
