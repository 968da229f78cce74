#include "platform/services/cloud/PushMessaging.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <utility>

#include "platform/core/Log.h"
#include "platform/core/NumberRange.h"
#include "platform/core/ThreadName.h"
#include "platform/services/cloud/BlockingHttp.h"
#include "platform/services/crypto/Crypto.h"
#include "platform/services/files/FileSystem.h"
#include "platform/services/http/UrlEncoding.h"
#include "platform/services/json/JsonRecord.h"
#include "platform/services/mainthread/MainThreadQueue.h"
#include "platform/services/settings/Settings.h"

namespace lumora::cloud {
namespace {

constexpr std::string_view kTag = "Push";

std::string ConfigFile(std::string_view name) {
  return files::Join(files::ConfigDir(), name);
}

bool IsToken(std::string_view text) {
  return text.size() == 32 && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

// Poll calls this for every status but 200, so a code below 400 also ends up as Rejected.
ServiceError StatusError(long status, const std::string& topic) {
  const std::string text = "topic " + topic + ": the service answered " + std::to_string(status);
  if (status == 404) return {MessagingErrorCode::TopicNotFound, text};
  if (status >= 500 || status == 429) return {MessagingErrorCode::ServiceUnavailable, text};
  return {MessagingErrorCode::Rejected, text};
}

}  // namespace

PushMessaging& PushMessaging::Shared() {
  // The object is deliberately left undeleted, so no destructor joins the worker during static
  // destruction at exit.
  static auto* messaging = new PushMessaging();
  return *messaging;
}

PushMessaging::~PushMessaging() {
  Stop();
  *alive_ = false;
}

bool PushMessaging::IsValidTopic(std::string_view topic) {
  return !topic.empty() && topic.size() <= 900 &&
         std::all_of(topic.begin(), topic.end(), [](unsigned char c) {
           // isalnum is undefined for negative values, hence the unsigned char parameter for bytes
           // above 127.
           return std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~' || c == '%';
         });
}

std::shared_ptr<ServiceTask> PushMessaging::SubscribeAsync(const std::string& topic) {
  auto task = std::make_shared<ServiceTask>();
  if (!IsValidTopic(topic)) {
    task->Fault({{MessagingErrorCode::InvalidArgument, "invalid topic name '" + topic + "'"}});
    return task;
  }
  EnsureWorker();
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back({Job::Kind::Subscribe, topic, task});
  }
  wake_.notify_all();
  return task;
}

std::shared_ptr<ServiceTask> PushMessaging::GetTokenAsync() {
  auto task = std::make_shared<ServiceTask>();
  EnsureWorker();
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back({Job::Kind::Token, {}, task});
  }
  wake_.notify_all();
  return task;
}

// A joinable worker_ means that the worker was started and not yet joined. worker_ itself has no
// lock, so this and Stop must be called from the same thread.
void PushMessaging::EnsureWorker() {
  if (worker_.joinable()) return;
  stop_ = false;
  worker_ = std::thread([this] { Run(); });
}

// Ends the worker first, then clears its state, which is only free of races after the join. The
// cursors and the token stay in memory, but clearing stateLoaded_ makes the next worker read the
// cursors from the file again. Calling this from a continuation on the worker would make that
// thread join itself.
void PushMessaging::Stop() {
  {
    // Setting the flag under the mutex keeps it from slipping in between the worker's predicate
    // check and its wait, where the wake-up would be lost.
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
  std::deque<Job> left;
  {
    std::lock_guard lock(mutex_);
    // The jobs are moved out so that Cancel, which runs continuations, is called without holding
    // mutex_.
    left.swap(jobs_);
  }
  for (auto& job : left)
    job.task->Cancel();
  topics_.clear();
  pollFailing_.clear();
  stateLoaded_ = false;
  stop_ = false;
}

// Waits on the condition variable rather than sleeping, so Stop can cut the pause short. A newly
// queued job also wakes it, but the predicate sends it back to waiting.
bool PushMessaging::Sleep(double seconds) {
  std::unique_lock lock(mutex_);
  wake_.wait_for(lock, SecondsToDuration(seconds), [this] { return stop_.load(); });
  return !stop_;
}

double PushMessaging::PollSeconds() const {
  // NOTE: written so that a NaN interval gives the floor too.
  const double asked = Settings::Global().GetFloat(setting::kPushPollInterval);
  return asked > minPollSeconds_ ? asked : minPollSeconds_;
}

void PushMessaging::Run() {
  NameThisThread("push-poll");
  using Clock = std::chrono::steady_clock;
  LoadState();
  auto interval = [this] { return SecondsToDuration(PollSeconds()); };
  auto nextPoll = Clock::now() + interval();
  while (true) {
    std::optional<Job> job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait_until(lock, nextPoll, [this] { return stop_ || !jobs_.empty(); });
      if (stop_) return;
      if (!jobs_.empty()) {
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
    }
    if (job) {
      RunJob(*job);
      continue;
    }
    if (Clock::now() < nextPoll) continue;
    for (const std::string& topic : std::vector<std::string>(topics_)) {
      if (stop_) return;
      auto error = Poll(topic, false);
      // One line when a topic starts failing and one when it recovers, not one a poll.
      bool& failing = pollFailing_[topic];
      if (error && !failing) Log::Write(LogLevel::Warning, kTag, error->message);
      if (!error && failing)
        Log::Write(LogLevel::Info, kTag, "topic " + topic + " reachable again");
      failing = error.has_value();
    }
    nextPoll = Clock::now() + interval();
  }
}

void PushMessaging::RunJob(Job& job) {
  std::string error;
  const std::string token = Register(error);
  if (token.empty()) {
    job.task->Fault({{MessagingErrorCode::Internal, error}});
    return;
  }
  if (job.kind == Job::Kind::Token) {
    job.task->Complete(token);
    return;
  }
  if (std::find(topics_.begin(), topics_.end(), job.topic) != topics_.end()) {
    job.task->Complete();
    return;
  }
  const auto attempts =
      std::max<std::int64_t>(1, Settings::Global().GetInt(setting::kPushSubscribeAttempts));
  const double backoff = std::min(1.0, PollSeconds());
  std::vector<ServiceError> errors;
  for (std::int64_t attempt = 0; attempt < attempts; ++attempt) {
    if (stop_) break;
    auto failure = Poll(job.topic, cursors_.count(job.topic) == 0);
    if (stop_) break;
    if (!failure) {
      topics_.push_back(job.topic);
      job.task->Complete();
      return;
    }
    errors.push_back(std::move(*failure));
    if (attempt + 1 < attempts && !Sleep(backoff)) break;
  }
  if (stop_) {
    job.task->Cancel();
  } else {
    job.task->Fault(std::move(errors));
  }
}

std::string PushMessaging::Register(std::string& error) {
  // Returning early here also means that TokenReceived is posted once per object, when the token
  // is first loaded or made.
  if (!token_.empty()) return token_;
  const std::string path = ConfigFile(kTokenFileName);
  if (auto text = files::ReadFile(path); text && IsToken(*text)) {
    token_ = *text;
  } else {
    std::string token = crypto::NewGuid();
    // Dropping the four hyphens from the 36-character GUID leaves the 32 lower-case hex digits
    // that IsToken accepts on the next load.
    std::erase(token, '-');
    if (Status kept = files::WriteFileAtomic(path, token); !kept) {
      error = "cannot keep the registration token: " + kept.message();
      return {};
    }
    chmod(path.c_str(), S_IRUSR | S_IWUSR);
    token_ = token;
  }
  // The posted job may run after this object is gone; the weak pointer then fails to lock and the
  // job leaves the members alone.
  std::weak_ptr<bool> alive = alive_;
  MainThreadQueue::Shared().Post([this, alive, token = token_] {
    if (auto a = alive.lock(); a && *a) tokenReceived_.Invoke(token);
  });
  return token_;
}

std::optional<ServiceError> PushMessaging::Poll(const std::string& topic, bool firstSubscription) {
  const auto cursor = cursors_.find(topic);
  const std::int64_t after = cursor == cursors_.end() ? 0 : cursor->second;
  const std::string base = Settings::Global().GetString(setting::kPushUrl);
  // No address is push switched off: nothing is asked of any server.
  if (base.empty())
    return ServiceError{MessagingErrorCode::NetworkError, "topic " + topic + ": no PUSH_URL set"};
  const std::string url = base + "/topics/" +
                          http::PercentEncode(topic) + "/messages?after=" + std::to_string(after);
  auto answer = BlockingHttp::Get(url, &stop_);
  if (!answer)
    return ServiceError{MessagingErrorCode::NetworkError,
                        "topic " + topic + ": " + answer.message()};
  if (answer->status != 200) return StatusError(answer->status, topic);
  auto parsed = ParsePushMessages(answer->body, topic, after);
  if (!parsed)
    return ServiceError{MessagingErrorCode::InvalidResponse,
                        "topic " + topic + ": " + parsed.message()};
  std::vector<PushMessage> messages = std::move(*parsed);
  std::int64_t newest = after;
  for (const auto& m : messages)
    newest = std::max(newest, m.id);

  if (firstSubscription) {
    cursors_[topic] = newest;
    SaveState();
    return std::nullopt;
  }
  if (messages.empty()) return std::nullopt;
  cursors_[topic] = newest;
  SaveState();
  KeepOneLink(messages);
  std::weak_ptr<bool> alive = alive_;
  MainThreadQueue::Shared().Post([this, alive, messages = std::move(messages)] {
    for (const auto& message : messages) {
      auto a = alive.lock();
      if (!a || !*a) return;
      messageReceived_.Invoke(message);
    }
  });
  return std::nullopt;
}

// Needs the messages in ascending id order. With links in ids 4, 6 and 9, only 9 keeps its entry
// and two are dropped; within the link interval all three are dropped. The messages themselves are
// still delivered.
void PushMessaging::KeepOneLink(std::vector<PushMessage>& messages) {
  PushMessage* newest = nullptr;
  size_t links = 0;
  for (auto& message : messages) {
    if (message.data.count(std::string(kLinkDataKey)) == 0) continue;
    newest = &message;  // messages are in id order
    ++links;
  }
  if (!newest) return;
  const auto now = std::chrono::steady_clock::now();
  const bool tooSoon =
      lastLink_ &&
      now - *lastLink_ < SecondsToDuration(Settings::Global().GetFloat(setting::kPushLinkInterval));
  for (auto& message : messages) {
    if (&message != newest || tooSoon) message.data.erase(std::string(kLinkDataKey));
  }
  // Dropped links do not move the time, so a steady stream of them cannot extend the interval.
  if (!tooSoon) lastLink_ = now;
  // links is at least 1 here, because newest was found, so the unsigned subtraction cannot wrap.
  if (const size_t dropped = links - (tooSoon ? 0 : 1); dropped > 0) {
    Log::Write(LogLevel::Warning, kTag,
               std::to_string(dropped) +
                   " promotion links left unopened: at most the newest of a poll, and one a "
                   "minute");
  }
}

void PushMessaging::LoadState() {
  if (stateLoaded_) return;
  // Set before reading, so a missing or damaged file is not tried again by this worker. The
  // cursors then stay empty and each topic starts as a first subscription.
  stateLoaded_ = true;
  cursors_.clear();
  auto text = files::ReadFile(ConfigFile(kStateFileName));
  if (!text) return;
  auto doc = json::Parse(*text);
  if (!doc || !doc->is_object() || !doc->contains("topics") || !(*doc)["topics"].is_object()) {
    Log::Write(LogLevel::Warning, kTag, "ignoring a damaged " + std::string(kStateFileName));
    return;
  }
  for (const auto& [topic, id] : (*doc)["topics"].items()) {
    if (id.is_number_integer() && IsValidTopic(topic)) cursors_[topic] = id.get<std::int64_t>();
  }
}

// Writes all cursors, including those of topics loaded from the file but not subscribed in this
// run, so their positions survive the rewrite.
void PushMessaging::SaveState() {
  json::Json topics = json::Json::object();
  for (const auto& [topic, id] : cursors_)
    topics[topic] = id;
  const json::Json doc = {{"topics", topics}};
  if (Status saved = files::WriteFileAtomic(ConfigFile(kStateFileName), doc.dump()); !saved)
    Log::Write(LogLevel::Warning, kTag, "cannot keep the message position: " + saved.message());
}

}  // namespace lumora::cloud
