/*
 * Turns each message into one line of text and hands it to stderr and to the registered sinks.
 * Log::Write escapes tag and text first, so a message cannot break a line in two, then formats,
 * and takes the state mutex only for the output. Adding or removing a sink takes the same mutex,
 * so the sink list does not change while a line is being delivered. ScopedLogCapture registers a
 * capturing sink for its own lifetime.
 */
#include "platform/core/Log.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>

namespace lumora {
namespace {

struct LogState {
  std::mutex mutex;
  std::vector<std::shared_ptr<LogSink>> sinks;
  bool toStderr = true;
};

LogState& State() {
  static LogState* state = new LogState();  // never destroyed: logging works during exit
  return *state;
}

std::atomic<bool> gEnabled{true};

char LevelLetter(LogLevel level) {
  switch (level) {
    case LogLevel::Info:
      return 'I';
    case LogLevel::Warning:
      return 'W';
    case LogLevel::Error:
      return 'E';
  }
  return '?';
}

std::string Timestamp() {
  using namespace std::chrono;
  auto now = system_clock::now();
  std::time_t secs = system_clock::to_time_t(now);
  auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm tm{};
  gmtime_r(&secs, &tm);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900,
                tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                static_cast<int>(millis));
  return buf;
}

bool IsControl(unsigned char c) {
  // Tabs pass, and so do bytes from 0x80 up, which keeps UTF-8 text intact.
  return (c < 0x20 && c != '\t') || c == 0x7f;
}

}  // namespace

std::string Log::Escape(std::string_view text) {
  if (std::none_of(text.begin(), text.end(), [](char c) { return IsControl(c); }))
    return std::string(text);
  std::string out;
  out.reserve(text.size() + 8);
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (!IsControl(u)) {
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\0') {
      out += "\\0";
    } else {
      // Other control bytes become two hex digits: 0x1b splits into 1 and 11 and is written as
      // \x1b.
      static const char kHex[] = "0123456789abcdef";
      out += "\\x";
      out += kHex[u >> 4];
      out += kHex[u & 0xf];
    }
  }
  return out;
}

void Log::SetEnabled(bool enabled) {
  gEnabled = enabled;
}
bool Log::Enabled() {
  return gEnabled;
}

void Log::Write(LogLevel level, std::string_view tag, std::string_view text) {
  if (!gEnabled) return;
  LogLine line{level, Escape(tag), Escape(text)};
  // The time is taken before the lock, so lines from different threads may appear slightly out of
  // time order.
  std::string formatted = Timestamp() + " " + LevelLetter(level) + " ";
  if (!tag.empty()) formatted += "[" + line.tag + "] ";
  formatted += line.text;

  LogState& state = State();
  std::lock_guard lock(state.mutex);
  if (state.toStderr) std::fprintf(stderr, "%s\n", formatted.c_str());
  // Sinks run with the non-recursive state mutex held: a sink that logs, or that adds or removes
  // sinks, from its Write would deadlock.
  for (auto& sink : state.sinks)
    sink->Write(line, formatted);
}

void Log::AddSink(std::shared_ptr<LogSink> sink) {
  std::lock_guard lock(State().mutex);
  State().sinks.push_back(std::move(sink));
}

void Log::RemoveSink(const std::shared_ptr<LogSink>& sink) {
  std::lock_guard lock(State().mutex);
  auto& sinks = State().sinks;
  sinks.erase(std::remove(sinks.begin(), sinks.end(), sink), sinks.end());
}

void Log::SetStderrEnabled(bool enabled) {
  std::lock_guard lock(State().mutex);
  State().toStderr = enabled;
}

// Append mode keeps earlier content. If the file cannot be opened, file_ is null and Write drops
// its lines.
FileLogSink::FileLogSink(const std::string& path) : file_(std::fopen(path.c_str(), "a")) {}

FileLogSink::~FileLogSink() {
  if (file_) std::fclose(file_);
}

void FileLogSink::Write(const LogLine&, const std::string& formatted) {
  if (!file_) return;
  std::fprintf(file_, "%s\n", formatted.c_str());
  // Flushing after each line hands it to the system at once, so it outlives a crash of the
  // process.
  std::fflush(file_);
}

void CaptureLogSink::Write(const LogLine& line, const std::string&) {
  std::lock_guard lock(mutex_);
  lines_.push_back(line);
}

std::vector<LogLine> CaptureLogSink::Lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

bool CaptureLogSink::Contains(std::string_view fragment) const {
  return Count(fragment) > 0;
}

bool CaptureLogSink::Contains(LogLevel level, std::string_view fragment) const {
  std::lock_guard lock(mutex_);
  return std::any_of(lines_.begin(), lines_.end(), [&](const LogLine& l) {
    // The stored text is already escaped, so a fragment with a real newline finds nothing; search
    // for a backslash and 'n' instead.
    return l.level == level && l.text.find(fragment) != std::string::npos;
  });
}

size_t CaptureLogSink::Count(std::string_view fragment) const {
  std::lock_guard lock(mutex_);
  return static_cast<size_t>(std::count_if(lines_.begin(), lines_.end(), [&](const LogLine& l) {
    return l.text.find(fragment) != std::string::npos;
  }));
}

void CaptureLogSink::Clear() {
  std::lock_guard lock(mutex_);
  lines_.clear();
}

ScopedLogCapture::ScopedLogCapture() : sink_(std::make_shared<CaptureLogSink>()) {
  Log::AddSink(sink_);
}

ScopedLogCapture::~ScopedLogCapture() {
  Log::RemoveSink(sink_);
}

}  // namespace lumora
