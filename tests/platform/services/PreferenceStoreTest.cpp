/*
 * Runs the preference store against real SQLite files in temporary directories and compares what
 * it reports with what plain SQLite reads from the same path. The tests cover typed values and
 * defaults, deletion, when writes reach the main file, and values outside the range of a float.
 * They also open damaged, foreign and unreachable locations, where opening must still give a
 * working store and log the reason.
 */
#include "platform/services/prefs/PreferenceStore.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>

#include "platform/core/Log.h"
#include "platform/services/files/FileSystem.h"
#include "support/TempDir.h"

namespace lumora {
namespace {

// A failed open is recorded as a non-fatal failure and gives null, so the calling test carries on
// to its next line.
std::unique_ptr<PreferenceStore> OpenOrDie(const std::string& path) {
  auto store = PreferenceStore::Open(path);
  EXPECT_TRUE(store) << (store ? "" : store.message());
  return store ? std::move(*store) : nullptr;
}

// Reads the schema and rows with plain SQLite, independently of the store.
std::string SchemaOf(const std::string& path) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* st = nullptr;
  std::string sql;
  // The text belongs to the statement, so it is copied into the string before the finalize. If the
  // table is missing the result stays empty, and both clean-up calls accept a null handle.
  if (sqlite3_prepare_v2(db, "SELECT sql FROM sqlite_master WHERE name='preferences'", -1, &st,
                         nullptr) == SQLITE_OK &&
      sqlite3_step(st) == SQLITE_ROW)
    sql = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
  sqlite3_finalize(st);
  sqlite3_close(db);
  return sql;
}

TEST(PreferenceStore, TypedValuesSurviveReopenWithTheExactSchema) {
  test::TempDir dir;
  const std::string path = dir.File("preferences.db");
  {
    // The inner scope closes this store before the second one opens, so the values below must come
    // from disk and not from the first object's memory.
    auto store = OpenOrDie(path);
    ASSERT_TRUE(store->SetInt("SessionCount", 41));
    ASSERT_TRUE(store->SetInt("SessionCount", 42));
    ASSERT_TRUE(store->SetFloat("JsonVersion", 0.1f));
    // The explicit length of 5 keeps the zero byte and the two letters after it; a store that
    // treated the value as a C string would give back just "ab".
    ASSERT_TRUE(store->SetString("LumoraMD5", std::string("ab\0cd", 5)));
    ASSERT_TRUE(store->SetInt("min", INT32_MIN));
    ASSERT_TRUE(store->Flush());
  }
  auto store = OpenOrDie(path);
  EXPECT_EQ(store->GetInt("SessionCount"), 42);
  EXPECT_EQ(store->GetFloat("JsonVersion"), 0.1f);
  EXPECT_EQ(store->GetString("LumoraMD5"), std::string("ab\0cd", 5));
  EXPECT_EQ(store->GetInt("min"), INT32_MIN);
  EXPECT_EQ(store->KindOf("JsonVersion"), PreferenceStore::Kind::Float);
  // SQLite keeps the text of the CREATE statement, so even a change of spacing or column order
  // fails here. Existing files carry this layout, and another layout counts as damage when a store
  // is opened.
  EXPECT_EQ(SchemaOf(path),
            "CREATE TABLE preferences (key TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL CHECK "
            "(kind IN ('int','float','string')), value NOT NULL)");
}

TEST(PreferenceStore, DefaultsForMissingKeysAndForKeysOfAnotherKind) {
  test::TempDir dir;
  auto store = OpenOrDie(dir.File("p.db"));
  EXPECT_EQ(store->GetInt("absent", 5), 5);
  EXPECT_EQ(store->GetString("absent", "d"), "d");
  ASSERT_TRUE(store->SetString("logs_enabled", "1"));
  // The string "1" is not converted to a number: a key of another kind answers with the caller's
  // default, just as a missing key does.
  EXPECT_EQ(store->GetInt("logs_enabled", -1), -1);
  EXPECT_EQ(store->GetFloat("logs_enabled", 2.f), 2.f);
  // A later write of another kind replaces the kind.
  ASSERT_TRUE(store->SetInt("logs_enabled", 1));
  EXPECT_EQ(store->GetInt("logs_enabled"), 1);
  EXPECT_EQ(store->GetString("logs_enabled", "gone"), "gone");
}

TEST(PreferenceStore, HasDeleteAndDeleteAll) {
  test::TempDir dir;
  auto store = OpenOrDie(dir.File("p.db"));
  ASSERT_TRUE(store->SetInt("a", 1));
  ASSERT_TRUE(store->SetString("b", ""));
  EXPECT_TRUE(store->Has("a"));
  EXPECT_TRUE(store->Has("b")) << "an empty string is still a key";
  ASSERT_TRUE(store->Delete("a"));
  EXPECT_FALSE(store->Has("a"));
  EXPECT_TRUE(store->Delete("a")) << "deleting a missing key is not an error";
  ASSERT_TRUE(store->DeleteAll());
  EXPECT_FALSE(store->Has("b"));
  EXPECT_FALSE(store->KindOf("b"));
}

// The value as a plain SQLite reader of a copy of the main file alone (no WAL) sees it.
std::string ValueInMainFileCopy(const std::string& path, const std::string& key) {
  // SQLite looks for a write-ahead log by the database's own name plus "-wal". The copy has a
  // different name and so no log, which leaves only checkpointed rows visible.
  const std::string copy = path + ".copy";
  EXPECT_TRUE(files::WriteFileAtomic(copy, files::ReadFile(path).value()));
  sqlite3* db = nullptr;
  sqlite3_open_v2(copy.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* st = nullptr;
  std::string value = "<absent>";
  if (sqlite3_prepare_v2(db, "SELECT value FROM preferences WHERE key = ?1", -1, &st, nullptr) ==
      SQLITE_OK) {
    // SQLITE_TRANSIENT makes SQLite take its own copy of the key.
    sqlite3_bind_text(st, 1, key.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(st) == SQLITE_ROW)
      value = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  (void)files::DeleteFile(copy);
  return value;
}

TEST(PreferenceStore, WritesAreVisibleAtOnceAndFlushCheckpointsThemIntoTheFile) {
  test::TempDir dir;
  const std::string path = dir.File("p.db");
  auto writer = OpenOrDie(path);
  ASSERT_TRUE(writer->SetInt("SessionCount", 3));
  // A second connection (another process would be the same) sees the write at once.
  auto reader = OpenOrDie(path);
  EXPECT_EQ(reader->GetInt("SessionCount"), 3);
  // The writer is still open here, so this is not the last connection to close. The last one to
  // close would normally checkpoint the log by itself and spoil the next check.
  reader.reset();
  EXPECT_EQ(ValueInMainFileCopy(path, "SessionCount"), "<absent>") << "still only in the WAL";
  ASSERT_TRUE(writer->Flush());
  EXPECT_EQ(ValueInMainFileCopy(path, "SessionCount"), "3");
  // A log file that is gone counts as size 0, so both an emptied and a removed journal pass.
  EXPECT_EQ(files::FileSize(path + "-wal").value_or(0), 0u) << "the journal is emptied";
}

TEST(PreferenceStore, DamagedDatabaseIsMovedAsideAndAFreshOneUsed) {
  struct Case {
    const char* why;
    std::string content;
  };
  // The first 16 bytes, 15 characters and a zero byte, are the signature of a real SQLite file.
  // Only the header fields after them are nonsense, so this case gets past a check of the
  // signature alone, unlike the garbage case.
  std::string truncatedHeader = "SQLite format 3";
  truncatedHeader.push_back('\0');
  truncatedHeader += std::string(100, '\xff');
  const Case cases[] = {
      {"garbage", std::string(4096, '\x5a')},
      {"damaged header", truncatedHeader},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    const std::string path = dir.File("preferences.db");
    ASSERT_TRUE(files::WriteFileAtomic(path, c.content));
    ScopedLogCapture log;
    auto store = OpenOrDie(path);
    ASSERT_TRUE(store) << c.why;
    EXPECT_TRUE(log->Contains(LogLevel::Error, "is damaged")) << c.why;
    EXPECT_TRUE(store->IsPersistent()) << c.why;
    ASSERT_TRUE(store->SetInt("SessionCount", 1)) << c.why;
    EXPECT_EQ(store->GetInt("SessionCount"), 1) << c.why;
    bool movedAside = false;
    for (const auto& name : files::ListDirectory(dir.Path()).value()) {
      // Searching backwards from position 0 can only match at the start, which makes this a prefix
      // test.
      if (name.rfind("preferences.db.corrupt-", 0) == 0) {
        movedAside = true;
        // The damaged file keeps its bytes exactly; it is renamed out of the way, not emptied or
        // repaired.
        EXPECT_EQ(files::ReadFile(dir.File(name)).value(), c.content) << c.why;
      }
    }
    EXPECT_TRUE(movedAside) << c.why;
  }
}

TEST(PreferenceStore, ForeignTableLayoutCountsAsDamaged) {
  test::TempDir dir;
  const std::string path = dir.File("preferences.db");
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  // This is a healthy SQLite file with a table of the right name but columns k and v, so the
  // damage can only be found by looking at the layout.
  ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE preferences (k, v)", nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  ScopedLogCapture log;
  auto store = OpenOrDie(path);
  ASSERT_TRUE(store);
  EXPECT_TRUE(log->Contains(LogLevel::Error, "unexpected preferences table"));
  EXPECT_TRUE(store->SetFloat("JsonVersion", 1.5f));
}

TEST(PreferenceStore, UnopenableLocationKeepsPreferencesInMemory) {
  test::TempDir dir;
  ScopedLogCapture log;
  // Neither parent folder exists, and opening must not create them, as the last check of this test
  // confirms.
  auto store = OpenOrDie(dir.File("missing/folder/p.db"));
  ASSERT_TRUE(store);
  EXPECT_FALSE(store->IsPersistent());
  EXPECT_TRUE(log->Contains(LogLevel::Error, "keeping preferences in memory"));
  EXPECT_TRUE(store->SetInt("SessionCount", 1));
  EXPECT_EQ(store->GetInt("SessionCount"), 1);
  EXPECT_FALSE(files::Exists(dir.File("missing")));
}

TEST(PreferenceStore, FloatsNoFloatCanHoldReadAsUnset) {
  test::TempDir dir;
  const std::string path = dir.File("p.db");
  auto store = OpenOrDie(path);
  // Storing infinity succeeds; it is the read that treats it as unset.
  ASSERT_TRUE(store->SetFloat("inf", INFINITY));
  ASSERT_TRUE(store->SetFloat("ok", 2.5f));
  // What an older build or another writer may have left: a double beyond any float.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  // The largest float is about 3.4e38, so 1e300 fits the database's double but would turn into
  // infinity if narrowed. It is inserted by plain SQL because SetFloat could not pass such a
  // value.
  ASSERT_EQ(sqlite3_exec(db, "INSERT INTO preferences VALUES ('huge', 'float', 1e300)", nullptr,
                         nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  EXPECT_FALSE(store->FindFloat("inf"));
  EXPECT_FALSE(store->FindFloat("huge"));
  EXPECT_FALSE(store->FindFloat("absent"));
  EXPECT_EQ(store->FindFloat("ok"), 2.5f);
  EXPECT_EQ(store->GetFloat("inf", 7.f), 7.f);
  EXPECT_EQ(store->GetFloat("huge", 7.f), 7.f);
  EXPECT_TRUE(store->Has("inf")) << "the key is still there; only its value is unusable";
}

}  // namespace
}  // namespace lumora
