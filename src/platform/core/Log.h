// Log: the platform logger with an enabled switch.
//
// Thread: any; lines from several threads never interleave. Lifecycle: static, usable
// before main() ends; sinks are added and removed at any time. When the switch is off
// nothing is formatted or written. A line is "<UTC timestamp> <I|W|E> [<tag>] <text>".
// Text often carries names from outside (a video's title, a URL, a server's answer), so
// control characters in tag and text are escaped ("\n", "\r", "\0", "\x1b"): one call is
// always one line, and no name can forge another or cut one short.
// Default sink: standard error. Tests capture lines with a CaptureLogSink.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace lumora {

enum class LogLevel { Info, Warning, Error };

struct LogLine {
  LogLevel level;
  std::string tag;  // empty when untagged
  std::string text;
};

class LogSink {
 public:
  virtual ~LogSink() = default;
  // `formatted` is the whole line without a trailing newline.
  virtual void Write(const LogLine& line, const std::string& formatted) = 0;
};

class Log {
 public:
  static void SetEnabled(bool enabled);
  static bool Enabled();

  static void Info(std::string_view text) { Write(LogLevel::Info, {}, text); }
  static void Warning(std::string_view text) { Write(LogLevel::Warning, {}, text); }
  static void Error(std::string_view text) { Write(LogLevel::Error, {}, text); }
  static void Write(LogLevel level, std::string_view tag, std::string_view text);
  // `text` with its control characters (tab aside) written as escapes.
  static std::string Escape(std::string_view text);

  static void AddSink(std::shared_ptr<LogSink> sink);
  static void RemoveSink(const std::shared_ptr<LogSink>& sink);
  // Drops the standard-error sink (for tools whose standard error is their interface).
  static void SetStderrEnabled(bool enabled);
};

// Appends lines to a file; opened once, flushed per line so a crash loses nothing.
class FileLogSink : public LogSink {
 public:
  explicit FileLogSink(const std::string& path);
  ~FileLogSink() override;
  bool IsOpen() const { return file_ != nullptr; }
  void Write(const LogLine& line, const std::string& formatted) override;

 private:
  std::FILE* file_ = nullptr;
};

// Keeps every line in memory, for tests.
class CaptureLogSink : public LogSink {
 public:
  void Write(const LogLine& line, const std::string& formatted) override;
  std::vector<LogLine> Lines() const;
  // True when some captured line's text contains `fragment` (any level when unset).
  bool Contains(std::string_view fragment) const;
  bool Contains(LogLevel level, std::string_view fragment) const;
  size_t Count(std::string_view fragment) const;
  void Clear();

 private:
  mutable std::mutex mutex_;
  std::vector<LogLine> lines_;
};

// Installs a CaptureLogSink for the lifetime of the object (tests).
class ScopedLogCapture {
 public:
  ScopedLogCapture();
  ~ScopedLogCapture();
  CaptureLogSink& operator*() { return *sink_; }
  CaptureLogSink* operator->() { return sink_.get(); }

 private:
  std::shared_ptr<CaptureLogSink> sink_;
};

}  // namespace lumora
