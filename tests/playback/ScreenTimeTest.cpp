// The daily screen-time count: its days, its limit with a parent's grants, what it keeps in
// a real preference store, and the watcher that counts a player's playing on the virtual
// clock.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "platform/runtime/Engine.h"
#include "platform/services/prefs/PreferenceStore.h"
#include "playback/ScreenTime.h"
#include "playback/ScreenTimeWatcher.h"
#include "storage/GameConstants.h"
#include "support/AppStorage.h"
#include "support/FakePlayback.h"
#include "support/ScopedTimeZone.h"

namespace {

using lumora::PreferenceStore;
using lumora::test::AppStorage;

// A day is its date written as the number yyyymmdd. This one sits far enough inside its month that
// kDay - 2 to kDay + 1 are real dates too, so the tests can step by plain arithmetic.
constexpr CalendarDay kDay = 20261224;

// Text with another offset than Z parses as well. Text that fails to parse marks the test failed
// but lets it run on with an unset time.
LocalDateTime Utc(const char* text) {
  auto parsed = LocalDateTime::ParseRoundTrip(text);
  EXPECT_TRUE(parsed) << text;
  return parsed.value_or(LocalDateTime::Unset());
}

// A day's record as a previous run left it.
void Store(int limit, CalendarDay day, float watched, float granted = 0, int lifted = 0) {
  // The limit is in minutes, the watched and granted amounts in seconds. A failed ASSERT leaves
  // only this helper, so the calling test would still go on.
  PreferenceStore& store = PreferenceStore::Shared();
  ASSERT_TRUE(store.SetInt(GameConstants::SCREEN_TIME_LIMIT, limit));
  ASSERT_TRUE(store.SetInt(GameConstants::SCREEN_TIME_DAY, day));
  ASSERT_TRUE(store.SetFloat(GameConstants::SCREEN_TIME_WATCHED, watched));
  ASSERT_TRUE(store.SetFloat(GameConstants::SCREEN_TIME_GRANTED, granted));
  ASSERT_TRUE(store.SetInt(GameConstants::SCREEN_TIME_LIFTED, lifted));
}

// The fallback of -1 tells a count that was never written from a stored 0.
float StoredWatched() {
  return PreferenceStore::Shared().GetFloat(GameConstants::SCREEN_TIME_WATCHED, -1);
}

TEST(ScreenTimeDay, IsTheLocalCalendarDate) {
  // Five hours behind UTC, with summer time from the second Sunday of March to the first Sunday of
  // November, so the March 1 times below are still at -5.
  lumora::test::ScopedTimeZone newYork("EST5EDT,M3.2.0,M11.1.0");
  // 22:30 of the evening before in New York, then just past its midnight.
  EXPECT_EQ(LocalDayOf(Utc("2026-03-01T03:30:00Z")), 20260228);
  EXPECT_EQ(LocalDayOf(Utc("2026-03-01T05:00:01Z")), 20260301);
  // In UTC this moment is already January 1, 2027.
  EXPECT_EQ(LocalDayOf(Utc("2026-12-31T23:59:59-05:00")), 20261231);
  // In UTC this is 04:00 on January 1, 1970, but the local clock is an hour before the epoch. Day
  // arithmetic that rounds towards zero instead of down would give 19700101.
  EXPECT_EQ(LocalDayOf(Utc("1969-12-31T23:00:00-05:00")), 19691231);
}

TEST(ScreenTimeDay, OnlyALaterDayStartsTheCountAgain) {
  struct Case {
    const char* what;
    CalendarDay today;
    CalendarDay day;
    double watched;
    bool reached;
  };
  // A clock one day back leaves the stored day alone. From two days back the day is rewritten to
  // today's, but the 900 s stay, so turning the clock back wins no new time.
  const Case cases[] = {
      {"the same day keeps the count", kDay, kDay, 900, true},
      {"the next day starts again", kDay + 1, kDay + 1, 0, false},
      {"a new month starts again", 20270101, 20270101, 0, false},
      {"the clock set back keeps the day and the count", kDay - 1, kDay, 900, true},
      {"two days back: the stored day counts as today", kDay - 2, kDay - 2, 900, true},
      {"a year back too", 20251224, 20251224, 900, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AppStorage storage;
    Store(15, kDay, 900, 60, 0);
    ScreenTime time;
    time.MoveTo(c.today);
    EXPECT_EQ(time.Day(), c.day);
    EXPECT_DOUBLE_EQ(time.WatchedSeconds(), c.watched);
    // The grant of the stored day goes with it: 900 s of 15 min + 60 s is not the limit.
    EXPECT_FALSE(time.IsLimitReached());
    // A kept count rises to 960 s, exactly the 900 s limit plus the 60 s grant, and is reached. A
    // count started again holds 60 s of 900.
    time.AddWatched(60);
    EXPECT_EQ(time.IsLimitReached(), c.reached);
    EXPECT_EQ(PreferenceStore::Shared().GetInt(GameConstants::SCREEN_TIME_DAY), c.day);
  }
}

// A day stored by a run whose clock was wrong, far ahead of the real one, is today's: its
// count and a lift given on it end at the next midnight, not on that far day.
TEST(ScreenTimeDay, AStoredDayMoreThanADayAheadCountsAsToday) {
  struct Case {
    const char* what;
    CalendarDay stored;
    CalendarDay today;
    CalendarDay day;
    CalendarDay dayAfter;
  };
  // The distance has to be counted in calendar days: 20270101 is one day after 20261231, though
  // the two numbers differ by 8870.
  const Case cases[] = {
      {"one day ahead is kept", 20270101, 20261231, 20270101, 20270102},
      {"two days ahead is today", 20270102, 20261231, 20261231, 20270101},
      {"the year 2099 is today", 20991231, kDay, kDay, kDay + 1},
      {"no date at all is today", 99999999, kDay, kDay, kDay + 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AppStorage storage;
    Store(15, c.stored, 900, 0, /*lifted=*/1);
    ScreenTime time;
    time.MoveTo(c.today);
    EXPECT_EQ(time.Day(), c.day);
    // Nothing was added or saved since MoveTo, so MoveTo itself must write a corrected day to the
    // store.
    EXPECT_EQ(PreferenceStore::Shared().GetInt(GameConstants::SCREEN_TIME_DAY), c.day);
    EXPECT_TRUE(time.IsLiftedToday());
    EXPECT_DOUBLE_EQ(time.WatchedSeconds(), 900);
    // The midnight after the counted day ends the lift and the count.
    time.MoveTo(c.dayAfter);
    EXPECT_FALSE(time.IsLiftedToday());
    EXPECT_DOUBLE_EQ(time.WatchedSeconds(), 0);
  }
}

TEST(ScreenTimeLimit, IsReachedAtTheLimitUnlessOffGrantedOrLifted) {
  AppStorage storage;
  ScreenTime time;
  time.MoveTo(kDay);
  // Time watched before a limit is set counts towards it: these 3600 s are the first hour of the
  // 90 minutes set next.
  time.AddWatched(3600);
  EXPECT_FALSE(time.IsLimitReached()) << "no limit by default";

  time.SetLimitMinutes(90);
  EXPECT_FALSE(time.IsLimitReached());
  time.AddWatched(1799.5);
  EXPECT_FALSE(time.IsLimitReached());
  // 3600 + 1799.5 + 0.5 is 5400 s, exactly 90 minutes: the limit is reached on equality, not only
  // once it is passed.
  time.AddWatched(0.5);
  EXPECT_TRUE(time.IsLimitReached()) << "90 minutes watched";

  time.GrantMoreTime();
  EXPECT_FALSE(time.IsLimitReached());
  time.AddWatched(ScreenTime::kGrantMinutes * 60 - 1);
  EXPECT_FALSE(time.IsLimitReached());
  time.AddWatched(1);
  EXPECT_TRUE(time.IsLimitReached()) << "the grant used up";

  // A limit lowered far below what was watched: a grant still gives 15 minutes from now.
  time.SetLimitMinutes(15);
  // 6300 s are watched by now. Two grants simply added to the new limit would allow only 900 + 2 *
  // 900 = 2700 s, so the grant has to count from the watched time and allow 7200 s.
  time.GrantMoreTime();
  time.AddWatched(ScreenTime::kGrantMinutes * 60 - 1);
  EXPECT_FALSE(time.IsLimitReached());
  time.AddWatched(1);
  EXPECT_TRUE(time.IsLimitReached());

  time.LiftForToday();
  EXPECT_FALSE(time.IsLimitReached());
  time.MoveTo(kDay + 1);
  // Exactly the bare limit of 15 minutes: it is reached only if the earlier grants ended with the
  // old day, as the lift did.
  time.AddWatched(15 * 60);
  EXPECT_TRUE(time.IsLimitReached()) << "a lift lasts for its day only";

  time.SetLimitMinutes(0);
  EXPECT_FALSE(time.IsLimitReached()) << "switched off";
  time.SetLimitMinutes(20);
  EXPECT_EQ(time.LimitMinutes(), 0) << "not one of the choices";
}

TEST(ScreenTimeStore, ARestartGoesOnFromTheStoredRecordAndDamageReadsAsTheLastGoodLimit) {
  AppStorage storage;
  {
    ScreenTime time;
    time.SetLimitMinutes(30);
    time.MoveTo(kDay);
    time.AddWatched(100);
    // Granted with only 100 s of the 1800 s used, the 15 minutes go on top of the limit and not on
    // top of the watched time: 2700 s are allowed, not 1000.
    time.GrantMoreTime();
    time.Save();
  }
  storage.ReopenPreferences();
  {
    ScreenTime time;
    time.MoveTo(kDay);
    EXPECT_EQ(time.LimitMinutes(), 30);
    EXPECT_DOUBLE_EQ(time.WatchedSeconds(), 100);
    // Brings the count to 2699 s, one short of the 30 + 15 minutes allowed.
    time.AddWatched(45 * 60 - 100 - 1);
    EXPECT_FALSE(time.IsLimitReached()) << "the grant was kept";
    time.AddWatched(1);
    EXPECT_TRUE(time.IsLimitReached());
  }

  struct Case {
    const char* what;
    int limit;
    float watched;
    float granted;
    int expectedLimit;
    double expectedWatched;
  };
  // These rows run on the same storage as the restart above, which is why its limit of 30 is still
  // there to fall back on. Unusable counts read as 0.
  const Case cases[] = {
      // Never "no limit": the limit written last (30 above) holds.
      {"a limit that is no choice", 7, 100, 0, 30, 100},
      {"a negative limit", -15, 100, 0, 30, 100},
      {"a negative count", 15, -500, 0, 15, 0},
      {"an infinite count", 15, std::numeric_limits<float>::infinity(), 0, 15, 0},
      {"a negative grant", 15, 900, -3000, 15, 900},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Store(c.limit, kDay, c.watched, c.granted);
    ScreenTime time;
    time.MoveTo(kDay);
    EXPECT_EQ(time.LimitMinutes(), c.expectedLimit);
    EXPECT_DOUBLE_EQ(time.WatchedSeconds(), c.expectedWatched);
    // The 900 s are the limit of the 15-minute rows. The rows that fall back to 30 minutes have
    // watched only 100 s, so the same test gives false for them too.
    EXPECT_EQ(time.IsLimitReached(), c.expectedLimit > 0 && c.expectedWatched >= 900);
  }
}

TEST(ScreenTimeStore, TheCountReachesTheStoreEveryFewSeconds) {
  AppStorage storage;
  ScreenTime time;
  time.MoveTo(kDay);
  // Reading 0 and not the fallback of -1 shows that MoveTo has already written a count for the
  // day.
  ASSERT_FLOAT_EQ(StoredWatched(), 0);
  for (int i = 0; i < 4; ++i)
    time.AddWatched(1);
  EXPECT_FLOAT_EQ(StoredWatched(), 0) << "not at every frame";
  // The fifth second completes the saving step, so the whole count is written without a call to
  // Save.
  time.AddWatched(1);
  EXPECT_FLOAT_EQ(StoredWatched(), 5);
  // A NaN added to the count would make every later comparison with the limit false, and a
  // negative length would give time back. The Save below would bring either one into the store.
  time.AddWatched(std::nan(""));
  time.AddWatched(-3);
  time.Save();
  EXPECT_FLOAT_EQ(StoredWatched(), 5) << "nothing but a real length counts";
}

// The watcher on the virtual clock over a scripted player, its day from a clock the test
// sets.
class ScreenTimeWatching : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_ = std::make_unique<lumora::Engine>();
    auto fake = std::make_unique<lumora::test::FakePlayback>();
    // Taken before the move: the player owns the fake from then on, and this plain pointer is how
    // the tests script it.
    fake_ = fake.get();
    player_ =
        lumora::Node::Create("VideoPlayer")->AddComponent<VideoPlayerManager>(std::move(fake));
    watcher_ = lumora::Node::Create("ScreenTime")->AddComponent<ScreenTimeWatcher>();
    watcher_->player = player_;
    // Wall time is now_ plus the engine's running time, so Advance moves the count and the clock
    // together. The lambda reads now_ at each call, so a test jumps the clock by assigning to it.
    watcher_->clock = [this] { return now_.AddSeconds(engine_->UnscaledTime()); };
    fake_->Open("http://127.0.0.1/video.mp4");
  }
  // Ends the engine before the members are destroyed, while the storage, the time zone and the
  // now_ that the clock reads still exist.
  void TearDown() override { engine_.reset(); }

  AppStorage storage_;
  std::unique_ptr<lumora::Engine> engine_;
  lumora::test::FakePlayback* fake_ = nullptr;
  VideoPlayerManager* player_ = nullptr;
  ScreenTimeWatcher* watcher_ = nullptr;
  // Makes the local day equal the date in the UTC times the tests write.
  lumora::test::ScopedTimeZone zone_{"UTC0"};
  LocalDateTime now_ = Utc("2026-12-24T10:00:00Z");
};

TEST_F(ScreenTimeWatching, CountsOnlyWhileThePlayerPlays) {
  watcher_->Time().SetLimitMinutes(15);
  struct Step {
    const char* what;
    bool playing, paused, buffering;
    double counted;
  };
  // While buffering the player still reports playing, so the watcher has to look at both flags.
  const Step steps[] = {
      {"playing", true, false, false, 2},       {"paused", false, true, false, 0},
      {"buffering", true, false, true, 0},      {"stopped", false, false, false, 0},
      {"playing again", true, false, false, 2},
  };
  // Ends at 4 s, under the 5 s saving step, so the stored value checked after the loop can only
  // come from a save made on stopping.
  double expected = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    fake_->playing = s.playing;
    fake_->paused = s.paused;
    fake_->buffering = s.buffering;
    engine_->Advance(2);
    expected += s.counted;
    EXPECT_NEAR(watcher_->Time().WatchedSeconds(), expected, 0.05);
  }
  // Stopping saved the count, though it grew by less than the saving step since.
  fake_->playing = false;
  engine_->RunFrames(2);
  EXPECT_NEAR(StoredWatched(), expected, 0.05);

  watcher_->player = nullptr;
  fake_->playing = true;
  engine_->Advance(1);
  EXPECT_NEAR(watcher_->Time().WatchedSeconds(), expected, 0.05) << "no player, no count";
}

TEST_F(ScreenTimeWatching, TheLimitIsReachedWhilePlayingAndLiftsAtMidnight) {
  now_ = Utc("2026-12-24T23:40:00Z");
  // Written before the first Advance, so the watcher goes on from 897 s: 899 s after two seconds
  // of playing may still start a video, 900.5 s may not.
  Store(15, kDay, 15 * 60 - 3);
  fake_->playing = true;
  engine_->Advance(2);
  EXPECT_TRUE(watcher_->MayStartVideo());
  engine_->Advance(1.5);
  EXPECT_TRUE(watcher_->IsLimitReached());
  EXPECT_FALSE(watcher_->MayStartVideo());

  // The clock set back to yesterday keeps the break.
  fake_->playing = false;
  now_ = now_.AddSeconds(-86400);
  engine_->Advance(1);
  EXPECT_TRUE(watcher_->IsLimitReached());

  // Forward past midnight: a new day.
  now_ = now_.AddSeconds(86400 + 20 * 60);
  // The clock now reads a few seconds past midnight on December 25. Nothing is playing, so the
  // watcher has to follow the day even when it has nothing to count.
  engine_->Advance(1);
  EXPECT_FALSE(watcher_->IsLimitReached());
  EXPECT_EQ(watcher_->Time().Day(), kDay + 1);
  EXPECT_EQ(PreferenceStore::Shared().GetInt(GameConstants::SCREEN_TIME_DAY), kDay + 1);
}

}  // namespace

namespace {

constexpr const char* kVideo = "http://127.0.0.1/video.mp4";

// One move made after the limit is reached, from 110 s into kVideo: the address and position the
// player jumps to, and whether the watcher must then stop it.
struct PastTheLimit {
  const char* name;
  const char* what;
  bool grantFirst;
  const char* video;
  double position;
  bool ends;
};

class ScreenTimePastTheLimit : public ScreenTimeWatching,
                               public ::testing::WithParamInterface<PastTheLimit> {};

// Reached while a video plays, the limit lets that video finish but never lengthen.
TEST_P(ScreenTimePastTheLimit, TheVideoPlayingMayFinishButNotBeLengthened) {
  const PastTheLimit& c = GetParam();
  SCOPED_TRACE(c.what);
  // One second short of the limit, so the two seconds played below cross it in the middle of the
  // video.
  Store(15, kDay, 15 * 60 - 1);
  player_->mediaURL = kVideo;
  fake_->playing = true;
  fake_->time = 100;
  engine_->Advance(2);
  ASSERT_TRUE(watcher_->IsLimitReached());
  fake_->time = 110;
  // Lets the watcher see the position at 110 s, the mark against which the jump below is forward
  // or back.
  engine_->Advance(0.5);
  ASSERT_TRUE(fake_->playing) << "the video goes on to its end";

  // The grant puts the limit 15 minutes away again, so the same seek back to 40 s that ends the
  // video without it is allowed.
  if (c.grantFirst) watcher_->Time().GrantMoreTime();
  player_->mediaURL = c.video;
  fake_->time = c.position;
  engine_->Advance(0.5);
  EXPECT_EQ(fake_->playing, !c.ends);
}

const PastTheLimit kPastTheLimit[] = {
    {"PlayingOn", "playing on", false, kVideo, 112, false},
    {"SeekForward", "a seek forward", false, kVideo, 150, false},
    {"SeekBack", "a seek back", false, kVideo, 40, true},
    {"Replay", "a replay from the start", false, kVideo, 0, true},
    {"AnotherResumed", "another video resumed", false, "http://127.0.0.1/other.mp4", 30, true},
    {"SeekBackAfterAGrant", "a seek back after more time was granted", true, kVideo, 40, false},
};
INSTANTIATE_TEST_SUITE_P(Cases, ScreenTimePastTheLimit, ::testing::ValuesIn(kPastTheLimit),
                         [](const ::testing::TestParamInfo<PastTheLimit>& info) {
                           // Test names may hold only letters, digits and underscores and must be
                           // unique in the suite, so each case has a short name beside its
                           // readable text.
                           return std::string(info.param.name);
                         });

}  // namespace
