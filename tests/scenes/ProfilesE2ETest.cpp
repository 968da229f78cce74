// Two children on one device, in the running app: the sample library from the content
// server in this process, the app headless on the virtual clock, driven by input scripts.
// The older child has used up today's screen time; the younger one may see one group only.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "platform/runtime/Engine.h"
#include "platform/services/prefs/PreferenceStore.h"
#include "playback/ScreenTime.h"
#include "storage/GameConstants.h"
#include "storage/LocalDataManager.h"
#include "storage/Profiles.h"
#include "support/SampleLibraryRun.h"

namespace {

using lumora::PreferenceStore;

constexpr const char* kContent = "VideoCanvas/VideoSystem/Gallery/Content";
constexpr const char* kPanel = "VideoCanvas/VideoSystem/VideoPanel";
constexpr const char* kBreak = "BreakCanvas/BreakScreen";
constexpr const char* kPicker = "ParentCanvas/ProfilePicker";
constexpr const char* kFirstGroup = "Nursery Rhymes";

class ProfilesRun : public ::testing::Test, protected lumora::test::SampleLibraryRun {
 protected:
  ProfilesRun() : SampleLibraryRun("profiles-e2e") {}
  using SampleLibraryRun::Run;

  void SetUp() override {
    ASSERT_TRUE(ok());
    ASSERT_EQ(Run("6 quit\n", 8).exitCode, 0);
    WithStore([this](PreferenceStore&) {
      LocalDataManager* data = LocalDataManager::Instance();
      lumora::Engine::Current()->RunFrame();
      data->SaveData.AllowDownload = false;
      ASSERT_TRUE(data->Save());
      // The older child (the first profile): today's 15 minutes are used up.
      const CalendarDay today = LocalDayOf(LocalDateTime::Now());
      ScreenTime older(Profiles::kFirstId);
      older.MoveTo(today);
      ASSERT_TRUE(older.SetLimitMinutes(15));
      older.AddWatched(15 * 60);
      older.Save();
      ASSERT_TRUE(older.IsLimitReached());
      // The younger one sees the first group only, and nothing a later catalogue adds.
      Profiles profiles = Profiles::Load();
      younger_ = profiles.Add("Mia", 2)->Id;
      ASSERT_TRUE(profiles.Approve(younger_, {kFirstGroup},
                                   {kFirstGroup, "Counting Songs", "Animal Songs", "Bedtime Songs"}));
      ASSERT_TRUE(profiles.SetShowNewGroups(younger_, false));
    });
  }

  static bool PanelShown(const nlohmann::json& dump) { return Opacity(dump, kPanel) > 0.99f; }
  static size_t Blocks(const nlohmann::json& dump) {
    const nlohmann::json* content = At(dump, kContent);
    return content && content->contains("children") ? (*content)["children"].size() : 0;
  }
  float Watched(int profile) {
    float watched = -1;
    WithStore([&](PreferenceStore& store) {
      watched = store.GetFloat(ProfileKey(GameConstants::SCREEN_TIME_WATCHED, profile), -1);
    });
    return watched;
  }

  int younger_ = 0;
};

TEST_F(ProfilesRun, TheOlderChildsLimitDoesNotStopTheYoungerWhoSeesOnlyApprovedGroups) {
  const std::string dir = Dir();
  const std::string item = std::string(kContent) + "/Group_0/Videos/Video_0";
  // The older child picks itself: the break covers the gallery.
  auto result = Run("8 dump " + dir + "picker.json\n" +                               //
                        "8.2 tap " + kPicker + "/Pick_1\n" +                          //
                        "9 dump " + dir + "older.json\n" +                            //
                        "9.2 tap " + item + "\n" +                                    //
                        "12 dump " + dir + "older-tapped.json\n" +                    //
                        "12.2 quit\n",
                    20);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const auto picker = Dump("picker.json");
  ASSERT_FALSE(picker.is_discarded());
  EXPECT_TRUE(Shown(picker, kPicker)) << "two profiles: the picker at start";
  EXPECT_TRUE(Shown(picker, std::string(kPicker) + "/Pick_" + std::to_string(younger_)));
  const auto older = Dump("older.json");
  EXPECT_FALSE(Shown(older, kPicker));
  EXPECT_TRUE(Shown(older, kBreak));
  EXPECT_EQ(Blocks(older), 4u) << "the first profile sees every group";
  EXPECT_FALSE(PanelShown(Dump("older-tapped.json")));

  // After a restart the younger one picks itself: no break, one group, and the video plays.
  result = Run("8 tap " + std::string(kPicker) + "/Pick_" + std::to_string(younger_) + "\n" +  //
                   "14 dump " + dir + "younger.json\n" +                                     //
                   "14.2 tap " + item + "\n" +                                               //
                   "20 dump " + dir + "younger-playing.json\n" +                             //
                   "24 quit\n",
               30);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  SCOPED_TRACE(Log());
  const auto younger = Dump("younger.json");
  ASSERT_FALSE(younger.is_discarded());
  EXPECT_FALSE(Shown(younger, kPicker)) << "the picker is offered once a run";
  EXPECT_FALSE(Shown(younger, kBreak));
  EXPECT_EQ(Blocks(younger), 1u);
  EXPECT_TRUE(PanelShown(Dump("younger-playing.json")));
  EXPECT_GT(Watched(younger_), 0) << "the younger child's own count";
  EXPECT_FLOAT_EQ(Watched(Profiles::kFirstId), 15 * 60) << "the older child's stays";
}

}  // namespace
