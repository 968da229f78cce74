// The children's profiles: the single user's data becoming the first profile's, each
// profile's favourites, resume places and screen time kept apart across restarts (real
// SQLite and files in a temp dir), damaged records falling back to what is safe, and the
// limits of the list.
#include "storage/Profiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/runtime/Engine.h"
#include "platform/services/files/FileSystem.h"
#include "platform/services/prefs/PreferenceStore.h"
#include "playback/ResumePositions.h"
#include "playback/ScreenTime.h"
#include "storage/GameConstants.h"
#include "storage/LocalDataManager.h"
#include "support/AppStorage.h"

namespace {

namespace files = lumora::files;
using lumora::PreferenceStore;

// Stored by WriteSingleUserData and passed to each MoveTo, so the seconds read back belong to the
// day they were stored for.
constexpr CalendarDay kDay = 20270103;
constexpr const char* kFirstVideo = "http://127.0.0.1/videos/twinkle.mp4";
constexpr const char* kSecondVideo = "http://127.0.0.1/videos/bus.mp4";

// Goes through ProfileFile, so profile 1 gets the same plain name that WriteSingleUserData writes,
// and a later profile gets a name with its id in it.
std::string ResumePath(int profile) {
  return files::Join(files::DataDir(), ProfileFile(GameConstants::RESUME_POSITIONS_FILE, profile));
}

// A test ends with the first two steps of Restart, destroying the manager's node and running a
// frame, so that the save-record owner is dealt with while the engine and the stores still exist.
class ProfileData : public ::testing::Test {
 protected:
  // The app as a launch finds it: the save-record owner loaded from disk.
  LocalDataManager* Launch() { return LocalDataManager::Instance(); }
  // The app ends (the owner saves as it goes) and starts again on the same stores.
  void Restart(LocalDataManager* manager) {
    // The frame comes after Destroy and before the store is reopened, so the old owner has ended
    // before the next launch's store opens. The pointer passed in must not be used afterwards;
    // callers take a new one from Launch.
    manager->GetNode()->Destroy();
    engine_.RunFrame();
    storage_.ReopenPreferences();
  }

  // Declared first, so it is built before the engine and torn down after it.
  lumora::test::AppStorage storage_;
  lumora::Engine engine_;
  lumora::ScopedLogCapture log_;
};

// What a device of the single-user app holds, written by the same code paths that app used:
// the save record's favourites, a resume file and the screen-time keys.
void WriteSingleUserData(LocalDataManager* manager) {
  manager->SaveData.FavoriteVideos.AddFav(kFirstVideo);
  ASSERT_TRUE(manager->Save());
  // The bare file name and bare keys are used here on purpose instead of ProfileFile and
  // ProfileKey: the test then fails if the first profile ever stops reading the single user's
  // names.
  ResumePositions positions = ResumePositions::Load(
      files::Join(files::DataDir(), GameConstants::RESUME_POSITIONS_FILE));
  positions.Leave(kFirstVideo, 42, 120);
  PreferenceStore& store = PreferenceStore::Shared();
  ASSERT_TRUE(store.SetInt(GameConstants::SCREEN_TIME_LIMIT, 30));
  ASSERT_TRUE(store.SetInt(GameConstants::SCREEN_TIME_DAY, kDay));
  // 600 seconds are 10 minutes, below the limit of 30, so the first profile still has time left
  // when the test comes back to it.
  ASSERT_TRUE(store.SetFloat(GameConstants::SCREEN_TIME_WATCHED, 600));
}

TEST_F(ProfileData, TheSingleUsersDataBecomesTheFirstProfilesAndEachProfileKeepsItsOwn) {
  WriteSingleUserData(Launch());
  Restart(LocalDataManager::Instance());

  // First start with profiles: one profile, seeing everything, with all of it.
  LocalDataManager* manager = Launch();
  Profiles profiles = Profiles::Load();
  ASSERT_EQ(profiles.All().size(), 1u);
  EXPECT_EQ(profiles.ActiveId(), Profiles::kFirstId);
  // The name is in no list, so a yes means that new groups are shown too, not just approved ones.
  EXPECT_TRUE(profiles.Active().MaySee("Any group"));
  EXPECT_FALSE(profiles.WasDamaged());
  EXPECT_EQ(manager->Favourites().FavVideoList, std::vector<std::string>{kFirstVideo});
  EXPECT_EQ(ResumePositions::Load(ResumePath(Profiles::kFirstId)).Find(kFirstVideo), 42);
  {
    // Built without an id, ScreenTime works on the profile in use: 30 minutes here, 0 for the
    // second child after the switch.
    ScreenTime time;
    time.MoveTo(kDay);
    EXPECT_EQ(time.LimitMinutes(), 30);
    EXPECT_DOUBLE_EQ(time.WatchedSeconds(), 600);
  }

  // A second child: nothing of the first one's, and what it gets stays its own.
  const ChildProfile* added = profiles.Add("Mia", 3);
  ASSERT_NE(added, nullptr);
  // The id is copied out, since the profile list is loaded anew further down and the pointer is
  // not used past this line.
  const int second = added->Id;
  ASSERT_TRUE(profiles.Switch(second));
  // The manager is the same object as before the switch; Favourites now gives the list of the
  // profile in use.
  EXPECT_TRUE(manager->Favourites().FavVideoList.empty());
  manager->Favourites().AddFav(kSecondVideo);
  manager->SaveFavourites();
  EXPECT_FALSE(ResumePositions::Load(ResumePath(second)).Find(kFirstVideo));
  // Leave is called on a temporary with no separate save, so it has to write the place itself for
  // the load after the restart to find 20.
  ResumePositions::Load(ResumePath(second)).Leave(kSecondVideo, 20, 100);
  {
    ScreenTime time;
    time.MoveTo(kDay);
    EXPECT_EQ(time.LimitMinutes(), 0);
    EXPECT_DOUBLE_EQ(time.WatchedSeconds(), 0);
    ASSERT_TRUE(time.SetLimitMinutes(15));
    // 15 minutes are 900 seconds, so this lands exactly on the limit: reaching it counts, not just
    // passing it.
    time.AddWatched(900);
    time.Save();
    EXPECT_TRUE(time.IsLimitReached());
  }
  Restart(manager);

  manager = Launch();
  // Loaded again after the restart, so the checks below read what was stored and not what the old
  // object still held.
  profiles = Profiles::Load();
  ASSERT_EQ(profiles.All().size(), 2u);
  EXPECT_EQ(profiles.ActiveId(), second) << "the profile in use is kept";
  EXPECT_EQ(profiles.Active().Name, "Mia");
  EXPECT_EQ(profiles.Active().Avatar, 3);
  EXPECT_EQ(manager->Favourites().FavVideoList, std::vector<std::string>{kSecondVideo});
  EXPECT_EQ(ResumePositions::Load(ResumePath(second)).Find(kSecondVideo), 20);
  {
    ScreenTime time;
    time.MoveTo(kDay);
    EXPECT_TRUE(time.IsLimitReached());
  }

  // Back to the first child, to show that the second one's favourite, resume place and used-up
  // limit changed nothing here.
  ASSERT_TRUE(profiles.Switch(Profiles::kFirstId));
  EXPECT_EQ(manager->Favourites().FavVideoList, std::vector<std::string>{kFirstVideo});
  EXPECT_EQ(ResumePositions::Load(ResumePath(Profiles::kFirstId)).Find(kFirstVideo), 42);
  EXPECT_FALSE(ResumePositions::Load(ResumePath(Profiles::kFirstId)).Find(kSecondVideo));
  {
    ScreenTime time;
    time.MoveTo(kDay);
    EXPECT_EQ(time.LimitMinutes(), 30);
    EXPECT_FALSE(time.IsLimitReached()) << "the other child's limit does not stop this one";
  }
  manager->GetNode()->Destroy();
  engine_.RunFrame();
}

// Gives the second profile data of each kind while it is in use, then removes it, so that both the
// erasing and the move back to the first profile are checked.
TEST_F(ProfileData, RemovingAProfileErasesItsDataAndItsIdIsNotGivenAgain) {
  LocalDataManager* manager = Launch();
  Profiles profiles = Profiles::Load();
  const int second = profiles.Add("Leo", 1)->Id;
  ASSERT_TRUE(profiles.Switch(second));
  manager->Favourites().AddFav(kSecondVideo);
  manager->SaveFavourites();
  ResumePositions::Load(ResumePath(second)).Leave(kSecondVideo, 20, 100);
  // The id is given outright here, so this does not depend on which profile is in use.
  ScreenTime(second).SetLimitMinutes(45);
  // Without this, the check after the removal would also pass if the file had never been written.
  ASSERT_TRUE(files::Exists(ResumePath(second)));

  ASSERT_TRUE(profiles.Remove(second));
  EXPECT_EQ(profiles.ActiveId(), Profiles::kFirstId) << "the removed profile is no longer in use";
  EXPECT_FALSE(files::Exists(ResumePath(second)));
  for (const char* key : GameConstants::PROFILE_KEYS)
    EXPECT_FALSE(PreferenceStore::Shared().Has(ProfileKey(key, second))) << key;
  EXPECT_FALSE(profiles.Remove(Profiles::kFirstId)) << "the last profile stays";

  const ChildProfile* next = profiles.Add("Ana", 2);
  ASSERT_NE(next, nullptr);
  // An id is part of the file names and keys, so a reused one would point the new child at the
  // removed child's names.
  EXPECT_NE(next->Id, second);
  while (profiles.All().size() < Profiles::kMaxProfiles) ASSERT_NE(profiles.Add("More", 0), nullptr);
  EXPECT_EQ(profiles.Add("Ninth", 0), nullptr);
  // Read from the store again: the refused Add has not put an extra profile into the record.
  EXPECT_EQ(Profiles::Load().All().size(), Profiles::kMaxProfiles);
  manager->GetNode()->Destroy();
  engine_.RunFrame();
}

// Profile 1 adds nothing to a name, so existing data is found where it lies. Other ids go at the
// end of a key but before a file's extension.
TEST(ProfileNames, TheFirstProfileKeepsTheSingleUsersNames) {
  EXPECT_EQ(ProfileKey("screen_time_limit", 1), "screen_time_limit");
  EXPECT_EQ(ProfileKey("screen_time_limit", 4), "screen_time_limit.4");
  EXPECT_EQ(ProfileFile("ResumePositions.json", 1), "ResumePositions.json");
  EXPECT_EQ(ProfileFile("ResumePositions.json", 12), "ResumePositions.12.json");
}

// Approval wins first, then a known group that is not approved stays hidden, and only an unknown
// group follows the switch. Dinosaurs is known and unapproved, so it is hidden even with
// ShowNewGroups on.
TEST(ProfileApproval, NewGroupsFollowTheSwitchAndApprovedOnesAlwaysShow) {
  ChildProfile profile;
  profile.ApprovedGroups = {"Lullabies"};
  profile.KnownGroups = {"Lullabies", "Dinosaurs"};
  struct Case {
    const char* group;
    bool showNew;
    bool seen;
  };
  const Case cases[] = {
      {"Lullabies", false, true}, {"Lullabies", true, true},  {"Dinosaurs", false, false},
      {"Dinosaurs", true, false}, {"Brand new", false, false}, {"Brand new", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.group) + (c.showNew ? " / new shown" : " / new hidden"));
    profile.ShowNewGroups = c.showNew;
    EXPECT_EQ(profile.MaySee(c.group), c.seen);
  }
}

// A record the app wrote for two profiles, the second approved-only.
constexpr const char* kGoodRecord =
    R"({"next":3,"profiles":[{"id":1,"name":"Sam","avatar":0,"approved":[],"known":[],"showNew":true},)"
    R"({"id":2,"name":"Mia","avatar":5,"approved":["Lullabies"],"known":["Lullabies","Dinosaurs"],"showNew":false}]})";

// The record is tried first, then the last good copy, and with neither usable a single profile
// remains that sees none of the groups asked about.
TEST(ProfileDamage, ADamagedRecordNeverOpensEverything) {
  struct Case {
    const char* what;
    const char* record;
    const char* lastGood;
    size_t profiles;
    // What profile 2 (or, when there is none, profile 1) may see.
    bool seesLullabies, seesDinosaurs, seesNewGroup;
  };
  // The wrong-type case has showNew on for profile 2, yet the copy's answers are expected, so the
  // damaged values are not mixed in. The missing-switch case has no copy: both profiles stay, and
  // the second hides new groups.
  const Case cases[] = {
      {"a whole record", kGoodRecord, kGoodRecord, 2, true, false, false},
      {"text that is not JSON, with a good copy", "{\"profiles\":[{", kGoodRecord, 2, true,
       false, false},
      {"text that is not JSON, with no copy", "not json", "", 1, false, false, false},
      {"an empty list, with no copy", R"({"profiles":[]})", "", 1, false, false, false},
      {"approved groups of the wrong type",
       R"({"profiles":[{"id":1,"approved":[],"known":[],"showNew":true},{"id":2,"approved":"all","known":[],"showNew":true}]})",
       kGoodRecord, 2, true, false, false},
      {"a missing switch, with no copy",
       R"({"profiles":[{"id":1,"approved":[],"known":[],"showNew":true},{"id":2,"approved":[],"known":[]}]})",
       "", 2, false, false, false},
      {"a copy that is damaged too", "[]", "{", 1, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // New for each case, so a record or copy stored by an earlier one cannot serve as the
    // fallback.
    lumora::test::AppStorage storage;
    lumora::ScopedLogCapture log;
    PreferenceStore& store = PreferenceStore::Shared();
    ASSERT_TRUE(store.SetString(GameConstants::PROFILES, c.record));
    // The copy is written only when the case has one; otherwise its key stays absent.
    if (*c.lastGood) {
      ASSERT_TRUE(store.SetString(GameConstants::PROFILES_LAST_GOOD, c.lastGood));
    }
    const Profiles profiles = Profiles::Load();
    // Fatal on a wrong count, as back() below needs a list that is not empty.
    ASSERT_EQ(profiles.All().size(), c.profiles);
    const ChildProfile& profile = profiles.All().back();
    EXPECT_EQ(profile.MaySee("Lullabies"), c.seesLullabies);
    EXPECT_EQ(profile.MaySee("Dinosaurs"), c.seesDinosaurs);
    EXPECT_EQ(profile.MaySee("A group never seen"), c.seesNewGroup);
    // Made a std::string to compare the text; two plain char pointers would compare addresses.
    const bool whole = std::string(c.record) == kGoodRecord;
    EXPECT_EQ(profiles.WasDamaged(), !whole);
    EXPECT_EQ(log->Contains("profiles:"), !whole) << "a fallback is logged";
  }
}

}  // namespace
