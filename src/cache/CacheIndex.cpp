/*
 * Keeps a log of the length and checksum of cached files, so that damaged or unrecorded ones are
 * noticed before use. Load replays the log into rows_; Record and Forget change rows_ at once and
 * queue a line, which reaches the disk only through Commit or CommitInBackground. The first commit
 * in a save directory goes through Prepare, which writes the whole file; later ones append. The
 * background thread works on copies of the path and text and touches no member, and its result is
 * taken in by Collect on the caller's thread.
 */
#include "cache/CacheIndex.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <sstream>

#include "cache/EFileType.h"
#include "platform/core/Log.h"
#include "platform/core/ThreadName.h"
#include "platform/runtime/Engine.h"
#include "platform/services/files/FileSystem.h"
#include "storage/Utilities.h"

namespace files = lumora::files;

namespace {

// First line of a newly written file. Load skips it before the line check, since it carries none.
constexpr std::string_view kHeader = "lumora cache index 1";
// The folders whose existing files Prepare adopts.
constexpr EFileType kRecordedKinds[] = {EFileType::Video, EFileType::Audio, EFileType::Image};
// Rewrites the file when removed or replaced lines are more than this and than the live ones.
constexpr std::size_t kMinDeadLines = 1000;

// Fills the digits from the right and drops what does not fit: 0x2f with 4 digits gives "002f".
std::string Hex(std::uint64_t value, int digits) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out(static_cast<size_t>(digits), '0');
  for (int i = digits - 1; i >= 0; --i, value >>= 4)
    out[static_cast<size_t>(i)] = kDigits[value & 0xf];
  return out;
}

// Accepts the text only as a whole: an empty string, a number too large for 64 bits or a stray
// character, as in "12g", gives no value.
std::optional<std::uint64_t> ParseHex(std::string_view text) {
  std::uint64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// Each line ends with a check of its own text, so that a torn or stale line is skipped.
std::string LineCheck(std::string_view text) {
  return Hex(files::DigestOf(text).checksum & 0xffffffffu, 8);
}

// The check covers the text without the space and newline added here, so Load has to cut at the
// last space to compute the same value.
std::string Sealed(const std::string& text) {
  return text + " " + LineCheck(text) + "\n";
}

// The words are views into the line and live only as long as its text. Two spaces in a row give an
// empty word, which changes the count and makes Load reject the line.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  while (!line.empty()) {
    const size_t space = line.find(' ');
    words.push_back(line.substr(0, space));
    if (space == std::string_view::npos) break;
    line.remove_prefix(space + 1);
  }
  return words;
}

// A file of 2048 bytes with no known checksum reads "+ dir/a.png 2048 -". The length is decimal,
// the checksum 16 hex digits.
std::string RowText(const std::string& key, std::uint64_t length,
                    const std::optional<std::uint64_t>& checksum) {
  return "+ " + key + " " + std::to_string(length) + " " + (checksum ? Hex(*checksum, 16) : "-");
}

struct IndexBook {
  std::optional<CacheIndex> index;
  std::uint64_t generation = 0;
};

}  // namespace

// The reference holds until a call finds a new engine generation or save path and replaces the
// index, so callers should fetch it anew instead of keeping it.
CacheIndex& CacheIndex::Current() {
  static IndexBook book;
  const std::string save = Utilities::SavePath();
  const std::uint64_t generation = lumora::Engine::Generation();
  if (book.index && book.generation == generation && book.index->saveDir_ == save) {
    return *book.index;
  }
  // A new run (or another save directory): what the last one recorded is kept, and every
  // file is checked again at its first use.
  if (book.index && book.index->HasPending()) {
    if (auto s = book.index->Commit(); !s) lumora::Log::Error(s.message());
  }
  // emplace destroys the old index first, and a future from std::async waits for its thread when
  // destroyed. An append still running therefore ends before Load reads the file.
  book.index.emplace();
  book.generation = generation;
  book.index->saveDir_ = save;
  book.index->Load();
  return *book.index;
}

std::string CacheIndex::PathFor(const std::string& saveDir) {
  return files::Join(saveDir, "CacheIndex");
}

void CacheIndex::Load() {
  file_ = PathFor(saveDir_);
  if (!files::Exists(file_)) return;
  // Set before the read: if the file exists but cannot be read, rows_ stays empty and Verify
  // rejects the recorded kinds of files. With no file at all it stays false and Verify accepts
  // files by their presence.
  onDisk_ = true;
  auto text = files::ReadFile(file_);
  if (!text) {
    // Unreadable: nothing in the folders can be trusted, so all of it is fetched again.
    lumora::Log::Error("the cache index cannot be read: " + text.message());
    return;
  }
  std::string_view rest(*text);
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    if (end == std::string_view::npos) {
      // A torn last line: the next append starts on a line of its own.
      ++deadLines_;
      // Queued as a bare newline, without a check, because its only task is to end the torn line.
      pending_.emplace_back("\n");
      pendingSince_ = std::chrono::steady_clock::now();
      break;
    }
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end + 1);
    if (line == kHeader) continue;
    const size_t last = line.rfind(' ');
    // The check is compared before the words are parsed, so a damaged line costs only its own
    // entry.
    if (last == std::string_view::npos ||
        LineCheck(line.substr(0, last)) != line.substr(last + 1)) {
      ++deadLines_;
      continue;
    }
    const auto words = Words(line.substr(0, last));
    if (words.size() == 4 && words[0] == "+") {
      std::uint64_t decimal = 0;
      auto [ptr, ec] = std::from_chars(words[2].data(), words[2].data() + words[2].size(), decimal);
      if (ec != std::errc() || ptr != words[2].data() + words[2].size() || words[2].empty()) {
        ++deadLines_;
        continue;
      }
      Row row;
      row.length = decimal;
      if (words[3] != "-") row.checksum = ParseHex(words[3]);
      // A later line for the same key wins. The replaced one is still in the file and counts as
      // dead.
      if (rows_.insert_or_assign(std::string(words[1]), row).second == false) ++deadLines_;
    } else if (words.size() == 2 && words[0] == "-") {
      // Counts the removal line itself plus the row it removes: an add followed by a remove makes
      // 2 dead lines, a remove without a row makes 1.
      deadLines_ += rows_.erase(std::string(words[1])) + 1;
    } else {
      ++deadLines_;
    }
  }
  // Both limits must be passed: 1500 dead lines lead to a rewrite with 1200 live rows but not with
  // 4000, and 900 never do.
  if (deadLines_ <= kMinDeadLines || deadLines_ <= rows_.size()) return;
  std::string whole = std::string(kHeader) + "\n";
  for (const auto& [key, row] : rows_)
    whole += Sealed(RowText(key, row.length, row.checksum));
  if (auto s = files::WriteFileAtomic(file_, whole); !s) {
    lumora::Log::Error("cannot rewrite the cache index: " + s.message());
    return;
  }
  deadLines_ = 0;
  // The fresh file ends with a newline, so the one queued for a torn line is no longer needed.
  pending_.clear();
}

// Gives the path below the save directory if it is exactly one folder and a name: with save
// directory /s, "/s/v/a" becomes "v/a", while "/s/a", "/s/v/w/a" and "/sx/v/a" give an empty key.
// Names with a space or newline get none either, as they would break the line format.
std::string CacheIndex::KeyOf(const std::string& path) const {
  if (path.size() <= saveDir_.size() + 1 || path.compare(0, saveDir_.size(), saveDir_) != 0 ||
      path[saveDir_.size()] != '/') {
    return {};
  }
  std::string key = path.substr(saveDir_.size() + 1);
  const size_t slash = key.find('/');
  if (slash == std::string::npos || key.find('/', slash + 1) != std::string::npos) return {};
  if (key.find(' ') != std::string::npos || key.find('\n') != std::string::npos) return {};
  return key;
}

void CacheIndex::Append(std::string line) {
  // Marks the age of the oldest queued line; later lines do not move it.
  if (pending_.empty()) pendingSince_ = std::chrono::steady_clock::now();
  pending_.push_back(Sealed(line));
  anyPending_ = true;
}

// Tells whether a cached file may be used. The first check in a run reads the whole file for its
// checksum; after that only the length is compared. A file that does not match its row, or whose
// digest cannot be read, is deleted and forgotten so that it is fetched again.
bool CacheIndex::Verify(const std::string& path) {
  if (path.empty() || files::IsDirectory(path)) return false;
  const std::string key = KeyOf(path);
  auto size = files::FileSize(path);
  if (!size) {
    Forget(path);
    return false;
  }
  // Files outside the key scheme, and all files before the index exists, pass by being present.
  if (key.empty() || !onDisk_) return true;
  auto found = rows_.find(key);
  // The index exists but does not know this file, for example because the app ended before the
  // line was written. It is refused but not deleted here.
  if (found == rows_.end()) return false;
  Row& row = found->second;
  if (*size == row.length) {
    if (row.verified || !row.checksum) {
      row.verified = true;
      return true;
    }
    auto digest = files::DigestOfFile(path);
    if (digest && digest->checksum == *row.checksum) {
      row.verified = true;
      return true;
    }
  }
  lumora::Log::Error("cache file damaged (" + std::to_string(*size) + " bytes of " +
                     std::to_string(row.length) + ", or other bytes), fetched again: " + path);
  if (auto s = files::DeleteFile(path); !s) lumora::Log::Error(s.message());
  Forget(path);
  return false;
}

// The row counts as verified at once, so the digest must belong to the bytes now in the file; the
// next Verify compares only the length.
void CacheIndex::Record(const std::string& path, const files::FileDigest& digest) {
  const std::string key = KeyOf(path);
  if (key.empty()) return;
  rows_.insert_or_assign(key, Row{digest.length, digest.checksum, true});
  Append(RowText(key, digest.length, digest.checksum));
}

void CacheIndex::Forget(const std::string& path) {
  const std::string key = KeyOf(path);
  // Only a row that existed queues a removal line, so repeated calls do not grow the log.
  if (key.empty() || rows_.erase(key) == 0) return;
  Append("- " + key);
}

// Creates the index file from rows_ and the files already in the folders. On failure onDisk_ stays
// false and the queue is kept, so the next commit tries again.
lumora::Status CacheIndex::Prepare() {
  if (onDisk_) return lumora::Success();
  if (auto s = files::CreateDirectories(saveDir_); !s) return s;
  // Files from before the index were synced when written: they are adopted as they stand.
  for (EFileType kind : kRecordedKinds) {
    const std::string folder = files::Join(saveDir_, FileTypeName(kind));
    auto names = files::ListDirectory(folder);
    if (!names) continue;
    for (const std::string& name : *names) {
      const std::string path = files::Join(folder, name);
      if (name.starts_with('.') || files::IsDirectory(path)) continue;
      auto size = files::FileSize(path);
      const std::string key = KeyOf(path);
      // Rows recorded in this run keep their checksum; an adopted file gets none, and Verify goes
      // by its length.
      if (size && !key.empty() && !rows_.contains(key))
        rows_[key] = Row{*size, std::nullopt, false};
    }
  }
  std::string whole = std::string(kHeader) + "\n";
  for (const auto& [key, row] : rows_)
    whole += Sealed(RowText(key, row.length, row.checksum));
  if (auto s = files::WriteFileAtomic(file_, whole); !s) return s;
  files::SyncDirectory(saveDir_);
  onDisk_ = true;
  // The queued changes are already part of rows_, which was just written whole.
  pending_.clear();
  return lumora::Success();
}

namespace {

// Appends `text` to the index file and syncs it; errno, or 0.
int AppendAndSync(const std::string& file, const std::string& text) {
  // There is no O_CREAT: if the file has vanished, the open fails instead of starting an index
  // without a header.
  const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0) return errno;
  size_t done = 0;
  int error = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write of 0 bytes sets no errno; it is reported as a full disk so that the loop ends with
      // an error.
      error = n < 0 ? errno : ENOSPC;
      break;
    }
    done += static_cast<size_t>(n);
  }
  // Zero is returned only once the data is synced, because the callers drop their copy of the
  // lines on that result.
  if (error == 0 && ::fdatasync(fd) != 0) error = errno;
  ::close(fd);
  return error;
}

std::string WriteError(const std::string& file, int error) {
  return "cannot write " + file + ": " +
         (error == ENOSPC || error == EDQUOT ? std::string("disk full")
                                             : std::string(std::strerror(error)));
}

}  // namespace

// Leaves anyPending_ alone; callers bring it up to date once the outcome is known.
std::string CacheIndex::TakePending() {
  std::string text;
  for (const std::string& line : pending_)
    text += line;
  pending_.clear();
  return text;
}

// The failed batch goes before lines queued since, as an add and a later remove of one key must
// stay in order. It is sent whole again; lines that did get through are then read twice and give
// the same rows.
void CacheIndex::Restore(std::string text, const std::string& error) {
  // A line torn by the failed write fails its check when read; these start on their own.
  pending_.insert(pending_.begin(), "\n" + std::move(text));
  pendingSince_ = std::chrono::steady_clock::now();
  anyPending_ = true;
  lumora::Log::Error(error);
}

// Takes in a finished background write without waiting for a running one. get() empties the
// future, which lets the next write start.
void CacheIndex::Collect() {
  if (!writing_.valid()) return;
  if (writing_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
  if (const int error = writing_.get(); error != 0)
    Restore(std::move(writingText_), WriteError(file_, error));
  writingText_.clear();
  UpdateAnyPending();
}

void CacheIndex::Wait() {
  if (writing_.valid()) writing_.wait();
  Collect();
}

void CacheIndex::CommitInBackground() {
  Collect();
  // One writer at a time keeps the lines in order; while it runs, new lines wait for a later call.
  if (pending_.empty() || writing_.valid()) return;
  if (!onDisk_) {
    // Once per save directory: the whole file, adopting what is already in the folders.
    if (auto s = Prepare(); !s) lumora::Log::Error(s.message());
    UpdateAnyPending();
    return;
  }
  // writingText_ keeps the batch until Collect knows the result, since Restore needs it after a
  // failure.
  writingText_ = TakePending();
  writing_ = std::async(std::launch::async, [file = file_, text = writingText_] {
    lumora::NameThisThread("cache-index");
    return AppendAndSync(file, text);
  });
  UpdateAnyPending();
}

lumora::Status CacheIndex::Commit() {
  // Waiting first keeps this append behind the background one. If that one failed, its lines are
  // back in the queue and go out with this batch.
  Wait();
  if (pending_.empty()) return lumora::Success();
  if (!onDisk_) return Prepare();
  std::string text = TakePending();
  if (const int error = AppendAndSync(file_, text); error != 0) {
    const std::string message = WriteError(file_, error);
    // Put back as in Restore, but the error is returned to the caller instead of logged.
    pending_.insert(pending_.begin(), "\n" + std::move(text));
    pendingSince_ = std::chrono::steady_clock::now();
    return lumora::Error{message};
  }
  UpdateAnyPending();
  return lumora::Success();
}

// Lines handed to a background write no longer count; only those still queued do.
double CacheIndex::PendingSeconds() const {
  if (pending_.empty()) return 0;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - pendingSince_).count();
}

// Deletes the files of a folder that have no row. A file must be recorded before a sweep of its
// folder, or it is removed as unknown.
void CacheIndex::SweepUnrecorded(const std::string& folder) {
  // Without an index file, files not yet adopted would look unrecorded and be deleted.
  if (!onDisk_) return;
  auto names = files::ListDirectory(folder);
  if (!names) return;
  int removed = 0;
  for (const std::string& name : *names) {
    const std::string path = files::Join(folder, name);
    if (name.starts_with('.') || files::IsDirectory(path)) continue;
    const std::string key = KeyOf(path);
    // A file that cannot have a key can never be recorded, so it is left in place.
    if (key.empty() || rows_.contains(key)) continue;
    if (files::DeleteFile(path)) ++removed;
  }
  if (removed > 0) {
    lumora::Log::Info("removed " + std::to_string(removed) + " unrecorded files from " + folder);
  }
}
