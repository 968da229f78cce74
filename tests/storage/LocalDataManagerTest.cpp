/*
 * Drives the saved game record through launches, saves and damage inside one process. A relaunch
 * is played by destroying the manager's node, running the engine so the node goes away, and asking
 * for the instance again, which loads the record anew. Two places hold the state: the save file
 * has the record's text, while the preference store has the session and ad counters and the
 * LumoraMD5 key that the file is checked against. Several tests spoil one of the two and watch
 * what happens to the other. Asking for the manager only loads; the first frame then counts the
 * launch and opens the new content window, so checks on loaded data come before that frame.
 */
#include "storage/LocalDataManager.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "platform/core/Log.h"
#include "platform/runtime/Engine.h"
#include "platform/services/files/FileSystem.h"
#include "platform/services/prefs/PreferenceStore.h"
#include "platform/services/system/SystemActions.h"
#include "storage/GameConstants.h"
#include "storage/PreferenceService.h"
#include "storage/Utilities.h"
#include "support/AppStorage.h"

namespace {

namespace files = lumora::files;
using lumora::PreferenceStore;

// Ends in a comma because the two counters that close the object come from the preference store,
// so the test appends them with its own numbers. Unset URLs appear as null rather than as empty
// text, and an unset date as 0001-01-01T00:00:00 with no offset.
constexpr const char* kDefaultJson =
    "{\"AudioLayerToggle\":{\"Music\":true,\"Sound\":true},\"VibrationSetting\":true,"
    "\"AllowDownload\":true,\"Autoplay\":true,\"CurrentLanguage\":\"English\","
    "\"MainConfigData\":{\"LocalizationUrl\":null,\"VideoDataUrl\":null,\"StoryDataurl\":null,"
    "\"PianoDataUrl\":null,\"OtherAppUrl\":null,\"SpeechRecognition\":null},"
    "\"ConfigVersion\":0.0,\"scatchedImages\":{},\"currentSpeechCategory\":\"Alphabets\","
    "\"MainSpeechScroller\":\"Alphabets\",\"fungamesSubActivityName\":\"\","
    "\"FavoriteVideos\":{\"FavVideoList\":[]},"
    "\"FeedbackData\":{\"RatingDone\":false,\"LocalAppSession\":0},\"eventToRun\":15.0,"
    "\"firstTime\":false,\"EventRunningDays\":\"0001-01-01T00:00:00\",";

class SaveRecord : public ::testing::Test {
 protected:
  // A manager on a fresh node, loaded as at a launch.
  LocalDataManager* NewManager() { return LocalDataManager::Instance(); }
  std::string SaveFile() const { return storage_.DataDir() + "/Save/Lumora.lumora"; }
  // Goes through Utilities::SaveJson instead of writing the file directly, so the text loads as a
  // verified save. A failed assertion here returns only from this helper; the calling test runs
  // on.
  void StoreJson(const std::string& text) {
    ASSERT_TRUE(Utilities::SaveJson(text, "Lumora", ESaveTypes::Unreadable));
  }
  PreferenceStore& Prefs() { return PreferenceStore::Shared(); }

  // Members are destroyed in reverse order, so the storage outlives the engine and whatever the
  // engine tears down with it.
  lumora::test::AppStorage storage_;
  lumora::Engine engine_;
  lumora::ScopedLogCapture log_;
};

// Splits a first launch in two: what holds as soon as the record is loaded, and what the first
// frame adds.
TEST_F(SaveRecord, FirstLaunchCreatesTheDefaultRecordAndCountsTheLaunch) {
  // Cleared beforehand so that finding it set after the first frame proves the launch turned it
  // on.
  lumora::system::SetKeepScreenAwake(false);
  LocalDataManager* manager = NewManager();
  EXPECT_TRUE(log_->Contains("Created New Save Data"));
  const LocalSaveData& data = manager->SaveData;
  EXPECT_TRUE(data.AudioLayerToggle.at(EAudioLayer::Music));
  EXPECT_TRUE(data.AudioLayerToggle.at(EAudioLayer::Sound));
  EXPECT_TRUE(data.AllowDownload);
  EXPECT_TRUE(data.Autoplay);
  EXPECT_EQ(data.CurrentLanguage, GameConstants::DEFAULT_LANGUAGE);
  EXPECT_TRUE(data.FavoriteVideos.FavVideoList.empty());
  EXPECT_FALSE(data.IsEventRunning());
  // Loading writes nothing; the record reaches disk at the first save.
  EXPECT_FALSE(files::Exists(SaveFile()));

  // The session total lives in the preference store, not in the record. One frame then takes
  // LocalAppSession from 0 to 1, sets firstTime and opens the content window.
  LocalSaveData::IncrementCurrentSession();
  engine_.RunFrame();
  EXPECT_EQ(Prefs().GetInt("SessionCount"), 1);
  EXPECT_EQ(data.FeedbackData.LocalAppSession, 1);
  EXPECT_TRUE(lumora::system::KeepScreenAwake());
  EXPECT_TRUE(data.firstTime);
  EXPECT_TRUE(data.IsEventRunning());
  engine_.RunFrames(3);
  EXPECT_EQ(data.FeedbackData.LocalAppSession, 1) << "counted once per launch";
}

// Pins the exact text of a default record. The counters are set to 7 and 3 in the store before the
// manager exists, and the record's text must pick them up from there.
TEST_F(SaveRecord, DefaultRecordIsWrittenInMemberOrderWithTheCountersLast) {
  ASSERT_TRUE(Prefs().SetInt("SessionCount", 7));
  ASSERT_TRUE(Prefs().SetInt("AdCount", 3));
  LocalDataManager* manager = NewManager();
  EXPECT_EQ(manager->SaveData.ToJsonText(),
            std::string(kDefaultJson) + "\"GetCurrentSession\":7,\"ShowInterestialAd\":3}");
  ASSERT_TRUE(manager->Save());
  EXPECT_TRUE(log_->Contains("Save Successful"));
  // Reading the stored file back must give the very text that was saved, whatever form it has on
  // disk.
  EXPECT_EQ(Utilities::LoadJsonData("Lumora", ESaveTypes::Unreadable),
            manager->SaveData.ToJsonText());
  EXPECT_TRUE(Prefs().Has("LumoraMD5"));
}

// Gives the members values that differ from their defaults, so one that is skipped on saving or
// loading comes back as its default and breaks the final comparison. A new member of the record
// needs a line here too.
TEST_F(SaveRecord, EveryMemberSurvivesASaveAndALoad) {
  LocalDataManager* manager = NewManager();
  LocalSaveData& data = manager->SaveData;
  data.ToggleMusicOrSoundSetting(EAudioLayer::Music, false);
  data.VibrationSetting = false;
  data.AllowDownload = false;
  data.Autoplay = false;
  data.CurrentLanguage = "Deutsch";
  data.MainConfigData.LocalizationUrl = "https://127.0.0.1/config/Localization.json";
  // Empty text is not the same as unset: it has to come back as "" and not as the default null.
  data.MainConfigData.SpeechRecognition = "";
  data.ConfigVersion = 2.1f;
  data.scatchedImages = {{"cat", 3}, {"dog", -1}};
  data.currentSpeechCategory = "Numbers";
  data.MainSpeechScroller = "Shapes";
  data.fungamesSubActivityName = "piano";
  // Listed out of alphabetical order, so a load that sorted the list would be noticed.
  data.FavoriteVideos.FavVideoList = {"https://127.0.0.1/b.mp4", "https://127.0.0.1/a.mp4"};
  data.FeedbackData = {true, 41};
  data.eventToRun = 0.5f;
  data.firstTime = true;
  // The last seven digits, 1234567, are a fraction of a second, so the date's text form must carry
  // all seven decimals to restore the same tick.
  data.EventRunningDays = LocalDateTime::FromUtcTicks(17'666'000'001'234'567LL);
  ASSERT_TRUE(manager->Save());
  // A copy, because data refers into the manager that is destroyed next.
  const LocalSaveData saved = data;
  manager->GetNode()->Destroy();
  engine_.RunFrame();

  log_->Clear();
  LocalDataManager* next = NewManager();
  EXPECT_FALSE(log_->Contains("Created New Save Data"));
  // Compared before any frame runs, since the first frame of a launch may change the record.
  EXPECT_EQ(next->SaveData, saved) << next->SaveData.ToJsonText();
}

// Loads records that are partial, oversized or of the wrong type. A usable stored member wins,
// anything else falls back to its default, and no case may cause the whole record to be replaced.
TEST_F(SaveRecord, StoredMembersReplaceDefaultsAndTheRestKeepThem) {
  struct Case {
    const char* json;
    // A plain function pointer is enough because the checks capture nothing.
    bool (*check)(const LocalSaveData&);
  };
  const Case cases[] = {
      {"{\"AllowDownload\":false}",
       [](const LocalSaveData& d) { return d.Autoplay && !d.AllowDownload; }},
      {"{\"AudioLayerToggle\":{\"Music\":false}}",
       [](const LocalSaveData& d) {
         return !d.AudioLayerToggle.at(EAudioLayer::Music) &&
                d.AudioLayerToggle.at(EAudioLayer::Sound);
       }},
      {"{\"AudioLayerToggle\":{\"Sound\":false,\"Bass\":false}}",
       [](const LocalSaveData& d) {
         // Bass names no known layer and is dropped, hence the size of 2, while the absent Music
         // entry keeps its default of true.
         return d.AudioLayerToggle.size() == 2 && d.AudioLayerToggle.at(EAudioLayer::Music) &&
                !d.AudioLayerToggle.at(EAudioLayer::Sound);
       }},
      {"{\"Unknown\":1,\"GetCurrentSession\":99,\"ShowInterestialAd\":\"x\",\"Autoplay\":false}",
       [](const LocalSaveData& d) { return !d.Autoplay && d.CurrentLanguage == "English"; }},
      {"{\"Autoplay\":\"no\",\"FeedbackData\":{\"LocalAppSession\":5},\"FavoriteVideos\":{}}",
       [](const LocalSaveData& d) {
         // Text where a bool belongs leaves Autoplay at true. Nested objects merge member by
         // member: LocalAppSession becomes 5 while RatingDone, which is absent, stays false.
         return d.Autoplay && d.FeedbackData.LocalAppSession == 5 && !d.FeedbackData.RatingDone &&
                d.FavoriteVideos.FavVideoList.empty();
       }},
      {"{\"EventRunningDays\":\"2030-06-01T12:00:00.5+09:00\",\"firstTime\":true}",
       [](const LocalSaveData& d) {
         // 12:00:00.5 at +09:00 is 03:00:00.5 in UTC; the two compare equal because the moment
         // counts, not the way it was written.
         return d.firstTime &&
                d.EventRunningDays == LocalDateTime::ParseRoundTrip("2030-06-01T03:00:00.5Z");
       }},
      {"{\"EventRunningDays\":\"next week\"}",
       [](const LocalSaveData& d) { return d.EventRunningDays.IsUnset(); }},
  };
  for (const Case& c : cases) {
    StoreJson(c.json);
    log_->Clear();
    LocalDataManager* manager = NewManager();
    EXPECT_FALSE(log_->Contains("Created New Save Data")) << c.json;
    EXPECT_TRUE(c.check(manager->SaveData)) << c.json << " -> " << manager->SaveData.ToJsonText();
    // Destroying the manager saves its record as well; the next pass replaces that with its own
    // text, so no case inherits members from the one before.
    manager->GetNode()->Destroy();
    engine_.RunFrame();
  }
}

// Each case saves a record with a favourite, ruins the store, the file or the text, and
// relaunches. The new launch must start from defaults and open its own content window instead of
// taking over the old one.
TEST_F(SaveRecord, UnusableStoreCreatesANewRecordWithANewWindow) {
  struct Case {
    const char* name;
    void (*spoil)(PreferenceStore& prefs, const std::string& file);
  };
  const Case cases[] = {
      {"store cleared", [](PreferenceStore& p, const std::string&) { ASSERT_TRUE(p.DeleteAll()); }},
      {"file deleted",
       [](PreferenceStore&, const std::string& f) { ASSERT_TRUE(files::DeleteFile(f)); }},
      {"text is not a record",
       [](PreferenceStore&, const std::string&) {
         ASSERT_TRUE(Utilities::SaveJson("[\"Autoplay\"]", "Lumora", ESaveTypes::Unreadable));
       }},
  };
  for (const Case& c : cases) {
    LocalDataManager* first = NewManager();
    first->SaveData.FavoriteVideos.AddFav("https://127.0.0.1/kept.mp4");
    engine_.RunFrame();
    // Kept by value, since the manager that owns it is gone before the comparison.
    const LocalDateTime window = first->SaveData.EventRunningDays;
    first->GetNode()->Destroy();  // saves when disabled
    // Completes the destruction and also moves the virtual clock on by a minute. Without that gap
    // the new window would end at the same moment as the old one and the later comparison would
    // fail.
    engine_.Advance(60);
    ASSERT_TRUE(files::Exists(SaveFile()));

    c.spoil(Prefs(), SaveFile());
    log_->Clear();
    LocalDataManager* next = NewManager();
    EXPECT_TRUE(log_->Contains("Created New Save Data")) << c.name;
    EXPECT_TRUE(next->SaveData.FavoriteVideos.FavVideoList.empty()) << c.name;
    // Still false because no frame has run; the next one opens the window.
    EXPECT_FALSE(next->SaveData.firstTime) << c.name;
    engine_.RunFrame();
    EXPECT_GT(next->SaveData.EventRunningDays.utcTicks, window.utcTicks) << c.name;
    next->GetNode()->Destroy();
    engine_.RunFrame();
    // The exit save has just written this file again. Removing it makes the next case begin with a
    // new record.
    ASSERT_TRUE(files::DeleteFile(SaveFile()));
  }
}

// Removes only the key the file is checked against and leaves the file intact. The launch then
// uses a new record, but the old bytes must survive under another name, because the exit save
// writes to the usual path.
TEST_F(SaveRecord, AFileThatCannotBeVerifiedIsKeptAsideNotOverwritten) {
  LocalDataManager* first = NewManager();
  first->SaveData.FavoriteVideos.AddFav("https://127.0.0.1/kept.mp4");
  ASSERT_TRUE(first->Save());
  const std::string saved = files::ReadFile(SaveFile()).value();
  first->GetNode()->Destroy();
  engine_.RunFrame();

  ASSERT_TRUE(Prefs().Delete("LumoraMD5"));
  LocalDataManager* next = NewManager();
  EXPECT_TRUE(next->SaveData.FavoriteVideos.FavVideoList.empty());
  next->GetNode()->Destroy();  // the exit save writes the new record
  engine_.RunFrame();
  std::vector<std::string> aside;
  for (const auto& name : files::ListDirectory(storage_.DataDir() + "/Save").value()) {
    // rfind with position 0 is a starts-with test. The rest of the name varies, so only the prefix
    // is compared.
    if (name.rfind("Lumora.lumora.unverified-", 0) == 0) aside.push_back(name);
  }
  // An assertion rather than an expectation, because the next line indexes the first entry.
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(files::ReadFile(storage_.DataDir() + "/Save/" + aside[0]).value(), saved);
  EXPECT_TRUE(log_->Contains(lumora::LogLevel::Error, "could not be verified"));
}

// With the store locked, the favourites must still be readable but nothing may be written, neither
// by an explicit save nor by the one on exit. Once the lock is gone, the next launch finds the
// record as it was before.
TEST_F(SaveRecord, ALockedStoreKeepsTheFavouritesAndNeverOverwritesTheFile) {
  LocalDataManager* first = NewManager();
  first->SaveData.FavoriteVideos.AddFav("https://127.0.0.1/kept.mp4");
  first->GetNode()->Destroy();
  engine_.RunFrame();
  const std::string saved = files::ReadFile(SaveFile()).value();

  // Another process holds the store: this launch keeps its preferences in memory.
  PreferenceStore::CloseShared();
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(storage_.PreferencesPath().c_str(), &other), SQLITE_OK);
  // The delete names a key this test never stores, so it leaves the test's data alone. The
  // exclusive transaction stays open and holds the lock until the rollback and close below.
  ASSERT_EQ(sqlite3_exec(other,
                         "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; DELETE FROM preferences "
                         "WHERE key = 'none'",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  // Opening succeeds despite the lock; IsPersistent() is what tells a store held in memory from
  // one on disk.
  ASSERT_TRUE(PreferenceStore::OpenShared(storage_.PreferencesPath()));
  ASSERT_FALSE(Prefs().IsPersistent());
  LocalDataManager* locked = NewManager();
  EXPECT_EQ(locked->SaveData.FavoriteVideos.FavVideoList,
            std::vector<std::string>{"https://127.0.0.1/kept.mp4"});
  // Makes the record in memory differ from the file, so a write that slipped through would change
  // the bytes compared below.
  locked->SaveData.FavoriteVideos.AddFav("https://127.0.0.1/second.mp4");
  EXPECT_FALSE(locked->Save());
  locked->GetNode()->Destroy();
  engine_.RunFrame();
  EXPECT_EQ(files::ReadFile(SaveFile()).value(), saved);
  // The lock has to be released before the preferences are reopened, or they would not be
  // persistent again.
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);

  storage_.ReopenPreferences();
  ASSERT_TRUE(Prefs().IsPersistent());
  LocalDataManager* after = NewManager();
  // second.mp4 is gone: it was added during the locked launch, whose record never reached the
  // disk.
  EXPECT_EQ(after->SaveData.FavoriteVideos.FavVideoList,
            std::vector<std::string>{"https://127.0.0.1/kept.mp4"});
}

// Counts the log's success lines to tell exactly which events save, and reads the file separately
// from the manager to see what was stored.
TEST_F(SaveRecord, PauseAndDisableSaveButResumeDoesNot) {
  LocalDataManager* manager = NewManager();
  engine_.RunFrame();
  EXPECT_FALSE(files::Exists(SaveFile()));

  manager->SaveData.FavoriteVideos.AddFav("https://127.0.0.1/paused.mp4");
  // The save happens within this call; no frame runs before the count is checked.
  engine_.SetAppPaused(true);
  EXPECT_EQ(log_->Count("Save Successful"), 1u);
  auto stored = Utilities::LoadJsonData<LocalSaveData>("Lumora", ESaveTypes::Unreadable);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->FavoriteVideos.FavVideoList,
            std::vector<std::string>{"https://127.0.0.1/paused.mp4"});

  // Changed in memory only. The stored value must still be true after resuming and two frames, and
  // turn false once the component is disabled.
  manager->SaveData.Autoplay = false;
  engine_.SetAppPaused(false);
  engine_.RunFrames(2);
  EXPECT_EQ(log_->Count("Save Successful"), 1u);
  EXPECT_TRUE(Utilities::LoadJsonData<LocalSaveData>("Lumora", ESaveTypes::Unreadable)->Autoplay);

  manager->SetEnabled(false);
  EXPECT_EQ(log_->Count("Save Successful"), 2u);
  EXPECT_FALSE(Utilities::LoadJsonData<LocalSaveData>("Lumora", ESaveTypes::Unreadable)->Autoplay);
}

// Walks the virtual clock to the end of the window and checks both sides of that moment.
TEST_F(SaveRecord, NewContentWindowLastsFifteenDaysOnTheVirtualClock) {
  LocalDataManager* manager = NewManager();
  const LocalSaveData& data = manager->SaveData;
  EXPECT_FALSE(data.IsEventRunning());
  engine_.RunFrame();
  const LocalDateTime end = data.EventRunningDays;
  // 15 days × 24 × 3600 = 1,296,000 seconds. The comparison can be exact because the virtual clock
  // does not move between the frame and this line.
  EXPECT_EQ(end, LocalDateTime::Now().AddSeconds(1'296'000));

  // An hour a frame up to the last hour, then a second a frame.
  engine_.SetFrameRate(1.0 / 3600);
  // 1,296,000 − 3,600 = 1,292,400 seconds, which takes 359 frames at an hour each instead of over
  // a million at one second.
  engine_.Advance(15 * 24 * 3600 - 3600);
  EXPECT_TRUE(data.IsEventRunning());
  engine_.SetFrameRate(1);
  engine_.Advance(3600 - 2);
  EXPECT_TRUE(data.IsEventRunning()) << "two seconds left";
  engine_.Advance(1);
  EXPECT_TRUE(data.IsEventRunning()) << "one second left";
  engine_.Advance(1);
  EXPECT_FALSE(data.IsEventRunning()) << "at the end";
  EXPECT_EQ(data.EventRunningDays, end) << "opened once per record";

  // Less than one whole second before the end already counts as over.
  EXPECT_TRUE(data.IsEventRunning(end.AddSeconds(-1)));
  EXPECT_FALSE(data.IsEventRunning(end.AddSeconds(-0.9999)));
  EXPECT_FALSE(data.IsEventRunning(end.AddSeconds(3600)));
  // A record whose window was never opened has an unset end date and must not count as running.
  EXPECT_FALSE(LocalSaveData().IsEventRunning(LocalDateTime::Now()));
}

// Fixes the arithmetic type of the window's length: 0.1 days is 2.4 hours, 144 minutes or 8640
// seconds, and a change to double would move the end by some ticks.
TEST_F(SaveRecord, WindowLengthIsTheFloatProductOfItsDays) {
  LocalSaveData data;
  data.eventToRun = 0.1f;
  const LocalDateTime now = LocalDateTime::FromUtcTicks(0);
  data.StartEventWindow(now);
  // 0.1f days is 8640.0001... seconds as a double but 8640.0 in float arithmetic.
  EXPECT_EQ(data.EventRunningDays, now.AddSeconds(0.1f * 24.0f * 60.0f * 60.0f));
  EXPECT_EQ(data.EventRunningDays.utcTicks, 8640LL * LocalDateTime::kTicksPerSecond);
  // This start is 999 ticks later, yet the end must stay at exactly 8640 whole seconds.
  data.StartEventWindow(LocalDateTime::FromUtcTicks(999));
  EXPECT_EQ(data.EventRunningDays.utcTicks, 8640LL * LocalDateTime::kTicksPerSecond);
}

// A repeated add leaves the list as it is, so the first position is kept, and removing an absent
// entry does nothing.
TEST(Favourites, AddKeepsOneEntryAndRemoveOnlyTheFirst) {
  FavoriteVideoData favs;
  favs.AddFav("a");
  favs.AddFav("b");
  favs.AddFav("a");
  EXPECT_EQ(favs.FavVideoList, (std::vector<std::string>{"a", "b"}));
  favs.RemoveFav("missing");
  EXPECT_EQ(favs.FavVideoList, (std::vector<std::string>{"a", "b"}));
  // Assigned directly because AddFav cannot produce a list with duplicates; a loaded record might
  // hold one.
  favs.FavVideoList = {"x", "y", "x"};
  favs.RemoveFav("x");
  EXPECT_EQ(favs.FavVideoList, (std::vector<std::string>{"y", "x"}));
}

// The first add and remove cancel out, but the last add leaves the record different from the file,
// so a hidden save would show up in the bytes.
TEST_F(SaveRecord, ChangingFavouritesWritesNothingByItself) {
  LocalDataManager* manager = NewManager();
  ASSERT_TRUE(manager->Save());
  const std::string before = files::ReadFile(SaveFile()).value();
  manager->SaveData.FavoriteVideos.AddFav("https://127.0.0.1/new.mp4");
  manager->SaveData.FavoriteVideos.RemoveFav("https://127.0.0.1/new.mp4");
  manager->SaveData.FavoriteVideos.AddFav("https://127.0.0.1/other.mp4");
  EXPECT_EQ(files::ReadFile(SaveFile()).value(), before);
}

// When the path is taken by a directory, the save has to return a false status, log an error and
// leave no LumoraMD5Pending key in the store.
TEST_F(SaveRecord, AFailedSaveIsReportedAndTheStoredRecordStays) {
  LocalDataManager* manager = NewManager();
  manager->SaveData.Autoplay = false;
  ASSERT_TRUE(manager->Save());
  // A directory where the save file's temporary file would go makes the write fail.
  ASSERT_TRUE(files::DeleteFile(SaveFile()));
  ASSERT_TRUE(files::CreateDirectories(SaveFile()));
  manager->SaveData.Autoplay = true;
  auto status = manager->Save();
  EXPECT_FALSE(status);
  EXPECT_TRUE(log_->Contains(lumora::LogLevel::Error, "Save failed"));
  EXPECT_FALSE(Prefs().Has("LumoraMD5Pending"));
}

// Numbers are kept as 32-bit integers even when they arrive as doubles, and the getters return the
// caller's fallback for an absent key.
TEST_F(SaveRecord, PreferenceOperationsKeepIntegers) {
  auto* prefs =
      lumora::Node::Create("Prefs")->AddComponent<kesto::PlayerLocalDataStore::PreferenceService>();
  prefs->IncrementInt("n", 5);
  prefs->IncrementInt("n", -2);
  EXPECT_EQ(prefs->GetIntValue("n", -1), 3);
  EXPECT_EQ(prefs->GetIntValue("absent", -1), -1);
  // Cutting each amount to an integer before adding gives 2 + 0 − 1 = 1. The plain sum, 2.9 − 0.5
  // − 1.7 = 0.7, would end up as 0.
  prefs->IncrementDouble("d", 2.9);
  prefs->IncrementDouble("d", -0.5);
  prefs->IncrementDouble("d", -1.7);
  EXPECT_EQ(prefs->GetDoubleValue("d", 0), 1);
  EXPECT_EQ(Prefs().KindOf("d"), PreferenceStore::Kind::Int);
  // Too large for 32 bits, so the amount is held at the maximum, 2147483647, whereas the integer
  // increment that follows wraps around.
  prefs->IncrementDouble("big", 1e12);
  EXPECT_EQ(prefs->GetDoubleValue("big", 0), 2147483647);
  prefs->IncrementInt("big", 1);
  EXPECT_EQ(prefs->GetIntValue("big", 0), -2147483647 - 1) << "wraps as a 32-bit counter";
  prefs->SetDoubleValue("d", 9);
  EXPECT_EQ(prefs->GetIntValue("d", 0), 9);
  EXPECT_EQ(prefs->GetStringValue("s"), "");
  // Reading an absent key must not create it.
  EXPECT_FALSE(prefs->HasKeyPresent("s"));
  prefs->SetStringValue("s", "v");
  EXPECT_EQ(prefs->GetStringValue("s"), "v");
  EXPECT_TRUE(prefs->HasKeyPresent("s"));
  // Writing an integer over stored text replaces the value along with its kind.
  prefs->SetIntValue("s", 4);
  EXPECT_EQ(prefs->GetIntValue("s", 0), 4);
}

}  // namespace
