// Start-up journeys: the app's own scenes on a virtual-clock engine with the real
// services, against a loopback content server.
#include <httplib.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <thread>

#include "ads/AdManager.h"
#include "ads/KestoAdsHandler.h"
#include "catalogue/VideoJsonManager.h"
#include "parents/PushLinkBadge.h"
#include "platform/core/Log.h"
#include "platform/runtime/Engine.h"
#include "platform/services/EngineServices.h"
#include "platform/services/RemoteServices.h"
#include "platform/services/cloud/Analytics.h"
#include "platform/services/cloud/CrashReporter.h"
#include "platform/services/cloud/PushMessaging.h"
#include "platform/services/files/FileSystem.h"
#include "platform/services/mainthread/MainThreadQueue.h"
#include "platform/services/prefs/PreferenceStore.h"
#include "platform/services/remoteconfig/PlatformServices.h"
#include "platform/services/settings/Settings.h"
#include "platform/services/system/SystemActions.h"
#include "platform/ui/UiSystem.h"
#include "scenes/AppScenes.h"
#include "services/NewRemoteServices.h"
#include "startup/MyPushService.h"
#include "startup/TheAllMotherOfInit.h"
#include "storage/LocalDataManager.h"
#include "support/AppStorage.h"
#include "support/LoopbackServer.h"
#include "support/StartupServices.h"
#include "ui/TriggerToastPopup.h"
#include "ui/UISceneLoader.h"

namespace {

using lumora::Engine;
using lumora::PreferenceStore;
using lumora::ScopedSettingOverride;
using lumora::Settings;
using lumora::test::LoopbackServer;
using lumora::test::RouteFaults;
namespace files = lumora::files;

// The second group has no icon on purpose, to show how a missing one is listed. The text ends in a
// line break, which counts too, because the cached file is compared with it byte for byte.
constexpr const char* kCatalogue = R"({"Rhymes":[
  {"GroupName":"Songs","GroupIcon":"http://h/songs.png","GroupThumbnail":"http://h/s.jpg",
   "VideosList":[{"VideoName":"Twinkle","VideoUrl":"http://h/twinkle.mp4"}]},
  {"GroupName":"Rhymes","VideosList":[{"VideoName":"Baa","VideoUrl":"http://h/baa.mp4"}]}]}
)";

// The version is written with six decimals, so 2 becomes "2.000000". The test with the huge
// version searches for exactly that text.
std::string Config(const LoopbackServer& server, double version) {
  return R"({"REMOTE_VERSION": )" + std::to_string(version) +
         R"(, "AD_BUFFER_PERIOD": 45, "VIDEO_JSON_URL": ")" + server.Url("/videoData.json") +
         R"(", "INTERNET_CHECK_URL": ")" + server.Url("/online.txt") + R"("})";
}

// One launch of the app: the engine with its services, the UI system and the app's
// scenes, starting at "Splash".
class Launch {
 public:
  // The engine comes first because the services and the UI are built on it. The scene handler is
  // added before "Splash" is loaded, so that no scene change goes by unseen. No frame has run when
  // the constructor returns.
  Launch()
      : engine_(std::make_unique<Engine>(lumora::ClockKind::Virtual)),
        services_(std::make_unique<lumora::EngineServices>(*engine_)),
        remote_(std::make_unique<lumora::RemoteServices>(*engine_)),
        ui_(lumora::ui::UiSystem::Start(*engine_, /*headless=*/true)) {
    scenes::RegisterAppScenes(*engine_);
    engine_->ActiveSceneChanged().Add([this](lumora::Scene&, lumora::Scene& now) {
      if (now.Name() != "Video") return;
      reachedVideo_ = true;
      // Noted at the moment of the change, since the loader's state may differ by the time a test
      // asks for it.
      loaderShownAtVideo_ = UISceneLoader::Instance()->isActive;
    });
    static_cast<void>(engine_->LoadScene("Splash"));
  }
  // The engine is shut down while its services still exist. They are then released in the reverse
  // of their construction, with the engine last because the others were given a reference to it.
  // Push messaging and analytics are shared by the process and outlive the engine, so they are
  // stopped by hand.
  ~Launch() {
    engine_->Shutdown();
    ui_.reset();
    remote_.reset();
    services_.reset();
    engine_.reset();
    lumora::cloud::PushMessaging::Shared().Stop();
    lumora::cloud::Analytics::Shared().Stop();
  }

  Engine& engine() { return *engine_; }
  lumora::ui::UiSystem& ui() { return *ui_; }
  bool ReachedVideo() const { return reachedVideo_; }
  bool LoaderShownAtVideo() const { return loaderShownAtVideo_; }
  // Reads through the popup without a check, so wait for InfoPanelShown() to be true before
  // calling it.
  std::string InfoText() const { return TriggerToastPopup::Instance->InfoMessage->GetText(); }
  // The popup and its panel are checked first, so this can be polled from the first frame on,
  // before either exists.
  bool InfoPanelShown() const {
    return TriggerToastPopup::Instance && TriggerToastPopup::Instance->InfoPanel &&
           TriggerToastPopup::Instance->InfoPanel->ActiveSelf();
  }

  // Runs frames until `done` holds, for at most 10 s of real time.
  bool RunUntil(const std::function<bool()>& done) {
    // The engine's clock is virtual, but the requests to the loopback server take real time. The
    // limit is therefore measured on the steady clock, and the 1 ms sleep lets answers arrive
    // between frames. A condition that already holds returns true without running a frame.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      engine_->RunFrame();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  bool RunUntilVideo() {
    return RunUntil([this] { return reachedVideo_; });
  }

 private:
  // Members are initialised in this order, not in that of the constructor's list, so the engine
  // must stay first.
  std::unique_ptr<Engine> engine_;
  std::unique_ptr<lumora::EngineServices> services_;
  std::unique_ptr<lumora::RemoteServices> remote_;
  std::unique_ptr<lumora::ui::UiSystem> ui_;
  bool reachedVideo_ = false;
  bool loaderShownAtVideo_ = false;
};

class StartupJourney : public ::testing::Test {
 protected:
  // The server must be running before its addresses are put into the settings. The default set-up
  // is an online one: settings version 2, a valid catalogue, no push messages and an available
  // cloud dependency. Tests change single parts of it before they launch.
  void SetUp() override {
    ASSERT_TRUE(server_.Start());
    server_.SetBody("/online.txt", "ok\n");
    server_.SetBody("/config", Config(server_, 2));
    server_.SetBody("/videoData.json", kCatalogue);
    server_.SetBody("/push/topics/lm_all/messages", "[]");
    Set("INTERNET_CHECK_URL", server_.Url("/online.txt"));
    Set("REMOTE_CONFIG_URL", server_.Url("/config"));
    Set("VIDEO_JSON_URL", server_.Url("/videoData.json"));
    Set("PUSH_URL", server_.Url("/push"));
    Set("AD_SERVER_URL", server_.Url("/ads"));
    Set("CLOUD_DEPENDENCY_STATUS", std::string("available"));
    Set("CONNECTIVITY_TIMEOUT", 2.0);
    ResetServices();
    // Diagnostics on, so the log lines can be checked.
    ASSERT_TRUE(PreferenceStore::Shared().SetInt("logs_enabled", 1));
  }
  // A Launch is a local of the test body, so it is already gone when this runs. The remote values
  // are statics and would otherwise carry over into the next test.
  void TearDown() override {
    ResetServices();
    NewRemoteServices::ResetToBuiltInDefaults();
  }

  static void ResetServices() { lumora::test::ResetStartupServices(); }

  // The override lives as long as the fixture. A name may be set again, as the dependency test
  // does with a value from SetUp; the earlier override is kept beside the new one.
  void Set(const std::string& name, lumora::SettingValue value) {
    overrides_.push_back(std::make_unique<ScopedSettingOverride>(name, std::move(value)));
  }
  // Every address fails, as it does without a network.
  void GoOffline() {
    // The server keeps running and answers 503, so requests made while "offline" are still counted
    // and can be checked. The push and ad routes are left as they are.
    for (const char* path : {"/online.txt", "/config", "/videoData.json"})
      server_.SetFaults(path, RouteFaults{.status = 503});
  }
  void GoOnline() { server_.ClearAllFaults(); }

  std::string CachePath() const { return storage_.DataDir() + "/videoData.json"; }
  // A missing file gives "(none)", so a failed comparison shows at once that nothing was cached.
  std::string Cached() const { return files::ReadFile(CachePath()).value_or("(none)"); }

  lumora::test::AppStorage storage_;
  LoopbackServer server_;
  std::vector<std::unique_ptr<ScopedSettingOverride>> overrides_;
  lumora::ScopedLogCapture log_;
};

TEST_F(StartupJourney, FirstLaunchOnlineCachesTheCatalogueAndReachesVideo) {
  Launch launch;
  // The launch is counted while the scene is built, before any request.
  EXPECT_EQ(PreferenceStore::Shared().GetInt("SessionCount"), 1);
  EXPECT_EQ(server_.TotalRequests(), 0);
  ASSERT_TRUE(launch.RunUntilVideo());
  EXPECT_TRUE(launch.LoaderShownAtVideo());
  EXPECT_EQ(Cached(), kCatalogue);
  // The version served by the settings, 2, is stored as the version of the cached catalogue; later
  // launches compare against it.
  EXPECT_FLOAT_EQ(PreferenceStore::Shared().GetFloat("JsonVersion"), 2.0f);
  EXPECT_EQ(PreferenceStore::Shared().GetInt("SessionCount"), 1);
  EXPECT_FALSE(launch.ui().GetInput().MultiTouchEnabled());
  EXPECT_TRUE(lumora::PlatformServices::Shared().IsInitialized());
  EXPECT_EQ(lumora::PlatformServices::Shared().EnvironmentName(), "production");
  EXPECT_TRUE(lumora::Authentication::Shared().IsSignedIn());
  // 45 comes from the served settings; the built-in value is 60, as the offline test shows.
  EXPECT_FLOAT_EQ(NewRemoteServices::AD_BUFFER_PERIOD, 45.0f);
  // The first load of a new install takes the fetched version as its own: no wipe.
  EXPECT_FALSE(log_->Contains("Persistent data deleted successfully."));
  EXPECT_TRUE(log_->Contains("New settings loaded this session; update values accordingly."));

  const auto& icons = VideoJsonManager::Instance->GroupIconsUrl;
  // A group without an icon still takes a place in the list: two groups give two entries, the
  // second unset, so an index means the same group in both.
  ASSERT_EQ(icons.size(), 2u);
  EXPECT_EQ(icons[0], "http://h/songs.png");
  EXPECT_FALSE(icons[1]);

  // The ad scheduler came with the splash, lives on in "Video" and the catalogue started it.
  Assets::KestoAds::AdManager* ads = Assets::KestoAds::AdManager::Instance.Get();
  ASSERT_TRUE(ads);
  EXPECT_TRUE(ads->isAdManagerInitialize);
  EXPECT_TRUE(Assets::KestoAds::KestoAdsHandler::Instance.Get());
  // The ad request may go out some frames after the video scene is reached, so frames go on
  // running until one is seen. The match is on the start of the path, because the rest names the
  // unit.
  EXPECT_TRUE(launch.RunUntil([this] {
    for (const auto& request : server_.Requests())
      if (request.path.rfind("/ads/units/", 0) == 0) return true;
    return false;
  }));

  // The services reported ready: push subscribes and the scene view reached analytics.
  ASSERT_TRUE(launch.RunUntil([] { return MyPushService::instance->isInitialized(); }));
  EXPECT_TRUE(Corvane::Analytics::AnalyticsManager::isCloudServicesInitialized);
  // The one key is the video scene's view; views logged before the services were ready have left
  // none.
  const auto keys = lumora::cloud::CrashReporter::Shared().CustomKeys();
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].second, "video");
  // One config request, carrying the environment id and the empty attributes: each of the
  // five fields exactly once.
  ASSERT_EQ(server_.RequestCount("/config"), 1);
  for (const auto& request : server_.Requests()) {
    if (request.path != "/config") continue;
    std::map<std::string, std::vector<std::string>> fields;
    std::istringstream query(request.query);
    // Splits the query at "&" and each pair at its first "=", so "level=0" gives "level" and "0",
    // and "appVersion=" gives an empty value. Values are collected in a list, so a field sent
    // twice would show as two entries and fail the comparison. Nothing is percent-decoded.
    for (std::string pair; std::getline(query, pair, '&');) {
      const size_t eq = pair.find('=');
      fields[pair.substr(0, eq)].push_back(eq == std::string::npos ? "" : pair.substr(eq + 1));
    }
    const std::map<std::string, std::vector<std::string>> expected = {
        {"environmentId", {Settings::Global().GetString("REMOTE_CONFIG_ENVIRONMENT_ID")}},
        {"expansionFlag", {"false"}},
        {"level", {"0"}},
        {"score", {"0"}},
        {"appVersion", {""}},
    };
    EXPECT_EQ(fields, expected) << request.query;
  }
}

TEST_F(StartupJourney, APushMessageAfterStartUpReachesTheHandlerAndItsPromoLinkWaitsForTheGate) {
  // A short interval, set before the launch, so that the message put on the server later is polled
  // for well within the wait.
  Set("PUSH_POLL_INTERVAL", 0.05);
  lumora::system::SetHeadless(true);
  Launch launch;
  ASSERT_TRUE(launch.RunUntilVideo());
  ASSERT_TRUE(launch.RunUntil([] { return MyPushService::instance->isInitialized(); }));
  // Capturing starts before the message is served, so whatever its arrival prints falls inside the
  // text searched for "open-url".
  testing::internal::CaptureStdout();
  server_.SetBody(
      "/push/topics/lm_all/messages",
      R"([{"id": 7, "from": "lumora", "data": {"promo": "https://promo.example/app"}}])");
  // The result is kept and asserted later. A failing ASSERT leaves the test at once, which here
  // would skip ending the capture and switching headless mode off.
  const bool received = launch.RunUntil([&] { return log_->Contains("Received a new message"); });
  const std::string out = testing::internal::GetCapturedStdout();
  lumora::system::SetHeadless(false);
  ASSERT_TRUE(received);
  EXPECT_TRUE(log_->Contains("from: lumora"));
  EXPECT_EQ(out.find("open-url"), std::string::npos) << "nothing opens before a grown-up" << out;
  EXPECT_EQ(scenes::PendingPushLink(), "https://promo.example/app");
  // The pending link is kept outside the fixture, so it is emptied here for the tests that follow.
  scenes::KeepPushLink("");
}

TEST_F(StartupJourney, FirstLaunchOfflineShowsTheInfoPanelAndEachConfirmationTriesAgain) {
  GoOffline();
  Launch launch;
  ASSERT_TRUE(launch.RunUntil([&] { return launch.InfoPanelShown(); }));
  EXPECT_EQ(launch.InfoText(), VideoJsonManager::kOfflineMessage);
  EXPECT_FALSE(lumora::PlatformServices::Shared().IsInitialized());
  EXPECT_TRUE(log_->Contains("No settings loaded this session; using default values."));
  // With nothing fetched, the built-in version 0.1 is stored.
  EXPECT_FLOAT_EQ(PreferenceStore::Shared().GetFloat("JsonVersion"), 0.1f);
  EXPECT_EQ(server_.RequestCount("/videoData.json"), 0);
  // A second of virtual time passes without a confirmation, and the app must still be waiting on
  // the splash.
  launch.engine().Advance(1);
  EXPECT_EQ(launch.engine().ActiveScene().Name(), "Splash");

  // Remembered so that the checks below count just the requests made after the confirmation.
  const int checks = server_.RequestCount("/online.txt");
  TriggerToastPopup::Instance->OnClickOk();
  EXPECT_FALSE(launch.InfoPanelShown());
  // Brackets the delay before the retry: nothing has happened 0.45 s after the confirmation, and
  // by 0.55 s one more connectivity check has been made and the panel is back.
  launch.engine().Advance(0.45);
  EXPECT_FALSE(launch.InfoPanelShown());
  EXPECT_EQ(server_.RequestCount("/online.txt"), checks);
  launch.engine().Advance(0.1);
  EXPECT_TRUE(launch.InfoPanelShown());
  EXPECT_EQ(server_.RequestCount("/online.txt"), checks + 1);
  EXPECT_EQ(server_.RequestCount("/config"), 1);  // the settings are not fetched again

  // Back online, the next confirmation downloads the catalogue and leaves the splash.
  GoOnline();
  TriggerToastPopup::Instance->OnClickOk();
  ASSERT_TRUE(launch.RunUntilVideo());
  EXPECT_EQ(Cached(), kCatalogue);
}

TEST_F(StartupJourney, OfflineWithACachedCatalogueReachesVideoOnBuiltInSettings) {
  ASSERT_TRUE(files::WriteFileAtomic(CachePath(), kCatalogue));
  // The stored version equals the built-in 0.1, so falling back to built-in settings is no raise
  // and the cached catalogue is kept.
  ASSERT_TRUE(PreferenceStore::Shared().SetFloat("JsonVersion", 0.1f));
  GoOffline();
  Launch launch;
  ASSERT_TRUE(launch.RunUntilVideo());
  EXPECT_FLOAT_EQ(NewRemoteServices::REMOTE_VERSION, 0.1f);
  EXPECT_FLOAT_EQ(NewRemoteServices::AD_BUFFER_PERIOD, 60.0f);
  // The settings request failed, so this is the address from the fixture's override, not one that
  // was served.
  EXPECT_EQ(NewRemoteServices::VIDEO_JSON_URL, server_.Url("/videoData.json"));
  EXPECT_EQ(VideoJsonManager::Instance->GroupIconsUrl.size(), 2u);
  EXPECT_EQ(server_.RequestCount("/videoData.json"), 0);
}

TEST_F(StartupJourney, ARemoteVersionRaiseWipesAppDataButKeepsPreferencesAndTheSaveRecord) {
  {
    // The first launch leaves version 2, a session count of 1 and a saved favourite behind. The
    // block closes it before the second one starts, as both use the same shared services.
    Launch first;
    ASSERT_TRUE(first.RunUntilVideo());
    LocalDataManager::Instance()->SaveData.FavoriteVideos.AddFav("http://h/twinkle.mp4");
    ASSERT_TRUE(LocalDataManager::Instance()->Save());
  }
  storage_.ReopenPreferences();
  // Two files in different folders are planted by hand, to show that the wipe reaches beyond the
  // catalogue.
  const std::string media = storage_.DataDir() + "/Save/Video/clip.mp4";
  const std::string moreApps = storage_.DataDir() + "/MoreAppsData/MoreAppData.json";
  ASSERT_TRUE(files::CreateDirectories(storage_.DataDir() + "/Save/Video"));
  ASSERT_TRUE(files::CreateDirectories(storage_.DataDir() + "/MoreAppsData"));
  ASSERT_TRUE(files::WriteFileAtomic(media, "video"));
  ASSERT_TRUE(files::WriteFileAtomic(moreApps, "{}"));
  const std::string newer = R"({"Rhymes":[{"GroupName":"New"}]})";
  // Version 3 is above the stored 2, which triggers the wipe and a new download. The catalogue
  // differs from the first one, so the cached text shows which was loaded.
  server_.SetBody("/config", Config(server_, 3));
  server_.SetBody("/videoData.json", newer);

  Launch second;
  ASSERT_TRUE(second.RunUntilVideo());
  EXPECT_TRUE(log_->Contains("Persistent data deleted successfully."));
  EXPECT_FALSE(files::Exists(media));
  EXPECT_FALSE(files::Exists(moreApps));
  EXPECT_EQ(Cached(), newer);
  EXPECT_FLOAT_EQ(PreferenceStore::Shared().GetFloat("JsonVersion"), 3.0f);
  // The count goes from 1 to 2 instead of starting again at 1, so the preferences came through the
  // wipe.
  EXPECT_EQ(PreferenceStore::Shared().GetInt("SessionCount"), 2);
  EXPECT_TRUE(files::Exists(storage_.PreferencesPath()));

  // The record loaded before the wipe is written again at its next save.
  second.engine().SetAppPaused(true);
  auto stored = LocalDataManager::Load();
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->FavoriteVideos.FavVideoList, std::vector<std::string>{"http://h/twinkle.mp4"});
}

TEST_F(StartupJourney, ALowerRemoteVersionChangesNothing) {
  const std::string old = R"({"Rhymes":[{"GroupName":"Old"}]})";
  ASSERT_TRUE(files::WriteFileAtomic(CachePath(), old));
  // The stored version 5 is above the served 2. The group name "Old" tells the cached catalogue
  // from the one on the server.
  ASSERT_TRUE(PreferenceStore::Shared().SetFloat("JsonVersion", 5.0f));
  Launch launch;
  ASSERT_TRUE(launch.RunUntilVideo());
  // The served version still becomes the current setting; it is the stored version and the cache
  // that stay as they were.
  EXPECT_FLOAT_EQ(NewRemoteServices::REMOTE_VERSION, 2.0f);
  EXPECT_FLOAT_EQ(PreferenceStore::Shared().GetFloat("JsonVersion"), 5.0f);
  EXPECT_EQ(Cached(), old);
  EXPECT_EQ(server_.RequestCount("/videoData.json"), 0);
  EXPECT_FALSE(log_->Contains("Persistent data deleted successfully."));
}

TEST_F(StartupJourney, AVersionNoFloatCanHoldIsMissingAndLaterRaisesStillRefresh) {
  // 1e39 is a finite double but no float: taken as missing, not as an infinity that no
  // later version could ever exceed. An infinity stored by an older build is unset too.
  std::string huge = Config(server_, 2);
  // Replaces the eight characters of "2.000000" in the settings text. If the number were written
  // differently, the search would fail and replace would throw.
  huge.replace(huge.find("2.000000"), 8, "1e39");
  server_.SetBody("/config", huge);
  ASSERT_TRUE(PreferenceStore::Shared().SetFloat("JsonVersion", INFINITY));
  {
    Launch first;
    ASSERT_TRUE(first.RunUntilVideo());
    // Both versions count as unset, so the built-in 0.1 is used and stored, and nothing is wiped.
    EXPECT_FLOAT_EQ(NewRemoteServices::REMOTE_VERSION, 0.1f);
    EXPECT_FLOAT_EQ(PreferenceStore::Shared().GetFloat("JsonVersion"), 0.1f);
    EXPECT_FALSE(log_->Contains("Persistent data deleted successfully."));
  }
  storage_.ReopenPreferences();
  ResetServices();
  server_.SetBody("/config", Config(server_, 3));
  Launch second;
  ASSERT_TRUE(second.RunUntilVideo());
  // 3 is above the stored 0.1, so the refresh works again; against a stored infinity it never
  // could.
  EXPECT_TRUE(log_->Contains("Persistent data deleted successfully."));
  EXPECT_FLOAT_EQ(PreferenceStore::Shared().GetFloat("JsonVersion"), 3.0f);
}

TEST_F(StartupJourney, RemoteValuesApplyByOriginWithBuiltInsForMissingKeys) {
  // A remote fetch without "REMOTE_VERSION": the key takes its built-in value.
  server_.SetBody("/config", R"({"AD_BUFFER_PERIOD": 45, "PRIVACY_URL": "https://p.example/"})");
  {
    Launch first;
    // Changed after the launch is built but before its first frame. Finding 0.1 afterwards shows
    // that the built-in value was written over it, not merely left in place.
    NewRemoteServices::REMOTE_VERSION = 7;
    ASSERT_TRUE(first.RunUntilVideo());
    EXPECT_FLOAT_EQ(NewRemoteServices::REMOTE_VERSION, 0.1f);
    EXPECT_FLOAT_EQ(NewRemoteServices::AD_BUFFER_PERIOD, 45.0f);
    EXPECT_EQ(NewRemoteServices::PRIVACY_URL, "https://p.example/");
    EXPECT_EQ(NewRemoteServices::RATE_US_URL, Settings::Global().GetString("RATE_US_URL"));
  }
  // The next fetch fails while the service holds those values: cached origin, built-ins.
  storage_.ReopenPreferences();
  ResetServices();
  server_.SetFaults("/config", RouteFaults{.status = 500});
  Launch second;
  ASSERT_TRUE(second.RunUntilVideo());
  EXPECT_TRUE(log_->Contains(
      "No settings loaded this session; using cached values from a previous session."));
  // The first launch had 45 from the server, yet the cached origin gives the built-in 60.
  EXPECT_FLOAT_EQ(NewRemoteServices::AD_BUFFER_PERIOD, 60.0f);
  EXPECT_EQ(NewRemoteServices::PRIVACY_URL, Settings::Global().GetString("PRIVACY_URL"));
}

TEST_F(StartupJourney, AFailedDependencyCheckLeavesAnalyticsSilentAndPushUnset) {
  // Takes the place of the "available" status that SetUp put in.
  Set("CLOUD_DEPENDENCY_STATUS", std::string("missing"));
  Launch launch;
  ASSERT_TRUE(launch.RunUntilVideo());
  // One more second gives a late push start the chance to show itself before the checks that it
  // did not happen.
  launch.engine().Advance(1);
  EXPECT_FALSE(Corvane::Analytics::AnalyticsManager::isCloudServicesInitialized);
  EXPECT_TRUE(log_->Contains(lumora::LogLevel::Error, "missing"));
  EXPECT_FALSE(log_->Contains("Start Checkpost 2"));
  EXPECT_FALSE(MyPushService::instance->isInitialized());
  EXPECT_EQ(server_.RequestCount("/push/topics/lm_all/messages"), 0);
  EXPECT_TRUE(lumora::cloud::CrashReporter::Shared().CustomKeys().empty());
  EXPECT_FALSE(log_->Contains("screen_view<--->"));
  // The catalogue does not depend on the cloud services and is cached as usual.
  EXPECT_EQ(Cached(), kCatalogue);
}

TEST_F(StartupJourney, AFailedDownloadWhileOnlineShowsTheInfoPanelAndRetries) {
  // Each case makes the catalogue route fail in its own way while the connectivity check still
  // succeeds, so the panel must show the server message and not the offline one.
  struct Case {
    const char* name;
    std::function<void(LoopbackServer&)> breakIt;
  };
  const std::vector<Case> cases = {
      {"http error",
       [](LoopbackServer& s) { s.SetFaults("/videoData.json", RouteFaults{.status = 500}); }},
      {"unparsable", [](LoopbackServer& s) { s.SetBody("/videoData.json", "<html>oops</html>"); }},
      {"partial content",
       [](LoopbackServer& s) {
         // The body is the whole, valid catalogue; just the status 206 and the range, which claims
         // a total of 99999 bytes, mark it as partial. Parsing alone would accept it.
         s.SetHandler("/videoData.json", [](const httplib::Request&, httplib::Response& res) {
           res.status = 206;
           res.set_header("Content-Range",
                          "bytes 0-" + std::to_string(std::strlen(kCatalogue) - 1) + "/99999");
           res.set_content(kCatalogue, "application/json");
         });
       }},
      // One member of the wrong type rejects the whole document.
      {"wrong type",
       [](LoopbackServer& s) {
         s.SetBody("/videoData.json", R"({"Rhymes":[{"VideosList":[{"isFree":"yes"}]}]})");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ResetServices();
    // The case before ended with a cached catalogue, which would take this launch to the video
    // scene without a download.
    ASSERT_TRUE(files::DeleteFile(CachePath()));
    c.breakIt(server_);
    Launch launch;
    ASSERT_TRUE(launch.RunUntil([&] { return launch.InfoPanelShown(); }));
    EXPECT_TRUE(log_->Contains(lumora::LogLevel::Error, "Error: "));
    EXPECT_EQ(launch.InfoText(), VideoJsonManager::kServerFailedMessage);
    EXPECT_FALSE(files::Exists(CachePath()));  // nothing cached that did not parse

    // Both steps are needed: clearing the faults undoes the 500, and the new body replaces the
    // broken documents and the handler.
    server_.ClearAllFaults();
    server_.SetBody("/videoData.json", kCatalogue);
    TriggerToastPopup::Instance->OnClickOk();
    ASSERT_TRUE(launch.RunUntilVideo());
    EXPECT_EQ(Cached(), kCatalogue);
  }
}

TEST_F(StartupJourney, AnUnparsableCacheFileIsDeletedAndTheCatalogueLoadedAfresh) {
  ASSERT_TRUE(files::WriteFileAtomic(CachePath(), "{\"Rhymes\": [trunc"));
  // The stored version equals the one served, so no version raise is involved and the cache file
  // goes because it cannot be parsed.
  ASSERT_TRUE(PreferenceStore::Shared().SetFloat("JsonVersion", 2.0f));
  {
    GoOffline();
    Launch offline;
    ASSERT_TRUE(offline.RunUntil([&] { return offline.InfoPanelShown(); }));
    EXPECT_FALSE(files::Exists(CachePath()));
    EXPECT_TRUE(log_->Contains(lumora::LogLevel::Error, "cached catalogue"));
  }
  storage_.ReopenPreferences();
  ResetServices();
  GoOnline();
  // The offline launch deleted the first broken file, so another is planted for the online one.
  ASSERT_TRUE(files::WriteFileAtomic(CachePath(), "not json at all"));
  Launch online;
  ASSERT_TRUE(online.RunUntilVideo());
  EXPECT_EQ(Cached(), kCatalogue);
}

TEST_F(StartupJourney, LoggingFollowsThePresenceOfTheKeyWhateverItsValue) {
  // The value written is 0 in the first pass, yet logging must come on: the key's presence
  // decides, not its value.
  for (bool present : {true, false}) {
    SCOPED_TRACE(present);
    ResetServices();
    if (present)
      ASSERT_TRUE(PreferenceStore::Shared().SetInt("logs_enabled", 0));
    else
      ASSERT_TRUE(PreferenceStore::Shared().Delete("logs_enabled"));
    // Logging is first set to the opposite of what is expected, so the check passes only if the
    // launch itself changes it. It is read before a frame has run, so the switch must happen while
    // the splash is built.
    lumora::Log::SetEnabled(!present);
    Launch launch;
    EXPECT_EQ(lumora::Log::Enabled(), present);
    ASSERT_TRUE(launch.RunUntilVideo());
  }
  // The last pass leaves logging off, and the switch is shared by the process, so it is turned on
  // again for later tests.
  lumora::Log::SetEnabled(true);
}

}  // namespace
