// Every fallible call of the start-up journey failed in turn. The journey (a first launch
// online to the video scene, a favourite saved, the app sent to the background and
// closed) runs once to count the file and HTTP calls it makes on the main thread, then
// once per call with that call failing. After each: no crash (nor, in the sanitizer build,
// any report), and the next launch still finds a usable save record, cache and preference
// store, or falls back to defaults, and reaches the video scene.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "catalogue/VideoJsonManager.h"
#include "platform/core/FailureSwitch.h"
#include "platform/core/Log.h"
#include "platform/runtime/Engine.h"
#include "platform/services/EngineServices.h"
#include "platform/services/RemoteServices.h"
#include "platform/services/cloud/Analytics.h"
#include "platform/services/cloud/CrashReporter.h"
#include "platform/services/cloud/PushMessaging.h"
#include "platform/services/mainthread/MainThreadQueue.h"
#include "platform/services/prefs/PreferenceStore.h"
#include "platform/services/remoteconfig/PlatformServices.h"
#include "platform/services/settings/Settings.h"
#include "platform/ui/UiSystem.h"
#include "scenes/AppScenes.h"
#include "services/NewRemoteServices.h"
#include "startup/TheAllMotherOfInit.h"
#include "storage/LocalDataManager.h"
#include "support/AppStorage.h"
#include "support/LoopbackServer.h"
#include "support/StartupServices.h"

namespace {

using lumora::FailureSwitch;
using lumora::PreferenceStore;
using lumora::test::LoopbackServer;

constexpr const char* kCatalogue = R"({"Rhymes":[
  {"GroupName":"Songs","GroupIcon":"http://127.0.0.1:9/songs.png",
   "VideosList":[{"VideoName":"Twinkle","VideoUrl":"http://127.0.0.1:9/twinkle.mp4"}]}]})";
constexpr const char* kFavourite = "http://127.0.0.1:9/twinkle.mp4";

class FailInTurn : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.Start());
    server_.SetBody("/online.txt", "ok\n");
    server_.SetBody("/config", R"({"REMOTE_VERSION": 2, "VIDEO_JSON_URL": ")" +
                                   server_.Url("/videoData.json") + R"("})");
    server_.SetBody("/videoData.json", kCatalogue);
    server_.SetBody("/push/topics/lm_all/messages", "[]");
    for (const auto& [name, value] : std::vector<std::pair<std::string, lumora::SettingValue>>{
             {"INTERNET_CHECK_URL", server_.Url("/online.txt")},
             {"REMOTE_CONFIG_URL", server_.Url("/config")},
             {"VIDEO_JSON_URL", server_.Url("/videoData.json")},
             {"PUSH_URL", server_.Url("/push")},
             {"AD_SERVER_URL", server_.Url("/ads")},
             {"CLOUD_DEPENDENCY_STATUS", std::string("available")},
             {"CONNECTIVITY_TIMEOUT", 2.0}})
      overrides_.push_back(std::make_unique<lumora::ScopedSettingOverride>(name, value));
  }
  void TearDown() override {
    FailureSwitch::Off();
    NewRemoteServices::ResetToBuiltInDefaults();
  }

  static void ResetServices() { lumora::test::ResetStartupServices(); }

  // One launch to the video scene (or as far as it gets in a few seconds); with
  // `favourite` a video is marked and saved, then the app goes to the background and quits.
  // True when it reached the video scene.
  bool Launch(bool favourite) {
    ResetServices();
    bool reachedVideo = false;
    {
      auto engine = std::make_unique<lumora::Engine>(lumora::ClockKind::Virtual);
      auto services = std::make_unique<lumora::EngineServices>(*engine);
      auto remote = std::make_unique<lumora::RemoteServices>(*engine);
      auto ui = lumora::ui::UiSystem::Start(*engine, /*headless=*/true);
      scenes::RegisterAppScenes(*engine);
      engine->ActiveSceneChanged().Add([&](lumora::Scene&, lumora::Scene& now) {
        if (now.Name() == "Video") reachedVideo = true;
      });
      static_cast<void>(engine->LoadScene("Splash"));
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(4);
      while (!reachedVideo && std::chrono::steady_clock::now() < deadline) {
        engine->RunFrame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      if (favourite && LocalDataManager::HasInstance()) {
        LocalDataManager::Instance()->SaveData.FavoriteVideos.AddFav(kFavourite);
        (void)LocalDataManager::Instance()->Save();
      }
      engine->SetAppPaused(true);
      engine->Shutdown();
    }
    lumora::cloud::PushMessaging::Shared().Stop();
    lumora::cloud::Analytics::Shared().Stop();
    return reachedVideo;
  }

  LoopbackServer server_;
  std::vector<std::unique_ptr<lumora::ScopedSettingOverride>> overrides_;
};

TEST_F(FailInTurn, EveryFallibleCallOfTheFirstLaunchFailsAndTheNextLaunchRecovers) {
  int calls = 0;
  {
    lumora::test::AppStorage storage;
    FailureSwitch::StartCounting();
    ASSERT_TRUE(Launch(true));
    calls = FailureSwitch::Count();
    FailureSwitch::Off();
    storage.ReopenPreferences();
    auto record = LocalDataManager::Load();
    ASSERT_TRUE(record) << "the journey itself keeps its favourite";
    EXPECT_EQ(record->FavoriteVideos.FavVideoList, std::vector<std::string>{kFavourite});
  }
  ASSERT_GT(calls, 5) << "the journey makes file and HTTP calls";
  RecordProperty("fallible_calls", calls);

  for (int call = 1; call <= calls; ++call) {
    lumora::test::AppStorage storage;
    lumora::ScopedLogCapture log;  // keeps the expected error lines out of the output
    FailureSwitch::FailCall(call);
    (void)Launch(true);
    const std::string failed = FailureSwitch::Failed();
    FailureSwitch::Off();
    SCOPED_TRACE("call " + std::to_string(call) + " of " + std::to_string(calls) + ": " + failed);

    // The next launch: the store opens for writing, the record loads or is made afresh,
    // and the app reaches the video scene again.
    storage.ReopenPreferences();
    EXPECT_TRUE(PreferenceStore::Shared().IsPersistent());
    (void)LocalDataManager::Load();
    EXPECT_TRUE(Launch(false));
    storage.ReopenPreferences();
    EXPECT_TRUE(LocalDataManager::Load()) << "the second launch saved a usable record";
  }
}

}  // namespace
