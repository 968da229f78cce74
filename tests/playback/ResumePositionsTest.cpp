// The kept places of videos: which leaves keep one, the cap of 200 with the least recently
// kept dropped, and the file under real writes, damage and refused reads.
#include "playback/ResumePositions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>

#include "platform/core/FailureSwitch.h"
#include "platform/core/Log.h"
#include "platform/services/files/FileSystem.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
namespace files = lumora::files;

std::string Url(int i) {
  return "http://127.0.0.1:9/videos/song" + std::to_string(i) + ".mp4";
}

std::string Read(const std::string& path) {
  auto text = files::ReadFile(path);
  return text ? *text : "<unreadable: " + text.message() + ">";
}

TEST(ResumePositionsRule, KeepsOnlyMoreThanTenSecondsInAndBeforeNinetyPercent) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double seconds, duration;
    bool kept;
  };
  const Case cases[] = {
      {10, 100, false},   {10.01, 100, true}, {89.99, 100, true}, {90, 100, false},
      {95, 100, false},   {5, 100, false},    {11, 12, false},    {30, 0, false},
      {kNaN, 100, false}, {30, kNaN, false},  {3000, 3600, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.seconds) + " of " + std::to_string(c.duration));
    EXPECT_EQ(ResumePositions::IsWorthKeeping(c.seconds, c.duration), c.kept);
  }
}

TEST(ResumePositionsLeave, KeepsTheNewestFirstForgetsOutsideTheWindowAndIgnoresAnUnknownLength) {
  ResumePositions store;
  store.Leave(Url(1), 30, 100);
  store.Leave(Url(2), 40, 100);
  ASSERT_EQ(store.Entries().size(), 2u);
  EXPECT_EQ(store.Entries()[0].url, Url(2));

  // Leaving one again moves it to the front with its new place.
  store.Leave(Url(1), 55, 100);
  ASSERT_EQ(store.Entries().size(), 2u);
  EXPECT_EQ(store.Entries()[0].url, Url(1));
  EXPECT_EQ(store.Find(Url(1)), 55);

  // A video that never loaded tells nothing: its place stays.
  store.Leave(Url(2), 0, 0);
  EXPECT_EQ(store.Find(Url(2)), 40);
  // Left near its start or near its end: forgotten.
  store.Leave(Url(2), 4, 100);
  EXPECT_FALSE(store.Find(Url(2)));
  store.Leave(Url(1), 95, 100);
  EXPECT_FALSE(store.Find(Url(1)));
  EXPECT_TRUE(store.Entries().empty());
}

TEST(ResumePositionsLeave, HoldsTwoHundredDroppingTheLeastRecentlyKept) {
  lumora::test::TempDir dir;
  auto store = ResumePositions::Load(dir.File("positions.json"));
  for (int i = 0; i < 200; ++i)
    store.Leave(Url(i), 20 + i, 1000);
  // The oldest is kept again, so the second oldest is the one that goes.
  store.Leave(Url(0), 25, 1000);
  store.Leave(Url(200), 30, 1000);
  ASSERT_EQ(store.Entries().size(), ResumePositions::kCapacity);
  EXPECT_EQ(store.Find(Url(0)), 25);
  EXPECT_FALSE(store.Find(Url(1)));
  EXPECT_EQ(store.Find(Url(2)), 22);
  EXPECT_EQ(store.Entries()[0].url, Url(200));

  // The file holds the same 200, in the same order.
  const auto reloaded = ResumePositions::Load(dir.File("positions.json"));
  ASSERT_EQ(reloaded.Entries().size(), ResumePositions::kCapacity);
  for (size_t i = 0; i < reloaded.Entries().size(); ++i) {
    EXPECT_EQ(reloaded.Entries()[i].url, store.Entries()[i].url) << i;
    EXPECT_EQ(reloaded.Entries()[i].seconds, store.Entries()[i].seconds) << i;
  }
  // Every write went through a temporary file that was renamed: nothing else is left.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
}

// Whatever is kept, the file written stays small enough for the next start to read it.
TEST(ResumePositionsFile, WhatIsWrittenIsAlwaysReadBack) {
  struct Case {
    const char* what;
    std::string longUrl;  // each place's address: this with its number after it
    int places;
    std::size_t expectedKept;
  };
  const Case cases[] = {
      {"120 KB addresses are never kept", "http://127.0.0.1:9/" + std::string(120000, 'a'), 12, 1},
      {"addresses that escape to six times their length",
       "http://127.0.0.1:9/" + std::string(4000, '\x01'), 60, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    lumora::test::TempDir dir;
    const std::string path = dir.File("positions.json");
    {
      auto store = ResumePositions::Load(path);
      store.Leave(Url(1), 20, 1000);
      for (int i = 0; i < c.places; ++i)
        store.Leave(c.longUrl.substr(0, c.longUrl.size() - 4) + std::to_string(1000 + i), 30, 1000);
    }
    auto size = files::FileSize(path);
    ASSERT_TRUE(size);
    EXPECT_LE(*size, ResumePositions::kMaxFileBytes);
    const auto reloaded = ResumePositions::Load(path);
    EXPECT_TRUE(files::Exists(path)) << "not set aside";
    if (c.expectedKept > 0) {
      EXPECT_EQ(reloaded.Entries().size(), c.expectedKept);
      EXPECT_EQ(reloaded.Find(Url(1)), 20);
    } else {
      // Only the newest that fit are kept: the oldest went first.
      ASSERT_FALSE(reloaded.Entries().empty());
      EXPECT_FALSE(reloaded.Find(Url(1)));
      EXPECT_EQ(reloaded.Entries().front().url, c.longUrl.substr(0, c.longUrl.size() - 4) + "1059");
    }
  }
}

TEST(ResumePositionsFile, ADamagedFileIsSetAsideWithOneLineAndTheStoreStartsAfresh) {
  lumora::Log::SetEnabled(true);
  lumora::ScopedLogCapture logs;
  lumora::test::TempDir dir;
  const std::string path = dir.File("positions.json");
  {
    auto store = ResumePositions::Load(path);
    store.Leave(Url(1), 30, 100);
  }
  // Cut short, as a disk that failed under it could leave it.
  const std::string whole = Read(path);
  ASSERT_TRUE(files::WriteFileAtomic(path, whole.substr(0, whole.size() / 2)));

  auto store = ResumePositions::Load(path);
  EXPECT_TRUE(store.Entries().empty());
  EXPECT_EQ(logs->Count("resume positions ignored"), 1u);
  EXPECT_FALSE(fs::exists(path)) << "moved aside";
  size_t aside = 0;
  for (const auto& entry : fs::directory_iterator(dir.Path()))
    aside += entry.path().filename().string().find("corrupt") != std::string::npos;
  EXPECT_EQ(aside, 1u);

  // The next place is written to a fresh file.
  store.Leave(Url(2), 20, 100);
  EXPECT_EQ(ResumePositions::Load(path).Find(Url(2)), 20);
}

TEST(ResumePositionsFile, UnusableEntriesAreSkippedAndTheRestIsKept) {
  lumora::test::TempDir dir;
  const std::string path = dir.File("positions.json");
  ASSERT_TRUE(files::WriteFileAtomic(
      path, R"({"positions":[{"url":"a","seconds":12},{"url":"","seconds":30},)"
            R"({"url":"b","seconds":-1},{"url":"a","seconds":50},{"url":7,"seconds":20},)"
            R"({"url":"c","seconds":"x"},{"url":"d","seconds":33.5}]})"));
  const auto store = ResumePositions::Load(path);
  ASSERT_EQ(store.Entries().size(), 2u);
  EXPECT_EQ(store.Find("a"), 12) << "the first of two entries for one URL wins";
  EXPECT_EQ(store.Find("d"), 33.5);
}

TEST(ResumePositionsFile, AFileThatCannotBeReadIsNeverWrittenOver) {
  lumora::test::TempDir dir;
  const std::string path = dir.File("positions.json");
  {
    auto store = ResumePositions::Load(path);
    store.Leave(Url(1), 30, 100);
  }
  const std::string before = Read(path);
  // Count the fallible calls of a load, then fail each of them in turn.
  lumora::FailureSwitch::StartCounting();
  (void)ResumePositions::Load(path);
  const int calls = lumora::FailureSwitch::Count();
  lumora::FailureSwitch::Off();
  ASSERT_GT(calls, 0);
  for (int n = 1; n <= calls; ++n) {
    lumora::FailureSwitch::StartCounting();
    lumora::FailureSwitch::FailCall(n);
    auto store = ResumePositions::Load(path);
    const std::string failed = lumora::FailureSwitch::Failed();
    lumora::FailureSwitch::Off();
    SCOPED_TRACE("failed: " + failed);
    store.Leave(Url(2), 40, 100);
    store.Forget(Url(1));
    EXPECT_EQ(Read(path), before);
  }
}

}  // namespace
