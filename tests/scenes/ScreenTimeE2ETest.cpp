// The daily screen-time limit in the running app: the sample library's real clips streamed
// from the content server in this process, the app headless on the virtual clock, driven by
// input scripts; the day's record sits in the run's real preference store, set between runs
// as an earlier day of watching would have left it.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/render/Image.h"
#include "platform/runtime/Engine.h"
#include "platform/services/prefs/PreferenceStore.h"
#include "playback/ScreenTime.h"
#include "storage/GameConstants.h"
#include "storage/LocalDataManager.h"
#include "support/SampleLibraryRun.h"
#include "ui/NodePaths.h"

namespace {

using lumora::Color;
using lumora::PreferenceStore;
using lumora::render::Rgb8;

const std::string kItems = std::string(node_paths::kGalleryContentPath) + "/Group_0/Videos/";
constexpr const char* kPanel = node_paths::kVideoPanelPath;
constexpr const char* kBreak = node_paths::kBreakScreenPath;
const std::string kGateHold = std::string(node_paths::kParentGateCardPath) + "/Hold/HoldButton";
constexpr const char* kVideoOnScreen = R"(Video on screen: (\S+))";

// 0 is today, -1 yesterday and 1 tomorrow, by the real local date.
CalendarDay DayFromToday(int days) {
  return LocalDayOf(LocalDateTime::Now().AddSeconds(days * 86400.0));
}

class ScreenTimeRun : public ::testing::Test, protected lumora::test::SampleLibraryRun {
 protected:
  ScreenTimeRun() : SampleLibraryRun("screentime-e2e") {}
  // Not the test base's own Run().
  using SampleLibraryRun::Run;
  void SetUp() override {
    ASSERT_TRUE(ok());
    // A first run keeps the catalogue; then the videos stream, and the log is on.
    ASSERT_EQ(Run("6 quit\n", 8).exitCode, 0);
    WithStore([](PreferenceStore& store) {
      LocalDataManager* data = LocalDataManager::Instance();
      lumora::Engine::Current()->RunFrame();
      data->SaveData.AllowDownload = false;
      data->SaveData.Autoplay = true;
      ASSERT_TRUE(data->Save());
      ASSERT_TRUE(store.SetInt(GameConstants::APP_LOGEVENT, 1));
    });
  }

  // The day's record as watching on `day` would have left it.
  void SetRecord(int limit, CalendarDay day, float watched) {
    WithStore([&](PreferenceStore& store) {
      ASSERT_TRUE(store.SetInt(GameConstants::SCREEN_TIME_LIMIT, limit));
      ASSERT_TRUE(store.SetInt(GameConstants::SCREEN_TIME_DAY, day));
      ASSERT_TRUE(store.SetFloat(GameConstants::SCREEN_TIME_WATCHED, watched));
      ASSERT_TRUE(store.SetFloat(GameConstants::SCREEN_TIME_GRANTED, 0));
      ASSERT_TRUE(store.SetInt(GameConstants::SCREEN_TIME_LIFTED, 0));
    });
  }
  struct Record {
    CalendarDay day = 0;
    float watched = -1, granted = -1;
  };
  Record StoredRecord() {
    Record r;
    WithStore([&](PreferenceStore& store) {
      r.day = store.GetInt(GameConstants::SCREEN_TIME_DAY);
      r.watched = store.GetFloat(GameConstants::SCREEN_TIME_WATCHED, -1);
      r.granted = store.GetFloat(GameConstants::SCREEN_TIME_GRANTED, -1);
    });
    return r;
  }
  std::vector<std::string> VideosOnScreen() const { return LogMatches(kVideoOnScreen); }
  // The video panel is on screen (it stays active, faded out, when it hides).
  static bool PanelShown(const nlohmann::json& dump) { return Opacity(dump, kPanel) > 0.99f; }
};

// Allows 0.06 per channel, about 15 steps of 255, for shading and smoothing. Alpha is not
// compared.
bool Near(Color a, Color b) {
  return std::fabs(a.r - b.r) < 0.06f && std::fabs(a.g - b.g) < 0.06f &&
         std::fabs(a.b - b.b) < 0.06f;
}

TEST_F(ScreenTimeRun, TheLimitReachedMidVideoLetsItEndThenTheBreakCoversTheGalleryUntilAGrant) {
  // Two seconds of today's 15 minutes are left; the first clip runs five.
  SetRecord(15, DayFromToday(0), 15 * 60 - 2);
  const std::string first = std::string(kItems) + "Video_0";
  const std::string second = std::string(kItems) + "Video_1";
  const std::string dir = Dir();
  const auto result = Run("8 tap " + first + "\n" +                                      //
                              "12 dump " + dir + "mid.json\n" +                          //
                              "22 dump " + dir + "break.json\n" +                        //
                              "22.2 screenshot " + dir + "break.png\n" +                 //
                              "22.5 tap " + second + "\n" +                              //
                              "25 dump " + dir + "tapped.json\n" +                       //
                              "25.2 tap " + std::string(kBreak) + "/ParentsButton\n" +   //
                              "25.8 dump " + dir + "gate.json\n" +                       //
                              "26 hold " + kGateHold + " 2.2\n" +                        //
                              "28.5 dump " + dir + "choices.json\n" +                    //
                              "28.7 tap " + kBreak + "/Choices/Card/MoreTimeButton\n" +  //
                              "30 dump " + dir + "granted.json\n" +                      //
                              "30.5 tap " + second + "\n" +                              //
                              "34.5 quit\n",
                          45, {"--set", "PARENT_GATE=hold"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  SCOPED_TRACE(Log());

  // Past the limit the video plays on.
  const auto mid = Dump("mid.json");
  ASSERT_FALSE(mid.is_discarded());
  EXPECT_TRUE(PanelShown(mid));
  EXPECT_FALSE(Shown(mid, kBreak));

  // Its end went back to the gallery instead of the next video, and the break covers it.
  const auto breakTime = Dump("break.json");
  EXPECT_FALSE(PanelShown(breakTime));
  EXPECT_TRUE(Shown(breakTime, kBreak));
  EXPECT_FALSE(Shown(breakTime, std::string(kBreak) + "/Choices"));
  EXPECT_NE(Log().find("audio1:OnBreakTime"), std::string::npos) << "its soft sound";

  // The picture: the night sky, the sleeping sun and moon, the parents' button.
  const auto shot = Shot("break.png");
  ASSERT_EQ(shot.width, 1920);
  EXPECT_TRUE(Near(shot.Get(20, 20), Rgb8(28, 32, 86))) << "the sky's top";
  EXPECT_TRUE(Near(shot.Get(708, 500), Rgb8(255, 208, 64))) << "the sun";
  EXPECT_TRUE(Near(shot.Get(1096, 439), Rgb8(255, 240, 170))) << "the moon";
  EXPECT_TRUE(Near(shot.Get(1852, 960), Rgb8(126, 108, 196))) << "the parents' button";

  // A tap in the gallery did nothing; the parents' button asked the gate (here the hold
  // kind), and only the grown-up's hold on it offered the choices.
  EXPECT_TRUE(Shown(Dump("tapped.json"), kBreak));
  EXPECT_FALSE(PanelShown(Dump("tapped.json")));
  const auto gate = Dump("gate.json");
  EXPECT_TRUE(Shown(gate, node_paths::kParentGatePath));
  EXPECT_FALSE(Shown(gate, std::string(kBreak) + "/Choices"));
  EXPECT_TRUE(Shown(Dump("choices.json"), std::string(kBreak) + "/Choices"));

  // Fifteen more minutes: the break goes and the next tap plays.
  EXPECT_FALSE(Shown(Dump("granted.json"), kBreak));
  const auto onScreen = VideosOnScreen();
  ASSERT_EQ(onScreen.size(), 2u) << "the first video, then the one after the grant";
  EXPECT_NE(onScreen[0].find("twinkle"), std::string::npos);
  EXPECT_NE(onScreen[1].find("baa-baa"), std::string::npos);
  EXPECT_EQ(Log().find("not playing"), std::string::npos) << "autoplay never tried";

  const Record record = StoredRecord();
  EXPECT_EQ(record.day, DayFromToday(0));
  // Fifteen minutes from the grant: the first video had run a few seconds past the limit.
  EXPECT_GE(record.granted, ScreenTime::kGrantMinutes * 60);
  EXPECT_LT(record.granted, ScreenTime::kGrantMinutes * 60 + 10);
  EXPECT_GT(record.watched, 15 * 60 + 4) << "both videos counted";
}

TEST_F(ScreenTimeRun, PastTheLimitAStepToTheNextVideoLeavesForTheBreak) {
  SetRecord(15, DayFromToday(0), 15 * 60 - 0.5f);
  const auto result = Run("8 tap " + std::string(kItems) + "Video_0\n" +  //
                              "11.5 key right\n" +                        //
                              "13 dump " + Dir() + "stepped.json\n" +     //
                              "13.1 quit\n",
                          20);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  SCOPED_TRACE(Log());
  const auto stepped = Dump("stepped.json");
  EXPECT_FALSE(PanelShown(stepped));
  EXPECT_TRUE(Shown(stepped, kBreak));
  EXPECT_EQ(VideosOnScreen().size(), 1u);
  EXPECT_NE(Log().find("screen time is up: not playing"), std::string::npos);
}

TEST_F(ScreenTimeRun, AtStartTheStoredDayDecidesTheBreak) {
  // dayOffset places the stored record relative to today, and storedAfter is the day the store
  // must hold once the app has run.
  struct Case {
    const char* what;
    int dayOffset;
    bool breakShown;
    CalendarDay storedAfter;
  };
  const Case cases[] = {
      {"today's time used up: the break at once", 0, true, DayFromToday(0)},
      {"yesterday's: a new day and a new count", -1, false, DayFromToday(0)},
      {"the clock set back to before the stored day: the break stays", 1, true, DayFromToday(1)},
  };
  const std::string item = std::string(kItems) + "Video_0";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // In each case the stored record has used up the full 15 minutes, so the stored day alone
    // decides what happens.
    SetRecord(15, DayFromToday(c.dayOffset), 15 * 60);
    // The tap comes at 8.2 s and the dump at 12 s, while a clip of five seconds is still running.
    // It would go on to about 13.2 s, so the panel is caught on screen.
    const auto result = Run("8 dump " + Dir() + "start.json\n" + "8.2 tap " + item + "\n" +
                                "12 dump " + Dir() + "after.json\n" + "12.1 quit\n",
                            20);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(Shown(Dump("start.json"), kBreak), c.breakShown);
    EXPECT_EQ(PanelShown(Dump("after.json")), !c.breakShown) << "the tap plays, or not";
    EXPECT_EQ(VideosOnScreen().size(), c.breakShown ? 0u : 1u) << Log();
    const Record record = StoredRecord();
    EXPECT_EQ(record.day, c.storedAfter);
    if (c.breakShown) {
      // Unchanged at 900: time spent in front of the break is not counted as watching.
      EXPECT_FLOAT_EQ(record.watched, 15 * 60);
    } else {
      // About four seconds of the clip have run. Without the new count the value would be above
      // 900.
      EXPECT_LT(record.watched, 10) << "counted from zero";
    }
  }
}

}  // namespace
