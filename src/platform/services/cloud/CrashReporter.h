// CrashReporter: custom keys and a bounded ring of breadcrumbs, written as
// <config dir>/crash-report.json when the process dies of a fatal signal (SIGSEGV,
// SIGBUS, SIGILL, SIGFPE, SIGABRT).
//
// The report is written by the signal handler itself, so everything it reads lives in
// fixed static storage and the handler uses async-signal-safe calls only (open, write,
// rename, close, sigaction, raise): no allocation, no locks, no stdio. It writes a
// temporary file and renames it into place, then hands the signal to the handler that
// was installed before (or the default action), so the process still dies as it would
// have. The handler runs on its own stack, so a stack overflow is reported too.
//
// Report: {"signal":N,"signalName":"SIGSEGV","time":UNIX_SECONDS,
//          "customKeys":{K:V,...},"breadcrumbs":[{"time":UNIX_SECONDS,"message":M},...]}
// with the breadcrumbs oldest first. Texts longer than the slots are cut at a character
// boundary; custom keys beyond kMaxKeys are ignored (an existing key is still updated).
//
// Thread: SetCustomKey, Log and the readers on the main thread. Lifecycle: Shared() lives
// for the process; InstallSignalHandlers() fixes the report path from the config
// directory of that moment.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/Result.h"

namespace lumora::cloud {

class CrashReporter {
 public:
  static constexpr std::string_view kReportFileName = "crash-report.json";
  static constexpr size_t kBreadcrumbCapacity = 64;
  static constexpr size_t kMaxKeys = 32;
  static constexpr size_t kKeyBytes = 64;
  static constexpr size_t kValueBytes = 256;
  static constexpr size_t kBreadcrumbBytes = 256;

  static CrashReporter& Shared();

  void SetCustomKey(std::string_view key, std::string_view value);
  void Log(std::string_view message);

  // Oldest first.
  std::vector<std::string> Breadcrumbs() const;
  std::vector<std::pair<std::string, std::string>> CustomKeys() const;
  // Forgets every key and breadcrumb (tests; a new run).
  void Clear();

  Status InstallSignalHandlers();
  void UninstallSignalHandlers();
  bool Installed() const;

  // What the handler does, callable outside a crash (tests). Async-signal-safe.
  static void WriteReport(int signalNumber) noexcept;

 private:
  CrashReporter() = default;
};

}  // namespace lumora::cloud
