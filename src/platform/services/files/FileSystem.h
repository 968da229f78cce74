// The app's directories and whole-file operations.
//
// Thread: any; the functions touch only the paths they are given. The app data and config
// directories are resolved once at start-up (`SetAppDirectories`) and read afterwards.
// Errors: every call that can fail returns a Result whose message names the path and the
// cause; a full disk (ENOSPC or a quota) always has "disk full" in its text.
//
// For tests, every operation that writes, reads, creates, moves or deletes can be made to
// fail in turn through the FailureSwitch (platform/core/FailureSwitch.h).
//
// Nothing partial is ever visible under a final name: `WriteFileAtomic` and
// `AtomicFileWriter` write to a temporary file in the same folder, flush it to disk and
// rename it into place, so a reader sees the old file or the whole new one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Result.h"

namespace lumora::files {

struct AppDirectories {
  std::string data;    // cache, save file
  std::string config;  // preference store, config files
};

// `--data-dir` / `--config-dir` when given (made absolute against the working directory);
// otherwise $XDG_DATA_HOME/lumora (or
// ~/.local/share/lumora) and $XDG_CONFIG_HOME/lumora (or ~/.config/lumora). A folder is ""
// when it needs the home folder and there is none.
AppDirectories ResolveAppDirectories(const std::string& dataOverride = {},
                                     const std::string& configOverride = {});
// Sets the directories the app uses and creates them when missing.
Status SetAppDirectories(const AppDirectories& dirs);
// $HOME when it is an absolute path, else the user's home from the password database; ""
// when neither gives one.
std::string HomeFolder();
// Why a user other than this one (or root) may change `path`: it, or a folder on the way to
// it, belongs to another user or may be written by others (a sticky folder such as /tmp
// is fine on the way). Absent when only this user may. Parts that do not exist are skipped.
std::optional<std::string> WhoElseMayWrite(const std::string& path);
// Whether `inner` is `outer` or lies under it, after resolving links, "." and "..".
bool IsSameOrInside(const std::string& inner, const std::string& outer);
// The directories last set, or the resolved defaults when none were set.
const std::string& DataDir();
const std::string& ConfigDir();

// "a/b" + "c" -> "a/b/c", without doubling separators.
std::string Join(std::string_view dir, std::string_view name);
// Reduces outside text (a URL's last segment, a key) to one safe file name: no separators,
// no "." or "..", no control characters, at most 200 bytes. Never empty.
std::string SafeFileName(std::string_view name);

// The plain path of a local file named either way: "file:///a/b" (as the file cache hands
// out what it has just stored; the rest is taken as it stands, not percent-decoded) or
// "/a/b". Any other text comes back unchanged.
std::string PathFromFileUrl(std::string_view pathOrUrl);

bool Exists(const std::string& path);
bool IsDirectory(const std::string& path);
Result<std::uint64_t> FileSize(const std::string& path);

// Creates the directory and its parents; success when it exists already.
Status CreateDirectories(const std::string& path);

Result<std::string> ReadFile(const std::string& path);
// Writes `data` as the whole content of `path`. The folder must exist. On failure the
// previous file, if any, is untouched and no temporary file is left behind.
Status WriteFileAtomic(const std::string& path, std::string_view data);

// Success when the file did not exist. Fails on a directory.
Status DeleteFile(const std::string& path);
// Renames the file to "<path>.<why>-<unix time>" beside it, so what could not be used is
// kept rather than overwritten; returns the new path.
Result<std::string> MoveAside(const std::string& path, std::string_view why);
// Removes the directory and everything in it; success when it did not exist.
Status DeleteDirectory(const std::string& path);
// Removes everything inside the directory and keeps the directory.
Status EmptyDirectory(const std::string& path);
// Names of the entries of a directory (files and folders), sorted.
Result<std::vector<std::string>> ListDirectory(const std::string& path);

// Bytes available to this user on the file system that holds `path`.
Result<std::uint64_t> FreeSpace(const std::string& path);

// Makes the entries of a directory (renames into it) durable.
void SyncDirectory(const std::string& dir);

// A file written in pieces (a download) that appears under its final name only on Commit.
// Writes are buffered (256 KB) so that small network chunks become large writes. The
// destructor of an uncommitted writer removes the temporary file.
class AtomicFileWriter {
 public:
  static Result<AtomicFileWriter> Open(const std::string& path);
  // A writer over a temporary file of a known name that survives failures (a download
  // that can resume): the first `keep` bytes already there stay and writing continues
  // after them. Fails when fewer than `keep` bytes are there.
  static Result<AtomicFileWriter> OpenPartial(const std::string& path, const std::string& tempPath,
                                              std::uint64_t keep);
  AtomicFileWriter(AtomicFileWriter&& other) noexcept;
  AtomicFileWriter& operator=(AtomicFileWriter&& other) noexcept;
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;
  ~AtomicFileWriter();

  // Early (the default): each write-out of the buffer also starts the device writing the
  // file's pages, so that the sync at the end finds little to do. Lazy: the kernel writes
  // them when it likes, for a file that will not be synced (a download checked later).
  enum class Writeback { Early, Lazy };
  void SetWriteback(Writeback writeback) { writeback_ = writeback; }

  Status Append(const void* data, size_t size);
  // Flushes, syncs and renames into place. After a failure the old file is untouched.
  Status Commit();
  // Removes the temporary file; the final path is untouched.
  void Abandon();
  // Writes out what is buffered and closes the temporary file, which stays (for a resume).
  Status Keep();
  // Empties the temporary file and writes from its start again.
  Status Restart();

  // Commit in steps, for callers that make many files durable at once: Flush writes out
  // the buffer, SyncData waits for this file's data, Publish closes and renames it into
  // place (its folder is not synced: call SyncDirectory once for the group).
  Status Flush();
  Status SyncData();
  Status Publish();
  int Fd() const { return fd_; }
  // Removes the temporary files of `path` that writers killed before Commit left behind.
  // Only for a file that no other writer is writing at the time.
  static void RemoveLeftovers(const std::string& path);
  // The same for every file of a directory.
  static void RemoveLeftoversIn(const std::string& dir);

  const std::string& Path() const { return path_; }
  const std::string& TempPath() const { return tempPath_; }
  std::uint64_t BytesWritten() const { return written_; }

 private:
  AtomicFileWriter(std::string path, std::string tempPath, int fd);
  Status FlushBuffer();
  void Close();

  std::string path_;
  std::string tempPath_;
  int fd_ = -1;
  std::vector<char> buffer_;
  std::uint64_t written_ = 0;
  Writeback writeback_ = Writeback::Early;
};

}  // namespace lumora::files
