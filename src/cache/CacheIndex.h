// CacheIndex: the file cache's record of every finished file (video, sound, picture): its
// length and checksum, so that a file whose bytes did not all reach the device is found
// and fetched again instead of trusted. Cache files are not synced one by one; this index
// is, in batches.
//
// What each event leaves behind:
//   - A kill (the process only). The kernel still writes out everything the app wrote, so
//     every renamed file is whole. A file renamed into place whose row was not yet
//     committed has no row: it counts as not cached, and the first cache of the next run
//     deletes it. A torn last line of the index fails its own check and is skipped.
//   - A power cut. Files whose rows were committed may have lost their tail or hold
//     stale bytes, since their data was never synced: the first use of each file after a
//     start compares its length and checksum with its row, and a file that does not match
//     is deleted and downloaded again. Files without a committed row are deleted as after
//     a kill. Temporary and partial files are handled as before (removed, or resumed when
//     their own description still matches).
//   - A full disk. A download that cannot be written fails with STORAGEFULL and leaves
//     nothing under its name. A commit that cannot be written keeps its rows in memory for
//     the next commit; until one succeeds, those files count as cached for this run only.
//   - Before any index exists (app data from before it, or nothing downloaded yet), files
//     in the folders were synced when written and count as cached; the index is made,
//     with a row for each of them, before the first unsynced file can appear.
//
// Commits: rows are appended to the index file and synced at most once per batch (the
// cache commits when its last running batch ends) or every kCommitSeconds while batches
// run; a file counts as cached for this run from its Record on. The file is rewritten
// whole when removed rows outnumber the live ones.
// NOTE: those two commits write and sync on a worker ("cache-index"), never on the frame:
// on ext4 a sync of the index also writes out the data of every file downloaded since
// (the journal orders it first), 0.6 s after 512 MB. A pause, a quit or a change of save
// directory commits with Commit(), which returns once the rows are on the device.
//
// Main thread only (the worker gets only the text to append); one index per run, for the
// save directory of the moment.
#pragma once

#include <chrono>
#include <cstdint>
#include <future>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/Result.h"
#include "platform/services/files/FileDigest.h"

class CacheIndex {
 public:
  static constexpr double kCommitSeconds = 0.5;

  // The run's index of the current save directory, read from disk on first use.
  static CacheIndex& Current();

  // Whether the file at `path` (a cache file of a recorded kind) is whole: it exists and,
  // at its first check in this run, matches its row. A file that does not match is
  // deleted and its row removed; a file without a row is not cached (and is left for the
  // start-of-run sweep, since a download may be about to record it).
  bool Verify(const std::string& path);
  void Record(const std::string& path, const lumora::files::FileDigest& digest);
  void Forget(const std::string& path);

  // Makes sure the index exists on disk before unsynced files can appear in the folders,
  // adopting the files already there.
  lumora::Status Prepare();
  // Writes and syncs the rows recorded since the last commit, after any commit still
  // running on the worker.
  lumora::Status Commit();
  // The same on the worker: returns at once. While one runs, new rows wait for the next.
  void CommitInBackground();
  // Takes the outcome of a finished background commit: a failed one puts its rows back
  // for the next commit (and is logged). Never waits.
  void Collect();
  bool HasPending() const { return !pending_.empty() || writing_.valid(); }
  // Whether the run's index has rows to commit, without looking it up (every frame).
  static bool AnyPending() { return anyPending_; }
  // Seconds since the oldest row not yet committed was recorded.
  double PendingSeconds() const;
  // Deletes the files of `folder` (a cache folder) that have no row, when an index
  // exists; temporary and partial files (names starting with '.') are not looked at.
  void SweepUnrecorded(const std::string& folder);

  // The index file of a save directory.
  static std::string PathFor(const std::string& saveDir);

 private:
  struct Row {
    std::uint64_t length = 0;
    std::optional<std::uint64_t> checksum;  // absent: adopted from before the index
    bool verified = false;                  // checked (or written) in this run
  };

  void Load();
  // The key of a cache file: "<folder>/<name>" relative to the save directory; empty for
  // a path outside it.
  std::string KeyOf(const std::string& path) const;
  void Append(std::string line);
  // The text of the rows recorded since the last commit, taken out of pending_.
  std::string TakePending();
  void Restore(std::string text, const std::string& error);
  void Wait();
  void UpdateAnyPending() { anyPending_ = HasPending(); }

  static inline bool anyPending_ = false;
  std::string saveDir_;
  std::string file_;
  bool onDisk_ = false;
  std::unordered_map<std::string, Row> rows_;
  std::size_t deadLines_ = 0;
  std::vector<std::string> pending_;
  std::chrono::steady_clock::time_point pendingSince_;
  // A background commit: the text it appends, and errno (0 when synced).
  std::string writingText_;
  std::future<int> writing_;
};
