/*
 * Finds the app's data and config folders, wraps file system calls so that failures name the path
 * and the cause, and replaces files through a temporary neighbour. The two folders sit in one
 * mutex-guarded state, filled by SetAppDirectories or else resolved on first use. A write goes
 * from Open through Append's buffer into the temporary file; Commit flushes, syncs and renames it
 * over the target, then syncs the folder. A writer dropped before that deletes its temporary file,
 * unless Keep left it for OpenPartial to resume.
 */
#include "platform/services/files/FileSystem.h"

#include <cstdio>
#include <ctime>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/core/FailureSwitch.h"
#include "platform/services/crypto/Crypto.h"

namespace lumora::files {
namespace {

constexpr size_t kWriteBuffer = 256 * 1024;

// A used-up quota (EDQUOT) gets the same opening words as a full device.
std::string Describe(int err) {
  if (err == ENOSPC || err == EDQUOT) return "disk full (" + std::string(std::strerror(err)) + ")";
  return std::strerror(err);
}

Error Fail(std::string_view what, const std::string& path, int err) {
  return Error{std::string(what) + " " + path + ": " + Describe(err)};
}

// "" when there is no home folder: never a shared folder such as /tmp in its place.
std::string HomeSubdir(const char* xdgVar, const char* fallback) {
  // A relative value is ignored and the home folder used instead: with HOME=/h and no
  // XDG_DATA_HOME, the data folder is /h/.local/share/lumora.
  if (const char* xdg = std::getenv(xdgVar); xdg && xdg[0] == '/') return Join(xdg, "lumora");
  const std::string home = HomeFolder();
  return home.empty() ? std::string() : Join(Join(home, fallback), "lumora");
}

struct DirState {
  std::mutex mutex;
  bool set = false;
  AppDirectories dirs;
};

DirState& Dirs() {
  static DirState state;
  return state;
}

// Resolves once and keeps the answer, so a later change of HOME or the XDG variables has no
// effect. The mutex is not recursive: ResolveAppDirectories must not call DataDir or ConfigDir.
const AppDirectories& CurrentDirs() {
  DirState& s = Dirs();
  std::lock_guard lock(s.mutex);
  if (!s.set) {
    s.dirs = ResolveAppDirectories();
    s.set = true;
  }
  return s.dirs;
}

// write() may take fewer bytes than asked, or be interrupted before taking any, so the loop goes
// on from where the last call stopped.
Status WriteAll(int fd, const char* data, size_t size, const std::string& path) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail("cannot write", path, errno);
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return Success();
}

// Works on the text alone and never returns an empty string: "/x/a" gives "/x", "/a" gives "/" and
// "a" gives ".".
std::string DirectoryOf(const std::string& path) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool IsWriterTempName(const std::string& name) {
  // The temporary name of Open(): '.', the base name, '.', eight hexadecimal digits, ".tmp".
  if (name.size() < 15 || name[0] != '.' || !name.ends_with(".tmp")) return false;
  // The dot, eight digits and ".tmp" make 13 characters. In ".a.0123abcd.tmp", 15 long and so the
  // shortest accepted, this is index 15 - 13 = 2.
  const size_t dot = name.size() - 13;
  if (name[dot] != '.') return false;
  return std::all_of(name.begin() + static_cast<long>(dot) + 1, name.end() - 4,
                     [](unsigned char c) { return std::isxdigit(c) != 0; });
}

}  // namespace

// Makes a rename inside the folder durable, which syncing the file alone does not promise. Best
// effort: a failure is not reported.
void SyncDirectory(const std::string& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Compares whole components after resolving symbolic links, so /a/bc is not inside /a/b although
// the text begins alike. The paths need not exist; one that cannot be resolved counts as not
// inside.
bool IsSameOrInside(const std::string& inner, const std::string& outer) {
  std::error_code ec;
  const auto in = std::filesystem::weakly_canonical(inner, ec);
  if (ec) return false;
  const auto out = std::filesystem::weakly_canonical(outer, ec);
  if (ec) return false;
  auto i = in.begin();
  for (auto o = out.begin(); o != out.end(); ++o, ++i) {
    if (o->empty()) continue;  // a trailing separator
    if (i == in.end() || *i != *o) return false;
  }
  return true;
}

namespace {

// A directory given on the command line, made absolute against the working directory: the
// cache compares the paths it hands out with its own folders, and a relative one would
// name nothing once resolved.
std::string AbsoluteDirectory(const std::string& dir) {
  std::error_code ec;
  std::filesystem::path path = std::filesystem::absolute(dir, ec);
  if (ec) return dir;
  // With /w as the working directory, "x/../data/" becomes "/w/data/" here, and the loop below
  // strips the final slash while leaving a bare "/" alone.
  path = path.lexically_normal();
  std::string text = path.string();
  while (text.size() > 1 && text.back() == '/')
    text.pop_back();
  return text;
}

}  // namespace

// An unset or relative HOME falls through to the password database entry of the effective user.
// Empty means that neither names an absolute folder.
std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home && home[0] == '/') return home;
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
      !found->pw_dir || found->pw_dir[0] != '/') {
    return {};
  }
  return found->pw_dir;
}

// Returns a sentence about the first entry, going upwards, that fails the ownership or mode
// checks, or nullopt once the root is passed. Entries that lstat cannot examine, such as a path
// not created yet, are skipped and the walk goes on with the parent.
std::optional<std::string> WhoElseMayWrite(const std::string& path) {
  const uid_t me = geteuid();
  const gid_t myGroup = getegid();
  std::filesystem::path at = std::filesystem::absolute(path).lexically_normal();
  // From the path itself up to the root: a folder on the way that another user may change
  // could have the rest swapped under it.
  for (bool first = true;; first = false) {
    struct stat st {};
    if (::lstat(at.c_str(), &st) == 0) {
      const std::string where = at.string();
      if (st.st_uid != me && st.st_uid != 0) return where + " belongs to another user";
      // A sticky folder (/tmp) lets nobody else rename or remove what is ours inside it.
      const bool sticky = S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX) && !first;
      if ((st.st_mode & S_IWOTH) && !sticky) return where + " may be written by any user";
      // Group write is accepted for the process's own effective group and for group 0.
      if ((st.st_mode & S_IWGRP) && st.st_gid != myGroup && st.st_gid != 0 && !sticky)
        return where + " may be written by another group";
    }
    if (!at.has_relative_path()) return std::nullopt;
    at = at.parent_path();
  }
}

// Creates nothing. An override is taken without the "lumora" subfolder that the defaults get. A
// member stays empty when there is no override, no absolute XDG variable and no home folder.
AppDirectories ResolveAppDirectories(const std::string& dataOverride,
                                     const std::string& configOverride) {
  AppDirectories dirs;
  dirs.data = !dataOverride.empty() ? AbsoluteDirectory(dataOverride)
                                    : HomeSubdir("XDG_DATA_HOME", ".local/share");
  dirs.config = !configOverride.empty() ? AbsoluteDirectory(configOverride)
                                        : HomeSubdir("XDG_CONFIG_HOME", ".config");
  return dirs;
}

// Both folders must exist before the state changes, so a failure leaves the previous pair in
// force. An empty path, as ResolveAppDirectories gives without a home folder, fails here.
Status SetAppDirectories(const AppDirectories& dirs) {
  for (const std::string* dir : {&dirs.data, &dirs.config}) {
    if (Status s = CreateDirectories(*dir); !s) return s;
  }
  DirState& s = Dirs();
  std::lock_guard lock(s.mutex);
  s.dirs = dirs;
  s.set = true;
  return Success();
}

const std::string& DataDir() {
  return CurrentDirs().data;
}

const std::string& ConfigDir() {
  return CurrentDirs().config;
}

// "/a/" and "/b" give "/a/b". An empty `dir` returns `name` unchanged, leading slashes included,
// and an empty `name` gives `dir` ending in a slash.
std::string Join(std::string_view dir, std::string_view name) {
  if (dir.empty()) return std::string(name);
  while (!name.empty() && name.front() == '/')
    name.remove_prefix(1);
  std::string out(dir);
  if (out.back() != '/') out += '/';
  out += name;
  return out;
}

// Turns a text into a single path component. "../x" first becomes ".._x", as the slash is
// replaced, and then "___x", as the two leading dots are.
std::string SafeFileName(std::string_view name) {
  std::string out;
  for (unsigned char c : name) {
    if (c == '/' || c == '\\' || c < 0x20 || c == 0x7f || c == ':') {
      out += '_';
    } else {
      out += static_cast<char>(c);
    }
  }
  // Leading dots would make "..", "." or hidden files.
  size_t dots = 0;
  while (dots < out.size() && out[dots] == '.')
    ++dots;
  if (dots) out.replace(0, dots, std::string(dots, '_'));
  // The shortened name has 160 + 1 + 32 = 193 bytes. The limit of 200 leaves room for the 14
  // characters that AtomicFileWriter::Open adds, within the usual 255-byte limit for a name.
  if (out.size() > 200) {
    // Keep the name recognisable and unique: a prefix plus a digest of the whole.
    out = out.substr(0, 160) + "_" + crypto::Md5Hex(name);
  }
  if (out.empty()) out = "_";
  return out;
}

// Follows symbolic links, so a dangling link counts as absent, as does a path that stat may not
// reach.
bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

bool IsDirectory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

Result<std::uint64_t> FileSize(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return Fail("cannot stat", path, errno);
  return static_cast<std::uint64_t>(st.st_size);
}

namespace {

// A failure asked for by a test through the FailureSwitch; absent otherwise.
std::optional<Error> Injected(std::string_view operation, const std::string& path) {
  // Operation and path are joined into one text, such as "read /d/a", so changing an operation
  // word in a caller changes what a test has to ask for.
  if (!FailureSwitch::ShouldFail(std::string(operation) + " " + path)) return std::nullopt;
  return Error{"cannot " + std::string(operation) + " " + path + ": injected failure (disk full)"};
}

}  // namespace

Status CreateDirectories(const std::string& path) {
  if (auto injected = Injected("create directory", path)) return *injected;
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  if (ec) return Error{"cannot create directory " + path + ": " + Describe(ec.value())};
  if (!IsDirectory(path)) return Error{"cannot create directory " + path + ": not a directory"};
  return Success();
}

Result<std::string> ReadFile(const std::string& path) {
  if (auto injected = Injected("read", path)) return *injected;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Fail("cannot open", path, errno);
  std::string out;
  struct stat st {};
  // open() accepts a folder for reading and only read() would fail, so the folder is caught here
  // with a plain message.
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    return Error{"cannot read " + path + ": is a directory"};
  }
  // Only a hint: the loop reads until the end of the file, so one that grows meanwhile or reports
  // size 0 is still read whole.
  if (st.st_size > 0) out.reserve(static_cast<size_t>(st.st_size));
  char buf[64 * 1024];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      return Fail("cannot read", path, err);
    }
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return out;
}

// When the append fails, the early return destroys the writer and with it the temporary file;
// `path` keeps its old contents up to the rename in Commit.
Status WriteFileAtomic(const std::string& path, std::string_view data) {
  auto writer = AtomicFileWriter::Open(path);
  if (!writer) return writer.error();
  if (Status s = writer->Append(data.data(), data.size()); !s) return s;
  return writer->Commit();
}

std::string PathFromFileUrl(std::string_view pathOrUrl) {
  constexpr std::string_view kScheme = "file://";
  if (pathOrUrl.size() > kScheme.size() && pathOrUrl.substr(0, kScheme.size()) == kScheme &&
      pathOrUrl[kScheme.size()] == '/') {
    pathOrUrl.remove_prefix(kScheme.size());
  }
  return std::string(pathOrUrl);
}

// A file that is already gone counts as deleted, so callers need not check first.
Status DeleteFile(const std::string& path) {
  if (auto injected = Injected("delete", path)) return *injected;
  if (IsDirectory(path)) return Error{"cannot delete " + path + ": is a directory"};
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return Fail("cannot delete", path, errno);
  return Success();
}

// Renames within the same folder, so no bytes are copied, and returns the new name: the old one,
// then `why` and the Unix time in seconds.
Result<std::string> MoveAside(const std::string& path, std::string_view why) {
  if (auto injected = Injected("move aside", path)) return *injected;
  const std::string aside =
      path + "." + std::string(why) + "-" + std::to_string(std::time(nullptr));
  if (std::rename(path.c_str(), aside.c_str()) != 0) return Fail("cannot move aside", path, errno);
  return aside;
}

namespace {

// remove_all stops with "no such file" when an entry vanishes while it walks the tree (a
// worker's temporary file renamed or deleted meanwhile); what vanished is gone, which is
// what was asked, so the walk is taken again.
std::error_code RemoveTree(const std::string& path) {
  std::error_code ec;
  for (int attempt = 0; attempt < 4; ++attempt) {
    ec.clear();
    std::filesystem::remove_all(path, ec);
    if (ec != std::errc::no_such_file_or_directory) return ec;
  }
  // After four walks spoiled by vanishing entries, the last error counts only if the path itself
  // is still there.
  return std::filesystem::exists(path) ? ec : std::error_code{};
}

}  // namespace

// A folder that does not exist is a success, as remove_all reports no error for it.
Status DeleteDirectory(const std::string& path) {
  if (auto injected = Injected("delete directory", path)) return *injected;
  if (std::error_code ec = RemoveTree(path))
    return Error{"cannot delete directory " + path + ": " + Describe(ec.value())};
  return Success();
}

// Keeps the folder itself, which must exist. Stops at the first failure, when the entries before
// it in sorted order are already gone.
Status EmptyDirectory(const std::string& path) {
  if (auto injected = Injected("empty directory", path)) return *injected;
  auto names = ListDirectory(path);
  if (!names) return names.error();
  for (const std::string& name : *names) {
    if (std::error_code ec = RemoveTree(Join(path, name)))
      return Error{"cannot delete " + Join(path, name) + ": " + Describe(ec.value())};
  }
  return Success();
}

// Sorted because readdir promises no order. Hidden names are included, which is how the leftover
// cleaners find temporary files.
Result<std::vector<std::string>> ListDirectory(const std::string& path) {
  DIR* dir = ::opendir(path.c_str());
  if (!dir) return Fail("cannot list", path, errno);
  std::vector<std::string> names;
  while (dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(std::move(name));
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

Result<std::uint64_t> FreeSpace(const std::string& path) {
  struct statvfs vfs {};
  if (::statvfs(path.c_str(), &vfs) != 0) return Fail("cannot query free space of", path, errno);
  // f_bavail leaves out the blocks reserved for root and counts in units of f_frsize, not f_bsize.
  return static_cast<std::uint64_t>(vfs.f_bavail) * vfs.f_frsize;
}

// --- AtomicFileWriter ---

namespace {
std::string BaseNameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}
}  // namespace

// Goes by the name alone and cannot tell an abandoned file from one in use: no writer may be open
// in `dir`, or its rename would find nothing. A folder that cannot be listed is ignored.
void AtomicFileWriter::RemoveLeftoversIn(const std::string& dir) {
  auto names = ListDirectory(dir);
  if (!names) return;
  for (const std::string& name : *names) {
    if (IsWriterTempName(name)) ::unlink(Join(dir, name).c_str());
  }
}

// For the target "/d/a" the prefix is ".a.", and the leftover ".a.0123abcd.tmp" has 3 + 12 = 15
// characters. No writer for `path` may be open meanwhile.
void AtomicFileWriter::RemoveLeftovers(const std::string& path) {
  const std::string prefix = "." + BaseNameOf(path) + ".";
  auto names = ListDirectory(DirectoryOf(path));
  if (!names) return;
  for (const std::string& name : *names) {
    // The temporary name of Open(): prefix, eight hexadecimal digits, ".tmp".
    if (name.size() == prefix.size() + 12 && name.starts_with(prefix) && name.ends_with(".tmp"))
      ::unlink(Join(DirectoryOf(path), name).c_str());
  }
}

// The temporary file is created beside the target because rename() works only within one file
// system. The target is not touched before Publish.
Result<AtomicFileWriter> AtomicFileWriter::Open(const std::string& path) {
  if (auto injected = Injected("write", path)) return *injected;
  const std::string dir = DirectoryOf(path);
  const std::string base =
      path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
  if (base.empty()) return Error{"cannot write " + path + ": no file name"};
  // The temporary name starts with a dot so that directory listings of cache folders can
  // tell it from a finished file.
  const std::string temp = Join(dir, "." + base + "." + crypto::NewGuid().substr(0, 8) + ".tmp");
  // O_EXCL turns a clash of temporary names into an error instead of letting two writers share one
  // file.
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return Fail("cannot create", temp, errno);
  return AtomicFileWriter(path, temp, fd);
}

Result<AtomicFileWriter> AtomicFileWriter::OpenPartial(const std::string& path,
                                                       const std::string& tempPath,
                                                       std::uint64_t keep) {
  // Opened without O_EXCL or O_TRUNC, as the contents are wanted. With 1000 bytes on disk and
  // `keep` 600, the file is cut to 600 and writing goes on from there, with written_ at 600.
  int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return Fail("cannot create", tempPath, errno);
  struct stat st {};
  // ftruncate would fill a shorter file up with zeros, so it is refused.
  if (::fstat(fd, &st) != 0 || static_cast<std::uint64_t>(st.st_size) < keep) {
    ::close(fd);
    return Error{"cannot resume " + tempPath + ": shorter than " + std::to_string(keep)};
  }
  if (::ftruncate(fd, static_cast<off_t>(keep)) != 0 ||
      ::lseek(fd, static_cast<off_t>(keep), SEEK_SET) < 0) {
    const int err = errno;
    ::close(fd);
    return Fail("cannot resume", tempPath, err);
  }
  AtomicFileWriter writer(path, tempPath, fd);
  writer.written_ = keep;
  return writer;
}

AtomicFileWriter::AtomicFileWriter(std::string path, std::string tempPath, int fd)
    : path_(std::move(path)), tempPath_(std::move(tempPath)), fd_(fd) {
  // NOTE: the buffer grows with what arrives: a small file never takes the whole of it.
}

AtomicFileWriter::AtomicFileWriter(AtomicFileWriter&& other) noexcept
    : path_(std::move(other.path_)),
      tempPath_(std::move(other.tempPath_)),
      fd_(other.fd_),
      buffer_(std::move(other.buffer_)),
      written_(other.written_),
      writeback_(other.writeback_) {
  // Without a descriptor and a temporary name, the source's destructor can neither close nor
  // delete the file that now belongs to this writer.
  other.fd_ = -1;
  other.tempPath_.clear();
}

AtomicFileWriter& AtomicFileWriter::operator=(AtomicFileWriter&& other) noexcept {
  if (this != &other) {
    // Discards the file this writer was still working on before taking over the other.
    Abandon();
    path_ = std::move(other.path_);
    tempPath_ = std::move(other.tempPath_);
    fd_ = other.fd_;
    buffer_ = std::move(other.buffer_);
    written_ = other.written_;
    writeback_ = other.writeback_;
    other.fd_ = -1;
    other.tempPath_.clear();
  }
  return *this;
}

AtomicFileWriter::~AtomicFileWriter() {
  Abandon();
}

// Starts writing the file's dirty pages to the device without waiting, so that the sync
// in Commit finds little left to do and a large download reaches the disk while it
// arrives instead of all at its end.
static void StartWriteback(int fd) {
#ifdef __linux__
  ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
#else
  static_cast<void>(fd);
#endif
}

// Empties the buffer even when the write fails: part of it may be in the file already, and a
// second try would repeat those bytes.
Status AtomicFileWriter::FlushBuffer() {
  if (buffer_.empty()) return Success();
  Status s = WriteAll(fd_, buffer_.data(), buffer_.size(), path_);
  buffer_.clear();
  if (s && writeback_ == Writeback::Early) StartWriteback(fd_);
  return s;
}

// Buffered bytes go out first to keep the order. With 200 KiB buffered, another 100 KiB causes a
// flush and is then buffered itself, while 300 KiB is written directly after the flush. After an
// error bytes may be lacking, so the caller must drop the writer, as WriteFileAtomic does, or
// Restart it.
Status AtomicFileWriter::Append(const void* data, size_t size) {
  if (fd_ < 0) return Error{"cannot write " + path_ + ": writer is closed"};
  const char* bytes = static_cast<const char*>(data);
  written_ += size;
  if (buffer_.size() + size > kWriteBuffer) {
    if (Status s = FlushBuffer(); !s) return s;
    if (size >= kWriteBuffer) {
      Status s = WriteAll(fd_, bytes, size, path_);
      if (s && writeback_ == Writeback::Early) StartWriteback(fd_);
      return s;
    }
  }
  buffer_.insert(buffer_.end(), bytes, bytes + size);
  return Success();
}

// Syncing before the rename keeps a power failure from leaving the final name on contents that
// never reached the disk; the folder is synced last so that the rename itself endures. When a step
// fails, the temporary file is deleted and the old target stays.
Status AtomicFileWriter::Commit() {
  Status s = Flush();
  if (s) s = SyncData();
  if (s) s = Publish();
  if (!s) {
    Abandon();
    return s;
  }
  SyncDirectory(DirectoryOf(path_));
  return Success();
}

Status AtomicFileWriter::Flush() {
  if (fd_ < 0) return Error{"cannot write " + path_ + ": writer is closed"};
  return FlushBuffer();
}

// Covers only what the kernel already has: without a Flush before it, buffered bytes are missed.
Status AtomicFileWriter::SyncData() {
  if (fd_ < 0) return Error{"cannot write " + path_ + ": writer is closed"};
  if (::fdatasync(fd_) != 0) return Fail("cannot sync", path_, errno);
  return Success();
}

// Does not sync, so a caller that does without Commit must call Flush and SyncData first if the
// contents are to survive a power failure. The writer is closed afterwards, whatever the outcome.
Status AtomicFileWriter::Publish() {
  if (fd_ < 0) return Error{"cannot write " + path_ + ": writer is closed"};
  if (auto injected = Injected("commit", path_)) {
    Abandon();
    return *injected;
  }
  Status s = FlushBuffer();
  const int fd = fd_;
  // Forgotten before close(), so that no later call closes a number that may by then belong to
  // another file.
  fd_ = -1;
  // close() may report a write error held back until now, so it prevents the rename too; an
  // earlier error takes precedence.
  if (::close(fd) != 0 && s) s = Fail("cannot close", path_, errno);
  if (s && ::rename(tempPath_.c_str(), path_.c_str()) != 0)
    s = Fail("cannot rename to", path_, errno);
  if (!s) {
    ::unlink(tempPath_.c_str());
    tempPath_.clear();
    return s;
  }
  tempPath_.clear();
  return Success();
}

// Clearing the name without deleting the file is what leaves it for OpenPartial. On a closed
// writer this does nothing and succeeds.
Status AtomicFileWriter::Keep() {
  if (fd_ < 0) return Success();
  Status s = FlushBuffer();
  Close();
  tempPath_.clear();
  return s;
}

Status AtomicFileWriter::Restart() {
  if (fd_ < 0) return Error{"cannot write " + path_ + ": writer is closed"};
  buffer_.clear();
  // ftruncate does not move the write position: without the seek, the next write would land at the
  // old offset with zeros before it.
  if (::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) < 0)
    return Fail("cannot restart", tempPath_, errno);
  written_ = 0;
  return Success();
}

// Drops buffered bytes unwritten, so Keep flushes first. The temporary file stays on disk.
void AtomicFileWriter::Close() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  buffer_.clear();
}

// Harmless to repeat: once Publish or Keep has cleared the name, there is nothing left to delete.
void AtomicFileWriter::Abandon() {
  Close();
  if (!tempPath_.empty()) {
    ::unlink(tempPath_.c_str());
    tempPath_.clear();
  }
}

}  // namespace lumora::files
