// Analytics: usage events with one string parameter, and user properties.
//
// Each call becomes one JSON line appended to <config dir>/analytics.jsonl:
//   {"type":"event","name":N,"params":{P:V},"time":MS}
//   {"type":"user_property","name":N,"value":V,"time":MS}
// (MS: milliseconds since the Unix epoch). When ANALYTICS_URL is set, the lines not yet
// posted go to it as one POST of JSON lines (application/x-ndjson) once ANALYTICS_BATCH_SIZE
// of them wait, or ANALYTICS_FLUSH_INTERVAL seconds after the first of them, or on Flush().
// A failed post is retried after the same interval, except that a 4xx refusal (other
// than 404, 405, 408 and 429) is not retried: the batch is halved until the refused line
// stands alone, and that line is dropped with one log line. A line left torn by a crash
// is closed before the next one is appended. The byte offset of what the collector
// has taken is kept in <config dir>/analytics.posted, so nothing is posted twice and
// nothing is lost across runs. The file is kept below kMaxLogBytes: posted lines go
// first, then the oldest unposted ones.
//
// Thread: LogEvent, SetUserProperty and Flush may be called from any thread and only hand
// a line to the worker thread, which does the file and network work; they never block on
// either. Stop() writes what was handed over, ends the worker and returns (lines not yet
// posted wait for the next run). Failures are logged by the worker and never reported.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace lumora::cloud {

class Analytics {
 public:
  static constexpr std::string_view kLogFileName = "analytics.jsonl";
  static constexpr std::string_view kPostedFileName = "analytics.posted";
  static constexpr std::uint64_t kMaxLogBytes = 2 * 1024 * 1024;
  static constexpr std::uint64_t kMaxPostBytes = 256 * 1024;

  static Analytics& Shared();
  Analytics() = default;
  ~Analytics();
  Analytics(const Analytics&) = delete;
  Analytics& operator=(const Analytics&) = delete;

  void LogEvent(std::string_view name, std::string_view parameterName, std::string_view value);
  void SetUserProperty(std::string_view name, std::string_view value);
  // Posts what waits now, without waiting for a full batch.
  void Flush();
  void Stop();

  // Lines handed over and not yet written to the file, for tests.
  size_t QueuedLines() const;
  // Successful posts so far in this run.
  int PostsMade() const { return posts_.load(); }

 private:
  void Enqueue(std::string line);
  void EnsureWorker();
  void Run();
  void Append(const std::deque<std::string>& lines);
  void LoadOffset();
  void SaveOffset();
  bool PostPending();
  void Compact();

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::string> queue_;
  bool flushRequested_ = false;
  bool stopping_ = false;
  std::atomic<bool> stop_{false};
  std::thread worker_;
  std::atomic<int> posts_{0};

  // Worker-thread state.
  bool offsetLoaded_ = false;
  std::uint64_t posted_ = 0;  // bytes of the file the collector has taken
  std::uint64_t size_ = 0;    // bytes in the file
  std::uint64_t unpostedLines_ = 0;
  std::uint64_t narrowTo_ = 0;  // lines per post while isolating a refused one; 0 no cap
  std::optional<std::chrono::steady_clock::time_point> postDue_;
};

}  // namespace lumora::cloud
