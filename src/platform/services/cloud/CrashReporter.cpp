/*
 * Collects custom keys and recent messages in one static State and, on a fatal signal, writes them
 * out as JSON from inside the handler. Normal calls fill the slots through Store, and the report
 * reads the same slots through View, so the order of writes to lengths and counts is what protects
 * a handler that interrupts an update. InstallSignalHandlers has to run first because it fixes the
 * file paths; without them WriteReport returns at once. OnFatalSignal reports, restores the
 * earlier handler and raises the signal again.
 */
#include "platform/services/cloud/CrashReporter.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <ctime>

#include "platform/services/files/FileSystem.h"

namespace lumora::cloud {
namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr size_t kSignalCount = sizeof(kSignals) / sizeof(kSignals[0]);
constexpr size_t kPathBytes = 4096;

// A text slot. `length` is published last, so a handler that interrupts a writer sees
// either the old length (and possibly mixed bytes) or the new one, never past the end.
template <size_t N>
struct Slot {
  char text[N];
  volatile std::sig_atomic_t length;
};

struct Breadcrumb {
  Slot<CrashReporter::kBreadcrumbBytes> message;
  volatile std::int64_t time;
};

struct KeyEntry {
  Slot<CrashReporter::kKeyBytes> key;
  Slot<CrashReporter::kValueBytes> value;
};

// Static storage only: the signal handler can read all of it without allocating.
struct State {
  Breadcrumb crumbs[CrashReporter::kBreadcrumbCapacity];
  volatile std::sig_atomic_t crumbCount;  // total ever added, capped at the capacity
  volatile std::sig_atomic_t crumbNext;   // slot of the next breadcrumb
  KeyEntry keys[CrashReporter::kMaxKeys];
  volatile std::sig_atomic_t keyCount;
  char reportPath[kPathBytes];
  char tempPath[kPathBytes];
  struct sigaction previous[kSignalCount];
  bool installed;
  alignas(16) char altStack[64 * 1024];
};
State gState;
// Set by the first fatal signal and cleared only by a successful install, so the handler writes at
// most one report per install. Direct calls to WriteReport do not touch it.
std::atomic<bool> gReporting{false};

// Length of the longest prefix of `text` of at most `max` bytes that ends at a UTF-8
// character boundary.
size_t CutAtCharacter(std::string_view text, size_t max) {
  if (text.size() <= max) return text.size();
  // Bytes of the form 10xxxxxx continue a character, so the cut moves back to the character's
  // first byte. With max 4, "abcéd" has the second byte of é at index 4 and its first at index 3,
  // so the result is 3 and "abc" is kept.
  size_t n = max;
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
    --n;
  return n;
}

template <size_t N>
void Store(Slot<N>& slot, std::string_view text) {
  // A length of 0 makes the slot read as empty while its bytes change. The fences keep the
  // compiler from moving the copy outside the two length writes, which is enough for a handler on
  // the same thread.
  slot.length = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  const size_t n = CutAtCharacter(text, N);
  std::memcpy(slot.text, text.data(), n);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  slot.length = static_cast<std::sig_atomic_t>(n);
}

template <size_t N>
std::string_view View(const Slot<N>& slot) {
  // Points into the slot without copying, and the text has no terminating NUL; the view holds only
  // until the slot is stored to again.
  return {slot.text, static_cast<size_t>(slot.length)};
}

std::int64_t Now() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return ts.tv_sec;
}

// --- Async-signal-safe writing ---

class Writer {
 public:
  // The descriptor is borrowed: the caller closes it, after the last flush.
  explicit Writer(int fd) : fd_(fd) {}
  ~Writer() { FlushBuffer(); }
  void Raw(const char* text, size_t n) {
    for (size_t i = 0; i < n; ++i)
      Put(text[i]);
  }
  void Raw(const char* text) { Raw(text, std::strlen(text)); }
  // Formats by hand because printf is not async-signal-safe. Digits come out lowest first, so 120
  // is stored as 0, 2, 1 and printed backwards. Negating as unsigned also covers the smallest
  // 64-bit value, whose positive form does not fit in int64.
  void Number(std::int64_t value) {
    char digits[24];
    size_t n = 0;
    const bool negative = value < 0;
    std::uint64_t v = negative ? 0 - static_cast<std::uint64_t>(value) : value;
    do {
      digits[n++] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v != 0);
    if (negative) Put('-');
    while (n > 0)
      Put(digits[--n]);
  }
  void String(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    Put('"');
    for (char ch : text) {
      const auto c = static_cast<unsigned char>(ch);
      if (c == '"' || c == '\\') {
        Put('\\');
        Put(ch);
      } else if (c < 0x20) {
        Raw("\\u00");
        Put(kHex[c >> 4]);
        Put(kHex[c & 15]);
      } else {
        Put(ch);
      }
    }
    Put('"');
  }
  // Writes what is buffered; false when any write failed.
  bool Finish() {
    FlushBuffer();
    return !failed_;
  }

 private:
  void Put(char c) {
    // Flushing when full lets a report of any length pass through the fixed buffer.
    if (used_ == sizeof(buffer_)) FlushBuffer();
    buffer_[used_++] = c;
  }
  void FlushBuffer() {
    size_t done = 0;
    while (done < used_) {
      const ssize_t n = write(fd_, buffer_ + done, used_ - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        // The failure sticks: the rest of this buffer is discarded and Finish returns false even
        // if later writes succeed.
        failed_ = true;
        break;
      }
      done += static_cast<size_t>(n);
    }
    used_ = 0;
  }
  int fd_;
  char buffer_[1024];
  size_t used_ = 0;
  bool failed_ = false;
};

const char* SignalName(int signalNumber) {
  switch (signalNumber) {
    case SIGSEGV:
      return "SIGSEGV";
    case SIGBUS:
      return "SIGBUS";
    case SIGILL:
      return "SIGILL";
    case SIGFPE:
      return "SIGFPE";
    case SIGABRT:
      return "SIGABRT";
    default:
      return "none";
  }
}

void OnFatalSignal(int signalNumber) {
  // A second fault while reporting goes straight to the previous handler.
  if (!gReporting.exchange(true)) CrashReporter::WriteReport(signalNumber);
  for (size_t i = 0; i < kSignalCount; ++i) {
    // Has to happen before the raise, or the signal would come straight back to this handler.
    if (kSignals[i] == signalNumber) sigaction(signalNumber, &gState.previous[i], nullptr);
  }
  // Delivered when this handler returns (the signal is blocked inside it), to the
  // previous handler or the default action. A fault re-executes its instruction anyway.
  raise(signalNumber);
}

}  // namespace

CrashReporter& CrashReporter::Shared() {
  static CrashReporter reporter;
  return reporter;
}

void CrashReporter::SetCustomKey(std::string_view key, std::string_view value) {
  if (key.empty()) return;
  // Compares with the same cut that Store applies. A 70-byte ASCII key is kept as its first 64
  // bytes, so setting it again finds that entry; keys that differ only after the cut share one.
  const size_t keyLength = CutAtCharacter(key, kKeyBytes);
  for (std::sig_atomic_t i = 0; i < gState.keyCount; ++i) {
    if (View(gState.keys[i].key) == key.substr(0, keyLength)) {
      Store(gState.keys[i].value, value);
      return;
    }
  }
  if (static_cast<size_t>(gState.keyCount) >= kMaxKeys) return;
  KeyEntry& entry = gState.keys[gState.keyCount];
  Store(entry.key, key);
  Store(entry.value, value);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  // Raised only after both slots are filled, so a handler never counts a half-written entry.
  gState.keyCount = gState.keyCount + 1;
}

void CrashReporter::Log(std::string_view message) {
  Breadcrumb& crumb = gState.crumbs[gState.crumbNext];
  Store(crumb.message, message);
  crumb.time = Now();
  std::atomic_signal_fence(std::memory_order_seq_cst);
  // Once the ring is full the count stays at 64, and the slot written next is the one holding the
  // oldest breadcrumb.
  gState.crumbNext = static_cast<std::sig_atomic_t>((gState.crumbNext + 1) % kBreadcrumbCapacity);
  if (static_cast<size_t>(gState.crumbCount) < kBreadcrumbCapacity)
    gState.crumbCount = gState.crumbCount + 1;
}

std::vector<std::string> CrashReporter::Breadcrumbs() const {
  std::vector<std::string> out;
  const size_t count = static_cast<size_t>(gState.crumbCount);
  // Steps back `count` slots from the next one; adding the capacity keeps the subtraction from
  // going below zero. With 3 entries and next 3 it gives 0; with a full ring and next 10 it gives
  // 10, the oldest.
  const size_t first = (gState.crumbNext + kBreadcrumbCapacity - count) % kBreadcrumbCapacity;
  for (size_t i = 0; i < count; ++i)
    out.emplace_back(View(gState.crumbs[(first + i) % kBreadcrumbCapacity].message));
  return out;
}

std::vector<std::pair<std::string, std::string>> CrashReporter::CustomKeys() const {
  std::vector<std::pair<std::string, std::string>> out;
  for (std::sig_atomic_t i = 0; i < gState.keyCount; ++i)
    out.emplace_back(std::string(View(gState.keys[i].key)),
                     std::string(View(gState.keys[i].value)));
  return out;
}

void CrashReporter::Clear() {
  // Resetting the counts is enough: the old bytes stay in the slots, but no reader goes past the
  // counts.
  gState.crumbCount = 0;
  gState.crumbNext = 0;
  gState.keyCount = 0;
}

Status CrashReporter::InstallSignalHandlers() {
  const std::string report = files::Join(files::ConfigDir(), kReportFileName);
  const std::string temp = report + ".tmp";
  // The temporary path is the longer one, so this covers both; `>=` leaves room for the NUL, so
  // 4095 bytes is the longest that fits.
  if (temp.size() >= kPathBytes) return Error{"crash report path too long: " + report};
  // Without this, a second install would save OnFatalSignal as its own previous handler, and a
  // crash would be handed back to it. It also takes the handler out before the paths are
  // overwritten.
  if (gState.installed) UninstallSignalHandlers();
  std::memcpy(gState.reportPath, report.c_str(), report.size() + 1);
  std::memcpy(gState.tempPath, temp.c_str(), temp.size() + 1);

  stack_t stack{};
  stack.ss_sp = gState.altStack;
  stack.ss_size = sizeof(gState.altStack);
  // An alternate stack belongs to the thread that sets it, here the one calling this method.
  if (sigaltstack(&stack, nullptr) != 0)
    return Error{std::string("cannot set the signal stack: ") + std::strerror(errno)};

  struct sigaction action {};
  action.sa_handler = OnFatalSignal;
  // With an empty mask only the signal being handled is blocked, so a different fatal signal can
  // still interrupt the report; gReporting then keeps it from starting a second one.
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_ONSTACK;
  for (size_t i = 0; i < kSignalCount; ++i) {
    if (sigaction(kSignals[i], &action, &gState.previous[i]) != 0) {
      // Puts back the handlers already replaced, so a failed install leaves none of them changed.
      for (size_t j = 0; j < i; ++j)
        sigaction(kSignals[j], &gState.previous[j], nullptr);
      return Error{std::string("cannot install the crash handler: ") + std::strerror(errno)};
    }
  }
  gState.installed = true;
  gReporting = false;
  return Success();
}

void CrashReporter::UninstallSignalHandlers() {
  // The saved actions are meaningful only after a successful install; restoring without one would
  // apply empty or outdated entries.
  if (!gState.installed) return;
  for (size_t i = 0; i < kSignalCount; ++i)
    sigaction(kSignals[i], &gState.previous[i], nullptr);
  gState.installed = false;
}

bool CrashReporter::Installed() const {
  return gState.installed;
}

void CrashReporter::WriteReport(int signalNumber) noexcept {
  // Static storage starts zeroed, so the path is empty until an install has filled it.
  if (gState.reportPath[0] == '\0') return;
  const int fd = open(gState.tempPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return;
  bool failed;
  {
    Writer w(fd);
    w.Raw("{\"signal\":");
    w.Number(signalNumber);
    w.Raw(",\"signalName\":\"");
    w.Raw(SignalName(signalNumber));
    w.Raw("\",\"time\":");
    w.Number(Now());
    w.Raw(",\"customKeys\":{");
    for (std::sig_atomic_t i = 0; i < gState.keyCount; ++i) {
      if (i > 0) w.Raw(",");
      w.String(View(gState.keys[i].key));
      w.Raw(":");
      w.String(View(gState.keys[i].value));
    }
    w.Raw("},\"breadcrumbs\":[");
    const size_t count = static_cast<size_t>(gState.crumbCount);
    const size_t first = (gState.crumbNext + kBreadcrumbCapacity - count) % kBreadcrumbCapacity;
    for (size_t i = 0; i < count; ++i) {
      const Breadcrumb& crumb = gState.crumbs[(first + i) % kBreadcrumbCapacity];
      if (i > 0) w.Raw(",");
      w.Raw("{\"time\":");
      w.Number(crumb.time);
      w.Raw(",\"message\":");
      w.String(View(crumb.message));
      w.Raw("}");
    }
    w.Raw("]}\n");
    // Must be asked inside this block: the Writer's destructor also flushes, but cannot report a
    // failure.
    failed = !w.Finish();
  }
  // close stands first so that it runs even when a write has already failed; its own error counts
  // too.
  failed = close(fd) != 0 || failed;
  if (failed) {
    // Removes the partial file and leaves any earlier report as it was.
    unlink(gState.tempPath);
    return;
  }
  // Both paths are in the same directory, so the rename replaces an older report in one step and a
  // reader finds either the old one or the complete new one.
  rename(gState.tempPath, gState.reportPath);
}

}  // namespace lumora::cloud
