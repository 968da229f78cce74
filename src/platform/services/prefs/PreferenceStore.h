// PreferenceStore: the persistent key-value store (32-bit ints, 32-bit floats and strings)
// in one SQLite file, normally <config dir>/preferences.db.
//
// Thread: main thread only (one SQLite connection, no locking of its own).
// Lifecycle: `Open` makes the store; it lives as long as its owner, usually the whole
// run (`PreferenceStore::Shared()` after `OpenShared`). Writes reach the database at
// once (WAL journal, so a crash loses nothing committed); `Flush` makes them durable on
// disk with a full checkpoint that also empties the journal.
//
// Errors: reads give the default on any failure; writes return a Status and log it. A
// write that SQLite refuses as damage (a file that passed the check at open) moves the
// file aside, starts a new one with the rows that can still be read and is tried again;
// it fails when even then the value is not kept on disk.
// A database that an integrity check finds damaged is moved aside (to
// "preferences.db.corrupt-<time>") with a logged error, and a fresh one is used. One that
// cannot be opened for writing (busy, on a full disk, read-only) is left untouched: the
// store then lives in memory for the run, starting from a copy of whatever can still be
// read from the file, with a logged error; `IsPersistent()` says which. A read of a key
// stored as another kind gives the default.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Result.h"

struct sqlite3;
struct sqlite3_stmt;

namespace lumora {

class PreferenceStore {
 public:
  enum class Kind { Int, Float, String };

  static Result<std::unique_ptr<PreferenceStore>> Open(const std::string& path);
  ~PreferenceStore();
  PreferenceStore(const PreferenceStore&) = delete;
  PreferenceStore& operator=(const PreferenceStore&) = delete;

  // The app's store, opened at start-up at <config dir>/preferences.db. Shared() opens it
  // there on first use when OpenShared was not called; if even a fresh database cannot be
  // made it falls back to an in-memory one, so callers never see a null store.
  static Status OpenShared(const std::string& path);
  static PreferenceStore& Shared();
  static void CloseShared();
  // Flushes the app's store when it is open (at quit).
  static void FlushShared();

  Status SetInt(std::string_view key, std::int32_t value);
  Status SetFloat(std::string_view key, float value);
  Status SetString(std::string_view key, std::string_view value);

  std::int32_t GetInt(std::string_view key, std::int32_t fallback = 0) const;
  float GetFloat(std::string_view key, float fallback = 0) const;
  // The key's float; absent when the key is missing, of another kind, or holds what is not
  // a finite float (an infinity written by an older build), so such a value reads as unset.
  std::optional<float> FindFloat(std::string_view key) const;
  std::string GetString(std::string_view key, std::string_view fallback = {}) const;

  bool Has(std::string_view key) const;
  std::optional<Kind> KindOf(std::string_view key) const;
  Status Delete(std::string_view key);
  Status DeleteAll();
  Status Flush();

  const std::string& Path() const { return path_; }
  // False when writes last only for this run (the file could not be opened for writing).
  bool IsPersistent() const { return persistent_; }

 private:
  PreferenceStore(std::string path, sqlite3* db, bool persistent);
  static Result<sqlite3*> OpenDatabase(const std::string& path, bool& persistent);
  Status Write(int slot, const char* sql, const std::string& what,
               const std::function<void(sqlite3_stmt*)>& bind);
  // Moves the damaged file aside and starts a new one with the rows that can still be read
  // (in memory when no new file can be made).
  void Recover();
  sqlite3_stmt* Prepare(int slot, const char* sql) const;

  std::string path_;
  sqlite3* db_ = nullptr;
  bool persistent_ = true;
  mutable sqlite3_stmt* statements_[8] = {};
};

}  // namespace lumora
