// A store that cannot be opened for writing is not a damaged one: busy, full and read-only
// stores keep their file untouched and their values readable for the run.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>

#include "platform/core/Log.h"
#include "platform/services/files/FileSystem.h"
#include "platform/services/prefs/PreferenceStore.h"
#include "support/SmallTmpfs.h"
#include "support/TempDir.h"

namespace lumora {
namespace {

// A store at `path` holding the save record's digest key, closed cleanly.
void MakeStore(const std::string& path) {
  auto store = PreferenceStore::Open(path);
  ASSERT_TRUE(store);
  ASSERT_TRUE((*store)->SetString("LumoraMD5", "123456"));
  ASSERT_TRUE((*store)->SetInt("SessionCount", 7));
  ASSERT_TRUE((*store)->Flush());
}

bool AnythingMovedAside(const std::string& dir) {
  for (const auto& name : files::ListDirectory(dir).value_or(std::vector<std::string>{})) {
    if (name.find(".corrupt-") != std::string::npos) return true;
  }
  return false;
}

// Opens the store while `block` is in force and checks the rules for an unwritable store.
void ExpectKeptAndReadFromMemory(const std::string& dir, const std::string& path) {
  const std::string before = files::ReadFile(path).value_or("");
  ScopedLogCapture log;
  auto store = PreferenceStore::Open(path);
  ASSERT_TRUE(store);
  EXPECT_FALSE((*store)->IsPersistent());
  EXPECT_TRUE(log->Contains(LogLevel::Error, "keeping preferences in memory"));
  EXPECT_FALSE(log->Contains("is damaged"));
  EXPECT_EQ((*store)->GetString("LumoraMD5"), "123456") << "the values are still readable";
  EXPECT_EQ((*store)->GetInt("SessionCount"), 7);
  EXPECT_TRUE((*store)->SetInt("SessionCount", 8)) << "writes go to memory";
  EXPECT_EQ((*store)->GetInt("SessionCount"), 8);
  store->reset();
  EXPECT_FALSE(AnythingMovedAside(dir));
  EXPECT_EQ(files::ReadFile(path).value_or("(gone)"), before) << "the file is untouched";
}

TEST(PreferenceStoreOpen, ABusyStoreIsLeftInPlaceAndReadIntoMemory) {
  test::TempDir dir;
  const std::string path = dir.File("preferences.db");
  MakeStore(path);
  // Another process holding the file exclusively, as a second app instance might.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other,
                         "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; "
                         "UPDATE preferences SET value = value WHERE key = 'SessionCount'",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  ExpectKeptAndReadFromMemory(dir.Path(), path);
  ASSERT_EQ(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(other);

  auto again = PreferenceStore::Open(path);
  ASSERT_TRUE(again);
  EXPECT_TRUE((*again)->IsPersistent());
  EXPECT_EQ((*again)->GetString("LumoraMD5"), "123456");
}

TEST(PreferenceStoreOpen, AFullOrReadOnlyDiskIsNotDamage) {
  struct Case {
    const char* name;
    std::function<bool(test::SmallTmpfs&)> block;
    std::function<bool(test::SmallTmpfs&)> unblock;
  };
  const Case cases[] = {
      {"full disk",
       [](test::SmallTmpfs& disk) {
         // Fill every byte left; the store's journal files then cannot be made.
         const std::string filler = disk.Path() + "/filler";
         std::FILE* f = std::fopen(filler.c_str(), "wb");
         if (!f) return false;
         const std::string block(4096, 'x');
         while (std::fwrite(block.data(), 1, block.size(), f) == block.size()) {
         }
         std::fclose(f);
         return true;
       },
       [](test::SmallTmpfs& disk) {
         return static_cast<bool>(files::DeleteFile(disk.Path() + "/filler"));
       }},
      {"read-only", [](test::SmallTmpfs& disk) { return disk.SetReadOnly(true); },
       [](test::SmallTmpfs& disk) { return disk.SetReadOnly(false); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::SmallTmpfs disk(256 * 1024);
    if (!disk.Mounted()) GTEST_SKIP() << disk.Why();
    const std::string path = disk.Path() + "/preferences.db";
    MakeStore(path);
    ASSERT_TRUE(c.block(disk));
    ExpectKeptAndReadFromMemory(disk.Path(), path);
    ASSERT_TRUE(c.unblock(disk));
    auto again = PreferenceStore::Open(path);
    ASSERT_TRUE(again);
    EXPECT_TRUE((*again)->IsPersistent());
    EXPECT_EQ((*again)->GetInt("SessionCount"), 7);
  }
}

}  // namespace
}  // namespace lumora

namespace lumora {
namespace {

// A store that passes the check at open but whose index names rows that are not there
// (the preference file fuzzer's finding): SQLite refuses every write to a stored key as
// damage, which left a parent's choice unkept. The first such write moves the file aside,
// starts a new store with every row that could be read, and is made there.
TEST(PreferenceStoreDamage, AWriteRefusedAsDamageStartsAFreshStoreWithWhatCouldBeRead) {
  const std::string fixture = std::string(LUMORA_SOURCE_DIR) +
                              "/fuzz/regressions/preference_file/index-names-a-missing-row";
  struct Case {
    const char* what;
    std::function<Status(PreferenceStore&)> write;
    std::int32_t sessionCount;
    std::string digest;
    float version;  // -1: deleted
  };
  const Case cases[] = {
      {"an int", [](PreferenceStore& s) { return s.SetInt("SessionCount", 2); }, 2, "abc", 2.5f},
      {"a string", [](PreferenceStore& s) { return s.SetString("LumoraMD5", "def"); }, 1, "def",
       2.5f},
      {"a delete", [](PreferenceStore& s) { return s.Delete("JsonVersion"); }, 1, "abc", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    const std::string path = dir.File("preferences.db");
    ASSERT_TRUE(files::WriteFileAtomic(path, files::ReadFile(fixture).value_or("")));
    ScopedLogCapture log;
    {
      auto store = PreferenceStore::Open(path);
      ASSERT_TRUE(store);
      ASSERT_TRUE((*store)->IsPersistent()) << "the damage passes the check at open";
      EXPECT_TRUE(c.write(**store));
      EXPECT_TRUE((*store)->IsPersistent());
      EXPECT_TRUE(log->Contains(LogLevel::Error, "is damaged"));
      EXPECT_TRUE((*store)->SetInt("SCREEN_TIME_LIMIT", 45)) << "later writes are kept too";
    }
    EXPECT_TRUE(AnythingMovedAside(dir.Path()));
    auto again = PreferenceStore::Open(path);
    ASSERT_TRUE(again);
    EXPECT_EQ((*again)->GetInt("SessionCount"), c.sessionCount);
    EXPECT_EQ((*again)->GetString("LumoraMD5"), c.digest);
    EXPECT_EQ((*again)->GetInt("SCREEN_TIME_LIMIT"), 45);
    EXPECT_FLOAT_EQ((*again)->GetFloat("JsonVersion", -1), c.version);
    EXPECT_TRUE((*again)->SetInt("SessionCount", 9));
  }
}

}  // namespace
}  // namespace lumora
