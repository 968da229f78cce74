#include "platform/services/cloud/Analytics.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>

#include "platform/core/Log.h"
#include "platform/core/NumberRange.h"
#include "platform/core/ThreadName.h"
#include "platform/services/cloud/BlockingHttp.h"
#include "platform/services/files/FileSystem.h"
#include "platform/services/json/JsonRecord.h"
#include "platform/services/settings/Settings.h"

namespace lumora::cloud {
namespace {

constexpr std::string_view kTag = "Analytics";
using SteadyClock = std::chrono::steady_clock;

std::string ConfigFile(std::string_view name) {
  return files::Join(files::ConfigDir(), name);
}

std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::string Dump(const json::OrderedJson& doc) {
  // Replace invalid UTF-8 instead of throwing: event text comes from anywhere.
  return doc.dump(-1, ' ', false, json::OrderedJson::error_handler_t::replace);
}

SteadyClock::duration FlushInterval() {
  return SecondsToDuration(
      std::max(0.01, Settings::Global().GetFloat(setting::kAnalyticsFlushInterval)));
}

// A 4xx says the collector will never take these lines, except for the statuses that ask
// to come back later or say the address is wrong (those are retried like a 5xx).
bool IsRefusal(long status) {
  return status >= 400 && status < 500 && status != 404 && status != 405 && status != 408 &&
         status != 429;
}

std::uint64_t CountLines(std::string_view text) {
  return static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n'));
}

}  // namespace

Analytics& Analytics::Shared() {
  static auto* analytics = new Analytics();
  return *analytics;
}

Analytics::~Analytics() {
  Stop();
}

void Analytics::LogEvent(std::string_view name, std::string_view parameterName,
                         std::string_view value) {
  json::OrderedJson line = {{"type", "event"}, {"name", name}};
  line["params"] = json::OrderedJson::object({{std::string(parameterName), value}});
  line["time"] = NowMs();
  Enqueue(Dump(line));
}

void Analytics::SetUserProperty(std::string_view name, std::string_view value) {
  const json::OrderedJson line = {
      {"type", "user_property"}, {"name", name}, {"value", value}, {"time", NowMs()}};
  Enqueue(Dump(line));
}

void Analytics::Flush() {
  {
    std::lock_guard lock(mutex_);
    flushRequested_ = true;
  }
  EnsureWorker();
  wake_.notify_all();
}

size_t Analytics::QueuedLines() const {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

void Analytics::Enqueue(std::string line) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(line) + "\n");
  }
  EnsureWorker();
  wake_.notify_all();
}

void Analytics::EnsureWorker() {
  std::lock_guard lock(mutex_);
  // While Stop() waits for the old worker no new one starts; lines wait in the queue.
  if (worker_.joinable() || stopping_) return;
  stop_ = false;
  worker_ = std::thread([this] { Run(); });
}

void Analytics::Stop() {
  std::thread worker;
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
    stopping_ = true;
    worker.swap(worker_);
  }
  wake_.notify_all();
  if (worker.joinable()) worker.join();
  offsetLoaded_ = false;
  postDue_.reset();
  std::lock_guard lock(mutex_);
  stopping_ = false;
}

void Analytics::Run() {
  NameThisThread("analytics-post");
  LoadOffset();
  if (unpostedLines_ > 0) postDue_ = SteadyClock::now() + FlushInterval();
  while (true) {
    std::deque<std::string> lines;
    bool flush = false;
    {
      std::unique_lock lock(mutex_);
      auto ready = [this] { return stop_ || !queue_.empty() || flushRequested_; };
      if (postDue_) {
        wake_.wait_until(lock, *postDue_, ready);
      } else {
        wake_.wait(lock, ready);
      }
      lines.swap(queue_);
      flush = std::exchange(flushRequested_, false);
    }
    if (!lines.empty()) {
      Append(lines);
      if (!postDue_) postDue_ = SteadyClock::now() + FlushInterval();
    }
    if (stop_) {
      // What was handed over while the last lines were written goes to the file too.
      std::deque<std::string> rest;
      {
        std::lock_guard lock(mutex_);
        rest.swap(queue_);
      }
      if (!rest.empty()) Append(rest);
      return;
    }

    if (unpostedLines_ == 0 || Settings::Global().GetString(setting::kAnalyticsUrl).empty()) {
      postDue_.reset();
      continue;
    }
    const auto batch = static_cast<std::uint64_t>(
        std::max<std::int64_t>(1, Settings::Global().GetInt(setting::kAnalyticsBatchSize)));
    const bool due =
        flush || unpostedLines_ >= batch || (postDue_ && SteadyClock::now() >= *postDue_);
    if (!due) continue;
    if (!PostPending()) {
      postDue_ = SteadyClock::now() + FlushInterval();
    } else if (unpostedLines_ > 0) {
      postDue_ = SteadyClock::now();  // more than one post's worth waits
    } else {
      postDue_.reset();
    }
  }
}

void Analytics::LoadOffset() {
  if (offsetLoaded_) return;
  offsetLoaded_ = true;
  posted_ = 0;
  auto text = files::ReadFile(ConfigFile(kLogFileName));
  size_ = text ? text->size() : 0;
  if (auto offset = files::ReadFile(ConfigFile(kPostedFileName))) {
    std::uint64_t value = 0;
    auto [end, ec] = std::from_chars(offset->data(), offset->data() + offset->size(), value);
    // Only an offset at a line start of the current file is believed.
    if (ec == std::errc() && value <= size_ && (value == 0 || (*text)[value - 1] == '\n'))
      posted_ = value;
  }
  unpostedLines_ = text ? CountLines(std::string_view(*text).substr(posted_)) : 0;
}

void Analytics::SaveOffset() {
  if (Status saved = files::WriteFileAtomic(ConfigFile(kPostedFileName), std::to_string(posted_));
      !saved)
    Log::Write(LogLevel::Warning, kTag, "cannot keep the posted offset: " + saved.message());
}

void Analytics::Append(const std::deque<std::string>& lines) {
  const std::string path = ConfigFile(kLogFileName);
  const int fd = open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    Log::Write(LogLevel::Warning, kTag,
               "cannot open " + path + "; " + std::to_string(lines.size()) + " lines dropped");
    return;
  }
  struct stat st {};
  if (fstat(fd, &st) == 0 && static_cast<std::uint64_t>(st.st_size) != size_) {
    // Someone else changed the file; what it holds now is taken as unposted.
    offsetLoaded_ = false;
    close(fd);
    LoadOffset();
    return Append(lines);
  }
  std::string text;
  // A line torn by a crash or a full disk would swallow the first new one: start afresh.
  char last = '\n';
  if (size_ > 0 && pread(fd, &last, 1, static_cast<off_t>(size_ - 1)) != 1) last = '\n';
  const bool torn = last != '\n';
  if (torn) text = "\n";
  for (const auto& line : lines)
    text += line;
  size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = write(fd, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
  close(fd);
  if (written < text.size()) {
    Log::Write(LogLevel::Warning, kTag, "cannot write " + path + " (disk full?)");
    // A torn last line would spoil the next post; reread what the file holds.
    if (truncate(path.c_str(), static_cast<off_t>(size_)) != 0) offsetLoaded_ = false;
    LoadOffset();
    return;
  }
  size_ += text.size();
  unpostedLines_ += lines.size() + (torn ? 1 : 0);
  if (size_ > kMaxLogBytes) Compact();
}

bool Analytics::PostPending() {
  auto text = files::ReadFile(ConfigFile(kLogFileName));
  if (!text || text->size() < size_) {
    offsetLoaded_ = false;
    LoadOffset();
    return false;
  }
  std::string_view pending = std::string_view(*text).substr(posted_, size_ - posted_);
  // Whole lines, at most kMaxPostBytes unless a single line is longer, and at most
  // narrowTo_ lines while a refused line is being looked for.
  size_t end = 0;
  std::uint64_t count = 0;
  while (end < pending.size() && (narrowTo_ == 0 || count < narrowTo_)) {
    const size_t next = pending.find('\n', end);
    if (next == std::string_view::npos) break;
    if (end > 0 && next + 1 > kMaxPostBytes) break;
    end = next + 1;
    ++count;
  }
  if (end == 0) return true;
  const std::string body(pending.substr(0, end));
  auto answer = BlockingHttp::Post(Settings::Global().GetString(setting::kAnalyticsUrl), body,
                                   "application/x-ndjson", &stop_);
  if (answer && IsRefusal(answer->status)) {
    if (count > 1) {
      // Halve the batch until the refused line stands alone; the good ones go through.
      narrowTo_ = count / 2;
      return true;
    }
    Log::Write(LogLevel::Warning, kTag,
               "the collector refused a line (status " + std::to_string(answer->status) +
                   "); dropped: " + body.substr(0, std::min<size_t>(body.size() - 1, 200)));
    narrowTo_ = 0;
    posted_ += body.size();
    unpostedLines_ -= std::min<std::uint64_t>(unpostedLines_, 1);
    SaveOffset();
    return true;
  }
  if (!answer || answer->status < 200 || answer->status >= 300) {
    Log::Write(LogLevel::Warning, kTag,
               "post failed (" +
                   (answer ? "status " + std::to_string(answer->status) : answer.message()) +
                   "); retrying later");
    return false;
  }
  posted_ += body.size();
  unpostedLines_ -= std::min(unpostedLines_, CountLines(body));
  SaveOffset();
  ++posts_;
  return true;
}

void Analytics::Compact() {
  auto text = files::ReadFile(ConfigFile(kLogFileName));
  if (!text) return;
  std::string_view keep =
      std::string_view(*text).substr(std::min<std::uint64_t>(posted_, text->size()));
  if (keep.size() > kMaxLogBytes / 2) {
    const size_t cut = keep.find('\n', keep.size() - kMaxLogBytes / 2);
    keep = cut == std::string_view::npos ? std::string_view() : keep.substr(cut + 1);
    Log::Write(LogLevel::Warning, kTag, "log over its limit; the oldest unposted lines dropped");
  }
  // The offset goes first: a crash in between re-posts lines rather than losing them.
  posted_ = 0;
  SaveOffset();
  if (Status written = files::WriteFileAtomic(ConfigFile(kLogFileName), keep); !written) {
    Log::Write(LogLevel::Warning, kTag, "cannot shrink the log: " + written.message());
    offsetLoaded_ = false;
    LoadOffset();
    return;
  }
  size_ = keep.size();
  unpostedLines_ = CountLines(keep);
}

}  // namespace lumora::cloud
