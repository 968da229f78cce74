/*
 * Runs StartDemo and FindDemoPlaces for real and checks what they hand back, partly over HTTP
 * against the server that the started session holds. StartDemo edits the Options it is given, so
 * most tests fill in an Options, start a session and then read the same object for overrides,
 * folders and headless choices. The fixture gives each test a fresh scratch folder and a set of
 * places that a test may change before starting. Environment variables that decide whether there
 * is a display are process-wide, so tests set them through a scoped guard declared before the
 * start. The later tests cover the choice of library folder and the rule that a library used as it
 * is stays unchanged.
 */
#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <thread>

#include "app/Demo.h"
#include "contentserver/SampleLibrary.h"

namespace lumora {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// Sets or clears an environment variable for the scope, then restores it.
class ScopedEnv {
 public:
  // A null value clears the variable. The old value is copied into a string before the change,
  // because the pointer from getenv may no longer be good after setenv or unsetenv.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    value ? setenv(name, value, 1) : unsetenv(name);
  }
  ~ScopedEnv() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }

 private:
  // Borrowed, not copied: the name must outlive the guard, which string literals do.
  const char* name_;
  // Empty means the variable was not set at all, which differs from being set to an empty string;
  // the destructor unsets in the first case and sets in the second.
  std::optional<std::string> old_;
};

constexpr const char* kAddressSettings[] = {
    "REMOTE_CONFIG_URL", "VIDEO_JSON_URL", "PROMO_URL", "INTERNET_CHECK_URL", "RATE_US_URL",
    "PRIVACY_URL",       "MORE_APPS_URL",  "PUSH_URL",  "ANALYTICS_URL",      "AD_SERVER_URL"};

// A registry with every address setting, as the whole app has them.
Settings AllAddressSettings() {
  std::vector<SettingSpec> specs;
  // The default is an empty string, so a non-empty address read back later must have come from an
  // override.
  for (const char* name : kAddressSettings)
    specs.push_back({name, SettingType::String, std::string(), ""});
  return Settings(specs);
}

class Demo : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs running at the same time apart. Tests within one process
    // share the path, so leftovers are removed before each one.
    temp_ = fs::temp_directory_path() / ("demo-test-" + std::to_string(getpid()));
    fs::remove_all(temp_);
    // The order is library, data folder, configuration folder; the use field keeps its default.
    // The two folders under temp_ are only named here, not created.
    places_ = {DefaultSampleLibraryDir(), (temp_ / "data").string(), (temp_ / "config").string()};
  }
  void TearDown() override { fs::remove_all(temp_); }

  fs::path temp_;
  DemoPlaces places_;
};

TEST_F(Demo, ServesTheLibraryAndPointsEveryAddressSettingAtIt) {
  ScopedEnv display("DISPLAY", ":9");
  Options options;
  // This stands for an address given by the user. It must survive the demo adding its own value
  // for the same setting.
  options.settingOverrides = {{"VIDEO_JSON_URL", "http://127.0.0.1:1/mine.json"}};
  Settings registry = AllAddressSettings();
  auto session = StartDemo(options, places_, registry);
  ASSERT_TRUE(session) << session.message();
  const std::string base = (*session)->server().baseUrl();

  // The command line's own override stays last, so it still wins.
  ASSERT_EQ(options.settingOverrides.size(), std::size(kAddressSettings) + 1);
  // VIDEO_JSON_URL is now in the list twice, first with the server's address and last with the
  // user's. The checks below show that the later entry wins and that PUSH_URL, given once, gets
  // the server's address.
  ASSERT_TRUE(registry.Configure("", options.settingOverrides));
  EXPECT_EQ(registry.GetString("VIDEO_JSON_URL"), "http://127.0.0.1:1/mine.json");
  EXPECT_EQ(registry.GetString("PUSH_URL"), base + "/push");
  EXPECT_EQ(options.settingOverrides.back().second, "http://127.0.0.1:1/mine.json");
  // Leaving out the last entry, the user's override, keeps just the ten addresses the demo added,
  // so VIDEO_JSON_URL here is the server's own.
  std::map<std::string, std::string> settings(options.settingOverrides.begin(),
                                              options.settingOverrides.end() - 1);
  EXPECT_EQ(options.dataDir, places_.dataDir);
  EXPECT_EQ(options.configDir, places_.configDir);
  EXPECT_FALSE(options.headless);

  httplib::Client client((*session)->server().host(), (*session)->server().port());
  // The client is already bound to host and port, so the base is cut off and only the path is
  // sent: base + "/push" becomes "/push". A request without a response gives 0, which matches no
  // expected status. EXPECT is used because ASSERT cannot return from a lambda that yields a
  // value.
  auto get = [&](const std::string& url) {
    EXPECT_EQ(url.rfind(base + "/", 0), 0u) << url;
    auto res = client.Get(url.substr(base.size()).c_str());
    EXPECT_TRUE(res) << url;
    return res ? res->status : 0;
  };
  for (const char* name : {"VIDEO_JSON_URL", "PROMO_URL", "INTERNET_CHECK_URL", "RATE_US_URL",
                           "PRIVACY_URL", "MORE_APPS_URL"}) {
    EXPECT_EQ(get(settings.at(name)), 200) << name;
  }
  auto config = client.Get((settings.at("REMOTE_CONFIG_URL").substr(base.size()) +
                            "?environmentId=demo&expansionFlag=false&level=0&score=0&appVersion=")
                               .c_str());
  ASSERT_TRUE(config);
  // The served configuration names the server's own catalogue, not the user's override, which
  // lives only in the options.
  EXPECT_EQ(json::parse(config->body)["VIDEO_JSON_URL"], base + "/videoData.json");
  EXPECT_EQ(get(settings.at("PUSH_URL") + "/topics/lm_all/messages?after=0"), 200);
  // The slashes inside the unit name are sent as %2F, so the whole name travels as one path
  // segment.
  EXPECT_EQ(get(settings.at("AD_SERVER_URL") +
                "/units/%2F7310001%2Flumora%2Finterstitial?format=interstitial"),
            200);
  auto posted = client.Post(settings.at("ANALYTICS_URL").substr(base.size()).c_str(),
                            R"({"name":"demo"})", "application/json");
  ASSERT_TRUE(posted);
  EXPECT_EQ(posted->status, 204);

  // 6 addresses, the configuration, push, ad and analytics requests; none failed.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // The counter is polled rather than read once, since the client may have its response before the
  // server has counted it. The deadline stops a missing count from hanging the test; the exact
  // check after the loop then fails.
  while ((*session)->Answered() < 10 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ((*session)->Answered(), 10);
  EXPECT_EQ((*session)->Failed(), 0);
  // A path the server does not have must raise the failure count by one. This wait shares the
  // five-second deadline above.
  client.Get("/missing.txt");
  while ((*session)->Failed() < 1 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ((*session)->Failed(), 1);
}

// The registry knows one address setting and one unrelated number, so just one override may be
// added and the number must be left alone.
TEST_F(Demo, OnlyRegisteredSettingsAreSetSoStartUpAcceptsThem) {
  ScopedEnv display("DISPLAY", ":9");
  Settings registry(
      {{"INTERNET_CHECK_URL", SettingType::String, std::string("https://example.com/"), ""},
       {"OTHER", SettingType::Int, std::int64_t{1}, ""}});
  Options options;
  auto session = StartDemo(options, places_, registry);
  ASSERT_TRUE(session) << session.message();
  ASSERT_EQ(options.settingOverrides.size(), 1u);
  ASSERT_TRUE(registry.Configure("", options.settingOverrides));
  EXPECT_EQ(registry.GetString("INTERNET_CHECK_URL"),
            (*session)->server().baseUrl() + "/online.txt");
}

TEST_F(Demo, WithoutADisplayRunsHeadlessForAWhile) {
  ScopedEnv display("DISPLAY", nullptr);
  ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
  ScopedEnv offscreen("SDL_VIDEODRIVER", nullptr);  // that driver makes windows without one
  Options options;
  // No registry is passed here; only the display choices are under test.
  auto session = StartDemo(options, places_);
  ASSERT_TRUE(session) << session.message();
  EXPECT_TRUE(options.headless);
  EXPECT_TRUE(options.virtualClock);
  ASSERT_TRUE(options.runForSeconds);
  EXPECT_EQ(*options.runForSeconds, 30);

  // When the caller already asked for headless, the demo keeps the 5 seconds and does not turn on
  // the virtual clock. The first session is still alive, so this also starts a second one beside
  // it.
  Options chosen;
  chosen.headless = true;
  chosen.runForSeconds = 5;
  auto again = StartDemo(chosen, places_);
  ASSERT_TRUE(again) << again.message();
  EXPECT_EQ(*chosen.runForSeconds, 5);
  EXPECT_FALSE(chosen.virtualClock);
}

TEST_F(Demo, SdlsOffscreenDriverCountsAsADisplay) {
  ScopedEnv display("DISPLAY", nullptr);
  ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
  ScopedEnv offscreen("SDL_VIDEODRIVER", "offscreen");
  Options options;
  auto session = StartDemo(options, places_);
  ASSERT_TRUE(session) << session.message();
  EXPECT_FALSE(options.headless);
  EXPECT_FALSE(options.runForSeconds);
}

TEST_F(Demo, ALibraryThatCannotBeMadeIsAnError) {
  fs::create_directories(temp_ / "occupied");
  // The stream is a temporary, so the file is written and closed by the end of this statement,
  // before the demo looks at the folder.
  std::ofstream(temp_ / "occupied" / "file.txt") << "not a library";
  places_.library = (temp_ / "occupied").string();
  Options options;
  auto session = StartDemo(options, places_);
  ASSERT_FALSE(session);
  EXPECT_NE(session.message().find("sample library"), std::string::npos) << session.message();
  // A failed start must not leave addresses behind that point at a server which is not running.
  EXPECT_TRUE(options.settingOverrides.empty());
}

// --- Where the demo finds its library ---

// A folder the demo accepts as its library: it holds a catalogue.
void MakeLibrary(const fs::path& dir) {
  fs::create_directories(dir);
  std::ofstream(dir / "videoData.json") << "[]";
}

TEST_F(Demo, FindsTheChosenThenTheBuildTreesThenTheInstalledLibrary) {
  const fs::path build = temp_ / "build";
  const fs::path prefix = temp_ / "usr";
  const fs::path installed = prefix / "share" / "lumora" / "sample-library";
  const fs::path chosen = temp_ / "mine";
  const files::AppDirectories user{(temp_ / "home-data").string(),
                                   (temp_ / "home-config").string()};
  const DemoPlaces buildTree = DefaultDemoPlaces();
  const std::string userData = (temp_ / "home-data" / "demo").string();
  const std::string userConfig = (temp_ / "home-config" / "demo").string();
  // Both libraries exist in all four cases, so the result depends on the order of preference and
  // not on what happens to be there.
  MakeLibrary(installed);
  MakeLibrary(chosen);

  struct Case {
    const char* name;
    std::string chosenLibrary;
    std::string program;
    std::string library, dataDir, configDir;
    DemoLibraryUse use;
  };
  const std::string inBuild = (build / "src" / "lumora").string();
  // The installed library is found relative to the program: usr/bin/lumora leads to
  // usr/share/lumora/sample-library. The program file itself is never created.
  const std::string inPrefix = (prefix / "bin" / "lumora").string();
  const Case cases[] = {
      {"from the build tree", "", inBuild, buildTree.library, buildTree.dataDir,
       buildTree.configDir, DemoLibraryUse::MadeWhenMissing},
      {"installed", "", inPrefix, installed.string(), userData, userConfig,
       DemoLibraryUse::UsedAsItIs},
      {"chosen, from the build tree", chosen.string(), inBuild, chosen.string(), buildTree.dataDir,
       buildTree.configDir, DemoLibraryUse::UsedAsItIs},
      {"chosen, installed", chosen.string(), inPrefix, chosen.string(), userData, userConfig,
       DemoLibraryUse::UsedAsItIs},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Choosing a library changes only the library and its use. The data and configuration folders
    // still follow where the program runs from.
    auto places = FindDemoPlaces({c.chosenLibrary, c.program, build.string(), user});
    ASSERT_TRUE(places) << places.message();
    // Compared as paths, so a difference such as a doubled separator does not count.
    EXPECT_EQ(fs::path(places->library), fs::path(c.library));
    EXPECT_EQ(places->dataDir, c.dataDir);
    EXPECT_EQ(places->configDir, c.configDir);
    EXPECT_EQ(places->use, c.use);
  }
}

TEST_F(Demo, AMissingLibraryIsOneLineNamingWhereItLooked) {
  const fs::path build = temp_ / "build";
  const fs::path prefix = temp_ / "opt";
  const files::AppDirectories user{(temp_ / "d").string(), (temp_ / "c").string()};
  // Nothing has been created under the prefix yet, so neither a chosen, a build tree nor an
  // installed library applies.
  auto none = FindDemoPlaces({"", (prefix / "bin" / "lumora").string(), build.string(), user});
  ASSERT_FALSE(none);
  EXPECT_EQ(none.message().find('\n'), std::string::npos);
  for (const std::string& named : {(prefix / "share" / "lumora" / "sample-library").string(),
                                   build.string(), std::string("DEMO_LIBRARY")}) {
    EXPECT_NE(none.message().find(named), std::string::npos) << named << ": " << none.message();
  }

  // A chosen folder without a catalogue is an error even where an installed library exists.
  MakeLibrary(prefix / "share" / "lumora" / "sample-library");
  // With no home, an installed demo has nowhere of its own: never a folder beside.
  auto homeless =
      FindDemoPlaces({"", (prefix / "bin" / "lumora").string(), build.string(), {"", ""}});
  // The installed library now exists, so the empty user folders are what makes this lookup fail.
  ASSERT_FALSE(homeless);
  EXPECT_NE(homeless.message().find("no home folder"), std::string::npos) << homeless.message();
  fs::create_directories(temp_ / "empty");
  auto chosen = FindDemoPlaces(
      {(temp_ / "empty").string(), (prefix / "bin" / "lumora").string(), build.string(), user});
  ASSERT_FALSE(chosen);
  EXPECT_NE(chosen.message().find((temp_ / "empty").string()), std::string::npos)
      << chosen.message();
}

TEST_F(Demo, TheRunningProgramsLookupTakesTheLastChosenLibrary) {
  Options options;
  options.settingOverrides = {
      {"DEMO_LIBRARY", "/first"}, {"DEMO_PORT", "1"}, {"DEMO_LIBRARY", "/second"}};
  // DEMO_LIBRARY is given twice with another setting between; the last one counts, as with other
  // overrides.
  const DemoLookup lookup = CurrentDemoLookup(options);
  EXPECT_EQ(lookup.chosenLibrary, "/second");
  // This test program runs from the build tree, as the build tree's lumora does.
  EXPECT_TRUE(files::IsSameOrInside(lookup.program, lookup.buildDir))
      << lookup.program << " " << lookup.buildDir;
  EXPECT_EQ(CurrentDemoLookup(Options{}).chosenLibrary, "");
}

// An installed library is read-only: the demo neither makes it nor writes into it; the
// analytics and push messages it receives go to the demo's data folder.
TEST_F(Demo, ALibraryUsedAsItIsIsNeitherMadeNorWritten) {
  ScopedEnv display("DISPLAY", ":9");
  const fs::path library = temp_ / "library";
  MakeLibrary(library);  // no maker's stamp: the maker would refuse to touch it
  // The packaged message has id 1, so a request for messages after 0 includes it.
  const std::string packaged = R"([{"id": 1, "data": {"from": "package"}}])";
  ASSERT_TRUE(files::CreateDirectories((library / "push").string()));
  ASSERT_TRUE(files::WriteFileAtomic((library / "push/lm_all.json").string(), packaged));
  places_.library = library.string();
  places_.use = DemoLibraryUse::UsedAsItIs;
  Options options;
  auto session = StartDemo(options, places_, AllAddressSettings());
  ASSERT_TRUE(session) << session.message();
  EXPECT_EQ(options.dataDir, places_.dataDir);

  httplib::Client client((*session)->server().host(), (*session)->server().port());
  auto catalogue = client.Get("/videoData.json");
  ASSERT_TRUE(catalogue);
  EXPECT_EQ(catalogue->status, 200);
  auto posted = client.Post("/analytics", R"({"name":"demo"})", "application/json");
  ASSERT_TRUE(posted);
  EXPECT_EQ(posted->status, 204);
  // Read straight after the response without waiting, so the event must be on disk before the
  // server answers.
  std::ifstream received(fs::path(places_.dataDir) / "server-analytics.jsonl");
  std::string line;
  ASSERT_TRUE(std::getline(received, line));
  EXPECT_NE(line.find("\"demo\""), std::string::npos) << line;
  auto pushed = client.Post("/push/topics/lm_all/messages", R"({"data": {"from": "post"}})",
                            "application/json");
  ASSERT_TRUE(pushed);
  EXPECT_EQ(pushed->status, 201);
  auto topic = client.Get("/push/topics/lm_all/messages?after=0");
  ASSERT_TRUE(topic);
  // The topic joins both sources: the packaged message from the library and the posted one kept in
  // the data folder.
  EXPECT_NE(topic->body.find("package"), std::string::npos) << topic->body;
  EXPECT_NE(topic->body.find("post"), std::string::npos) << topic->body;
  EXPECT_TRUE(fs::is_regular_file(fs::path(places_.dataDir) / "server-push/lm_all.json"));

  std::vector<std::string> inLibrary;
  for (const auto& entry : fs::recursive_directory_iterator(library))
    inLibrary.push_back(fs::relative(entry.path(), library).string());
  // Directory iteration has no fixed order, so the names are sorted before comparing. The list
  // includes the push folder itself, and one extra file anywhere below would fail the check.
  std::sort(inLibrary.begin(), inLibrary.end());
  EXPECT_EQ(inLibrary, (std::vector<std::string>{"push", "push/lm_all.json", "videoData.json"}));
  // An unreadable file becomes an empty string, which differs from the packaged text and so fails
  // too.
  EXPECT_EQ(files::ReadFile((library / "push/lm_all.json").string()).value_or(""), packaged);
}

}  // namespace
}  // namespace lumora
