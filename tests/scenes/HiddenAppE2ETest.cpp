// The app while nobody can see it: the window hidden during a video, or the app sent to the
// background by the system (SDL's events of a phone or tablet), in the running app (the demo
// library on loopback, headless, on the virtual clock; a headless screen hides and shows
// like a window). The video pauses and screen time stops counting; back, the video is still
// paused under its play button. A setting keeps desktop behaviour: all plays on.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/runtime/Engine.h"
#include "platform/services/prefs/PreferenceStore.h"
#include "storage/LocalDataManager.h"
#include "support/SampleLibraryRun.h"
#include "ui/NodePaths.h"

namespace {

const std::string kItem = std::string(node_paths::kGalleryContentPath) + "/Group_0/Videos/Video_0";
const std::string kBar = std::string(node_paths::kVideoPanelPath) + "/Controls/Bar";

class HiddenAppRun : public ::testing::Test, protected lumora::test::SampleLibraryRun {
 protected:
  HiddenAppRun() : SampleLibraryRun("hidden-e2e") {}
  using SampleLibraryRun::Run;
  void SetUp() override {
    ASSERT_TRUE(ok());
    // A first run keeps the catalogue; then a tap streams, and a clip's end steps nowhere.
    ASSERT_EQ(Run("6 quit\n", 8).exitCode, 0);
    WithStore([](lumora::PreferenceStore&) {
      LocalDataManager* data = LocalDataManager::Instance();
      lumora::Engine::Current()->RunFrame();
      data->SaveData.AllowDownload = false;
      data->SaveData.Autoplay = false;
      ASSERT_TRUE(data->Save());
    });
  }
  // Plays the first video from 8 s, takes it from view at 9.6 s for three seconds
  // (`away` and `back` are the script's commands).
  lumora::test::ProcessResult PlayAndHide(const std::vector<std::string>& extra = {},
                                          const std::string& away = "window hide",
                                          const std::string& back = "window show") {
    const std::string dir = Dir();
    return Run("8 tap " + std::string(kItem) + "\n" +      //
                   "9.5 dump " + dir + "before.json\n" +   //
                   "9.6 " + away + "\n" +                  //
                   "10.5 dump " + dir + "hidden.json\n" +  //
                   "12.5 dump " + dir + "later.json\n" +   //
                   "12.6 " + back + "\n" +                 //
                   "13.5 dump " + dir + "back.json\n" +    //
                   "13.6 quit\n",
               20, extra);
  }
  // Out of view the video pauses and screen time stops; back, the video waits paused.
  void ExpectPausedWhileAway(const lumora::test::ProcessResult& result) {
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const auto before = Dump("before.json"), hidden = Dump("hidden.json");
    const auto later = Dump("later.json"), back = Dump("back.json");
    ASSERT_FALSE(back.is_discarded()) << result.err;
    ASSERT_TRUE(Playing(before)) << "the video plays before the hide";
    EXPECT_GT(Watched(before), 0);

    EXPECT_FALSE(Playing(hidden));
    EXPECT_FALSE(Playing(later));
    EXPECT_NEAR(Watched(hidden), Watched(before), 0.2) << "at most the frames before the hide";
    EXPECT_DOUBLE_EQ(Watched(later), Watched(hidden)) << "two hidden seconds count nothing";

    EXPECT_FALSE(Playing(back)) << "a child coming back sees where they were";
    EXPECT_DOUBLE_EQ(Watched(back), Watched(later));
    EXPECT_TRUE(Shown(back, std::string(kBar) + "/PlayPauseButton/PlayIcon")) << "the play mark";
    EXPECT_GT(Opacity(back, std::string(node_paths::kVideoPanelPath) + "/Controls"), 0.5f)
        << "the control bar is up";
  }
  static bool Playing(const nlohmann::json& dump) {
    const nlohmann::json* player = At(dump, "VideoPlayer");
    return player && player->value("playing", false);
  }
  static double Watched(const nlohmann::json& dump) {
    const nlohmann::json* counter = At(dump, "NonPersistantSingletons/ScreenTime");
    return counter ? counter->value("watchedSeconds", -1.0) : -1.0;
  }
};

TEST_F(HiddenAppRun, HiddenTheVideoPausesScreenTimeStopsAndBackItWaitsUnderItsPlayButton) {
  ExpectPausedWhileAway(PlayAndHide());
}

// A phone's home button, another app or the screen switched off: SDL's background events.
TEST_F(HiddenAppRun, InTheBackgroundTheAppIsAsHidden) {
  ExpectPausedWhileAway(PlayAndHide({}, "app background", "app foreground"));
}

TEST_F(HiddenAppRun, WithPlayWhileHiddenTheVideoAndTheCountGoOn) {
  const auto result = PlayAndHide({"--set", "PLAY_WHILE_HIDDEN=1"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const auto hidden = Dump("hidden.json"), later = Dump("later.json");
  ASSERT_FALSE(later.is_discarded()) << result.err;
  EXPECT_TRUE(Playing(hidden));
  EXPECT_TRUE(Playing(later));
  EXPECT_GT(Watched(later), Watched(hidden) + 1.5);
}

}  // namespace
