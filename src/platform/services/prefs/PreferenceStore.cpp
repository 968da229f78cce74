#include "platform/services/prefs/PreferenceStore.h"

#include <sqlite3.h>

#include <cstdio>
#include <ctime>
#include <functional>
#include <optional>

#include "platform/core/Log.h"
#include "platform/core/NumberRange.h"
#include "platform/services/files/FileSystem.h"

namespace lumora {
namespace {

// Check() compares this text with the one SQLite stored, so any edit here, even a space, makes
// existing files count as damaged. `value` has no declared type, so SQLite keeps integers, floats
// and text as they were bound.
constexpr const char* kSchema =
    "CREATE TABLE preferences (key TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL CHECK (kind "
    "IN ('int','float','string')), value NOT NULL)";

// Indexes into statements_; each slot caches one statement.
enum Slot { kUpsert, kSelect, kDelete, kDeleteAll };

// sqlite3_open_v2() leaves a null handle when it cannot allocate one, hence the "out of memory"
// case.
std::string SqliteError(sqlite3* db, const std::string& what) {
  return what + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
}

// Runs a statement that returns at most one text row; returns the text or an error.
Result<std::string> QueryText(sqlite3* db, const char* sql) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK)
    return Error{SqliteError(db, sql)};
  // Stays empty when there is no row or the column is NULL; Check() reads an empty answer as "no
  // such table".
  std::string text;
  int rc = sqlite3_step(st);
  if (rc == SQLITE_ROW) {
    if (auto* t = sqlite3_column_text(st, 0)) text = reinterpret_cast<const char*>(t);
  } else if (rc != SQLITE_DONE) {
    sqlite3_finalize(st);
    return Error{SqliteError(db, sql)};
  }
  sqlite3_finalize(st);
  return text;
}

Status Exec(sqlite3* db, const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
    // SQLite allocates `message`, so it is copied here before being freed.
    std::string text = message ? message : sqlite3_errmsg(db);
    sqlite3_free(message);
    return Error{std::string(sql) + ": " + text};
  }
  return Success();
}

const char* KindText(PreferenceStore::Kind kind) {
  switch (kind) {
    case PreferenceStore::Kind::Int:
      return "int";
    case PreferenceStore::Kind::Float:
      return "float";
    case PreferenceStore::Kind::String:
      return "string";
  }
  return "string";
}

// Why an open failed: only `damaged` (an integrity check or SQLite itself says the file is
// not a sound database) justifies moving the file aside. A store that is busy, on a full
// disk or read-only holds good data that a later run can use.
struct OpenFailure {
  std::string message;
  bool damaged = false;
};

// Extended codes keep the primary code in their low byte: SQLITE_CORRUPT_INDEX is 779, and 779 &
// 0xff is 11, SQLITE_CORRUPT.
bool IsDamageCode(int code) {
  const int primary = code & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// Checks that `db` is a sound preference database, creating the table in an empty one.
std::optional<OpenFailure> Check(sqlite3* db, bool writable) {
  // Reads the connection's latest error code, so call it straight after the failing step, before
  // another SQLite call replaces that code.
  auto failure = [db](std::string message) {
    return OpenFailure{std::move(message), IsDamageCode(sqlite3_extended_errcode(db))};
  };
  auto check = QueryText(db, "PRAGMA quick_check");
  if (!check) return failure(check.message());
  // The query itself succeeded here, so SQLite has no error code to show; the damage is in the
  // answer and is flagged by hand.
  if (*check != "ok") return OpenFailure{"integrity check failed: " + *check, true};

  auto existing =
      QueryText(db, "SELECT sql FROM sqlite_master WHERE type='table' AND name='preferences'");
  if (!existing) return failure(existing.message());
  if (!existing->empty() && *existing != kSchema)
    return OpenFailure{"unexpected preferences table: " + *existing, true};
  // A read-only source may lack the table and still pass; OpenInMemoryCopy() creates it in the
  // copy afterwards.
  if (!writable) return std::nullopt;
  if (existing->empty()) {
    if (Status s = Exec(db, kSchema); !s) return failure(s.message());
  }
  // The resulting mode is not compared with "wal", because an in-memory database answers "memory"
  // and must pass too.
  auto mode = QueryText(db, "PRAGMA journal_mode=WAL");
  if (!mode) return failure(mode.message());
  if (Status s = Exec(db, "PRAGMA synchronous=NORMAL"); !s) return failure(s.message());
  return std::nullopt;
}

// Opens `path` as a sound, writable preference database. Any failure closes the handle.
Result<sqlite3*> TryOpen(const std::string& path, OpenFailure& why) {
  sqlite3* db = nullptr;
  // NOMUTEX drops SQLite's own lock on the connection, so two threads must not use one store at
  // the same time.
  int rc = sqlite3_open_v2(
      path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    why = {SqliteError(db, "cannot open " + path), IsDamageCode(rc)};
    // A failed open can still return a handle, which has to be closed; closing null does nothing.
    sqlite3_close(db);
    return Error{why.message};
  }
  // Set before Check(), whose statements may meet another process's lock: they wait up to a second
  // before reporting busy.
  sqlite3_busy_timeout(db, 1000);
  // A file the process may read but not write opens read-only without an error.
  if (sqlite3_db_readonly(db, "main") == 1) {
    why = {path + " is read-only", false};
  } else if (auto failed = Check(db, /*writable=*/true)) {
    why = std::move(*failed);
  } else {
    return db;
  }
  sqlite3_close(db);
  return Error{why.message};
}

// A read-only "file:" address of `path`; `immutable` reads the main file without locks or
// journal.
std::string ReadOnlyUri(const std::string& path, bool immutable) {
  std::string uri = "file:";
  for (char c : path) {
    // Within a URI these would start an escape, the query or the fragment. '#' is 0x23, so its
    // high and low halves give "%23".
    if (c == '%' || c == '?' || c == '#') {
      static const char kHex[] = "0123456789ABCDEF";
      uri += '%';
      uri += kHex[static_cast<unsigned char>(c) >> 4];
      uri += kHex[static_cast<unsigned char>(c) & 0xf];
    } else {
      uri += c;
    }
  }
  return uri + (immutable ? "?mode=ro&immutable=1" : "?mode=ro");
}

// A fresh in-memory store holding a copy of what can still be read from `path`, so that a
// store that cannot be written this run still answers with its values.
Result<sqlite3*> OpenInMemoryCopy(const std::string& path) {
  sqlite3* memory = nullptr;
  if (sqlite3_open_v2(":memory:", &memory, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
      SQLITE_OK) {
    sqlite3_close(memory);
    return Error{"cannot make an in-memory store"};
  }
  // First as a reader beside the others; when that cannot be done either (another process
  // holds the file exclusively, or the journal's index cannot be made on a full disk),
  // the main file alone as it stands.
  for (const std::string& uri : {ReadOnlyUri(path, false), ReadOnlyUri(path, true)}) {
    sqlite3* source = nullptr;
    bool copied = false;
    if (sqlite3_open_v2(uri.c_str(), &source,
                        SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX,
                        nullptr) == SQLITE_OK) {
      sqlite3_busy_timeout(source, 200);
      if (!Check(source, /*writable=*/false)) {
        if (sqlite3_backup* copy = sqlite3_backup_init(memory, "main", source, "main")) {
          copied = sqlite3_backup_step(copy, -1) == SQLITE_DONE;
          copied = sqlite3_backup_finish(copy) == SQLITE_OK && copied;
        }
      }
    }
    sqlite3_close(source);
    if (copied) break;
  }
  if (Check(memory, /*writable=*/true)) {
    // The copy came out unusable: start from nothing rather than fail.
    (void)Exec(memory, "DROP TABLE IF EXISTS preferences");
    if (auto failed = Check(memory, /*writable=*/true)) {
      sqlite3_close(memory);
      return Error{failed->message};
    }
  }
  return memory;
}

void MoveAside(const std::string& path) {
  auto aside = files::MoveAside(path, "corrupt");
  if (!aside) {
    std::remove(path.c_str());
    return;
  }
  // The side files follow the database under its new name, so "-wal" is appended to the new path.
  // A log left behind could be taken for the fresh database's own.
  for (const char* suffix : {"-wal", "-shm", "-journal"}) {
    const std::string side = path + suffix;
    if (files::Exists(side)) std::rename(side.c_str(), (*aside + suffix).c_str());
  }
}

// An empty in-memory store, or null when even that cannot be made.
sqlite3* FreshMemoryStore() {
  sqlite3* memory = nullptr;
  if (sqlite3_open_v2(":memory:", &memory, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
          SQLITE_OK ||
      Check(memory, /*writable=*/true)) {
    sqlite3_close(memory);
    return nullptr;
  }
  return memory;
}

void BindKey(sqlite3_stmt* st, std::string_view key, const char* kind) {
  sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  sqlite3_bind_text(st, 2, kind, -1, SQLITE_STATIC);
}

// Copies the rows of `from` that can still be read into `to`, stopping at the first one
// that cannot.
void CopyRows(sqlite3* from, sqlite3* to) {
  sqlite3_stmt* read = nullptr;
  sqlite3_stmt* write = nullptr;
  if (sqlite3_prepare_v2(from, "SELECT key, kind, value FROM preferences", -1, &read, nullptr) ==
          SQLITE_OK &&
      sqlite3_prepare_v2(
          to, "INSERT OR REPLACE INTO preferences (key, kind, value) VALUES (?1, ?2, ?3)", -1,
          &write, nullptr) == SQLITE_OK) {
    while (sqlite3_step(read) == SQLITE_ROW) {
      for (int i = 0; i < 3; ++i)
        sqlite3_bind_value(write, i + 1, sqlite3_column_value(read, i));
      (void)sqlite3_step(write);
      sqlite3_reset(write);
    }
  }
  sqlite3_finalize(read);
  sqlite3_finalize(write);
}

// Built on first call, which avoids depending on the order in which globals are initialised.
std::unique_ptr<PreferenceStore>& SharedSlot() {
  static std::unique_ptr<PreferenceStore> store;
  return store;
}

}  // namespace

// Sets `persistent` to whether the returned handle writes to `path`; it turns false on the memory
// fallback. A failed ":memory:" open is returned as it is, having nothing to fall back to.
Result<sqlite3*> PreferenceStore::OpenDatabase(const std::string& path, bool& persistent) {
  persistent = path != ":memory:";
  OpenFailure why;
  auto db = TryOpen(path, why);
  if (db || !persistent) return db;
  if (why.damaged) {
    Log::Error("preferences: " + path + " is damaged (" + why.message +
               "); moved aside, starting a fresh store");
    MoveAside(path);
    // A second failure overwrites `why`, so the log below names the newest reason.
    db = TryOpen(path, why);
    if (db) return db;
  }
  Log::Error("preferences: " + path + " cannot be opened (" + why.message +
             "); keeping preferences in memory for this run");
  persistent = false;
  return OpenInMemoryCopy(path);
}

Result<std::unique_ptr<PreferenceStore>> PreferenceStore::Open(const std::string& path) {
  bool persistent = false;
  auto db = OpenDatabase(path, persistent);
  if (!db) return db.error();
  // The store now owns the handle and closes it in its destructor.
  return std::unique_ptr<PreferenceStore>(new PreferenceStore(path, *db, persistent));
}

PreferenceStore::PreferenceStore(std::string path, sqlite3* db, bool persistent)
    : path_(std::move(path)), db_(db), persistent_(persistent) {}

PreferenceStore::~PreferenceStore() {
  // Statements go first: sqlite3_close() refuses to close a connection that still has unfinalized
  // ones.
  for (auto*& st : statements_) {
    sqlite3_finalize(st);
    st = nullptr;
  }
  if (db_) {
    // A clean close checkpoints the WAL into the main file.
    sqlite3_close(db_);
  }
}

Status PreferenceStore::OpenShared(const std::string& path) {
  auto store = Open(path);
  if (!store) return store.error();
  // The new store is already open when the old one is destroyed; references obtained earlier from
  // Shared() end here.
  SharedSlot() = std::move(*store);
  return Success();
}

PreferenceStore& PreferenceStore::Shared() {
  auto& slot = SharedSlot();
  if (slot) return *slot;
  const std::string path = files::Join(files::ConfigDir(), "preferences.db");
  (void)files::CreateDirectories(files::ConfigDir());
  // OpenDatabase() has its own memory fallback, so this branch is reached only when that failed as
  // well.
  if (Status s = OpenShared(path); !s) {
    Log::Error("preferences: " + s.message() + "; keeping preferences in memory for this run");
    slot = Open(":memory:").value();
  }
  return *slot;
}

// Does not open a store when none exists.
void PreferenceStore::FlushShared() {
  if (auto& slot = SharedSlot()) (void)slot->Flush();
}

// Invalidates references from Shared(); a later Shared() call opens the store again.
void PreferenceStore::CloseShared() {
  SharedSlot().reset();
}

// `sql` is used only while the slot is empty, so a slot must be given the same text on each call.
// The statement stays owned by statements_, and callers must not finalize it.
sqlite3_stmt* PreferenceStore::Prepare(int slot, const char* sql) const {
  sqlite3_stmt*& st = statements_[slot];
  if (!st && sqlite3_prepare_v2(db_, sql, -1, &st, nullptr) != SQLITE_OK) {
    Log::Error("preferences: " + SqliteError(db_, "cannot prepare"));
    st = nullptr;
    return nullptr;
  }
  sqlite3_reset(st);
  // A reset keeps the old bindings, so they are cleared separately.
  sqlite3_clear_bindings(st);
  return st;
}

// Runs a write; one that SQLite refuses as damage (a file that passed the check at open
// but is not sound) recovers the store and is tried once more on the new one.
Status PreferenceStore::Write(int slot, const char* sql, const std::string& what,
                              const std::function<void(sqlite3_stmt*)>& bind) {
  for (bool retried = false;; retried = true) {
    sqlite3_stmt* st = Prepare(slot, sql);
    if (!st) return Error{"preferences: cannot prepare"};
    bind(st);
    const int rc = sqlite3_step(st);
    sqlite3_reset(st);
    if (rc == SQLITE_DONE) {
      if (retried && !persistent_)
        return Error{"preferences: " + what + ": kept for this run only"};
      return Success();
    }
    const bool damaged = IsDamageCode(sqlite3_extended_errcode(db_));
    std::string message = SqliteError(db_, "cannot " + what);
    Log::Error("preferences: " + message);
    if (retried || !damaged || !persistent_) return Error{message};
    Recover();
  }
}

void PreferenceStore::Recover() {
  Log::Error("preferences: " + path_ +
             " is damaged; moved aside, starting a fresh store with what can still be read");
  // What can be read goes to memory first, since the file it comes from must move away.
  sqlite3* memory = FreshMemoryStore();
  if (memory) CopyRows(db_, memory);
  for (auto*& st : statements_) {
    sqlite3_finalize(st);
    st = nullptr;
  }
  sqlite3_close(db_);
  db_ = nullptr;
  MoveAside(path_);
  OpenFailure why;
  if (auto fresh = TryOpen(path_, why)) {
    if (memory) CopyRows(memory, *fresh);
    sqlite3_close(memory);
    db_ = *fresh;
    return;
  }
  Log::Error("preferences: " + path_ + " cannot be made again (" + why.message +
             "); keeping preferences in memory for this run");
  persistent_ = false;
  db_ = memory ? memory : FreshMemoryStore();
}

#define LUMORA_UPSERT                                                                   \
  "INSERT INTO preferences (key, kind, value) VALUES (?1, ?2, ?3) ON CONFLICT(key) DO " \
  "UPDATE SET kind = excluded.kind, value = excluded.value"

Status PreferenceStore::SetInt(std::string_view key, std::int32_t value) {
  return Write(kUpsert, LUMORA_UPSERT, "store " + std::string(key), [&](sqlite3_stmt* st) {
    BindKey(st, key, "int");
    sqlite3_bind_int(st, 3, value);
  });
}

Status PreferenceStore::SetFloat(std::string_view key, float value) {
  return Write(kUpsert, LUMORA_UPSERT, "store " + std::string(key), [&](sqlite3_stmt* st) {
    BindKey(st, key, "float");
    sqlite3_bind_double(st, 3, static_cast<double>(value));
  });
}

Status PreferenceStore::SetString(std::string_view key, std::string_view value) {
  return Write(kUpsert, LUMORA_UPSERT, "store " + std::string(key), [&](sqlite3_stmt* st) {
    BindKey(st, key, "string");
    sqlite3_bind_text(st, 3, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
  });
}

#undef LUMORA_UPSERT

namespace {

// Reads one row of (kind, value) for `key`; calls `use(kind, stmt)` when found.
template <typename F>
bool Lookup(sqlite3_stmt* st, std::string_view key, F&& use) {
  // A failed Prepare() counts as "not found", so getters answer with their fallback.
  if (!st) return false;
  sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  bool found = false;
  if (sqlite3_step(st) == SQLITE_ROW) {
    const auto* kind = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    // `use` must copy what it needs: column pointers die with the reset below. Its result tells
    // whether the row was accepted.
    found = use(std::string_view(kind ? kind : ""), st);
  }
  sqlite3_reset(st);
  return found;
}

constexpr const char* kSelectSql = "SELECT kind, value FROM preferences WHERE key = ?1";

}  // namespace

std::int32_t PreferenceStore::GetInt(std::string_view key, std::int32_t fallback) const {
  std::int32_t out = fallback;
  Lookup(Prepare(kSelect, kSelectSql), key, [&](std::string_view kind, sqlite3_stmt* st) {
    // Kinds are not converted: a stored float gives an int reader the fallback.
    if (kind != "int") return false;
    out = sqlite3_column_int(st, 1);
    return true;
  });
  return out;
}

float PreferenceStore::GetFloat(std::string_view key, float fallback) const {
  return FindFloat(key).value_or(fallback);
}

std::optional<float> PreferenceStore::FindFloat(std::string_view key) const {
  std::optional<float> out;
  Lookup(Prepare(kSelect, kSelectSql), key, [&](std::string_view kind, sqlite3_stmt* st) {
    if (kind != "float") return false;
    out = ToRange<float>(sqlite3_column_double(st, 1));
    return true;
  });
  return out;
}

std::string PreferenceStore::GetString(std::string_view key, std::string_view fallback) const {
  std::string out(fallback);
  Lookup(Prepare(kSelect, kSelectSql), key, [&](std::string_view kind, sqlite3_stmt* st) {
    if (kind != "string") return false;
    // Fetch the text before its length, so that the byte count refers to the UTF-8 form. Using
    // that count keeps embedded zero bytes.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
    out.assign(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(st, 1)));
    return true;
  });
  return out;
}

// An unknown kind text gives no value; the table's CHECK admits just the three tried here.
std::optional<PreferenceStore::Kind> PreferenceStore::KindOf(std::string_view key) const {
  std::optional<Kind> out;
  Lookup(Prepare(kSelect, kSelectSql), key, [&](std::string_view kind, sqlite3_stmt*) {
    for (Kind k : {Kind::Int, Kind::Float, Kind::String}) {
      if (kind == KindText(k)) out = k;
    }
    return true;
  });
  return out;
}

bool PreferenceStore::Has(std::string_view key) const {
  return Lookup(Prepare(kSelect, kSelectSql), key,
                [](std::string_view, sqlite3_stmt*) { return true; });
}

Status PreferenceStore::Delete(std::string_view key) {
  return Write(kDelete, "DELETE FROM preferences WHERE key = ?1", "delete " + std::string(key),
               [&](sqlite3_stmt* st) {
                 sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()),
                                   SQLITE_TRANSIENT);
               });
}

Status PreferenceStore::DeleteAll() {
  return Write(kDeleteAll, "DELETE FROM preferences", "delete all preferences",
               [](sqlite3_stmt*) {});
}

Status PreferenceStore::Flush() {
  if (!db_) return Error{"preferences: no store"};
  int logFrames = 0, checkpointed = 0;
  int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, &logFrames,
                                     &checkpointed);
  if (rc != SQLITE_OK) {
    std::string message = SqliteError(db_, "cannot flush preferences");
    Log::Error("preferences: " + message);
    return Error{message};
  }
  return Success();
}

}  // namespace lumora
