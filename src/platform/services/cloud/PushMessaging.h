// PushMessaging: topic messages from the push endpoint, a registration token, and the
// handlers that receive them.
//
// Protocol: a worker thread polls GET <PUSH_URL>/topics/<topic>/messages?after=<id> every
// PUSH_POLL_INTERVAL seconds for each subscribed topic, never more often than every
// kMinPollSeconds (0 or a negative interval would poll as fast as the server answers). The answer
// is a JSON array of messages, each an object with an integer "id" and optionally "notification"
// ({"title", "body"}), "from", "link" and "data" (an object of strings). Messages are handed to the
// main thread in id order and the last id handed over is kept per topic in
// <config dir>/push-state.json, so a message is delivered at most once across runs. A
// topic's first subscription on a device starts after the newest message: like any push
// service, an install receives what is sent after it subscribed, not the history.
//
// The data key "promo" carries a link that the app opens. However many messages a poll
// brings, only the newest one keeps its "promo" entry, and only when no link was kept in the
// last PUSH_LINK_INTERVAL seconds; the other entries are removed before delivery and
// counted in one log line, so a burst of messages cannot open a burst of windows.
//
// The registration token is a random id made once and kept in <config dir>/push-token
// (readable by the user only). The install registers (makes or loads the token) before its
// first subscription or token request; TokenReceived() is raised then.
//
// Thread: call from the main thread. MessageReceived() and TokenReceived() are raised on
// the main thread (through the main-thread queue). The tasks returned by SubscribeAsync()
// and GetTokenAsync() end on the worker thread, where their continuations run. A
// subscription makes PUSH_SUBSCRIBE_ATTEMPTS attempts before it faults with one error per
// attempt; Stop() cancels what is still running and ends the worker.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/runtime/Event.h"
#include "platform/services/cloud/PushMessage.h"
#include "platform/services/cloud/ServiceTask.h"

namespace lumora::cloud {

class PushMessaging {
 public:
  static constexpr std::string_view kStateFileName = "push-state.json";
  static constexpr std::string_view kTokenFileName = "push-token";
  static constexpr std::string_view kLinkDataKey = "promo";

  static constexpr double kMinPollSeconds = 3;

  static PushMessaging& Shared();
  PushMessaging() = default;
  // Polls at most every `minPollSeconds` instead (tests that need polls close together).
  explicit PushMessaging(double minPollSeconds) : minPollSeconds_(minPollSeconds) {}
  ~PushMessaging();
  PushMessaging(const PushMessaging&) = delete;
  PushMessaging& operator=(const PushMessaging&) = delete;

  Event<const PushMessage&>& MessageReceived() { return messageReceived_; }
  Event<const std::string&>& TokenReceived() { return tokenReceived_; }

  // Topic names are 1 to 900 of letters, digits and "-_.~%"; others fault at once.
  std::shared_ptr<ServiceTask> SubscribeAsync(const std::string& topic);
  // Completes with the token as its result.
  std::shared_ptr<ServiceTask> GetTokenAsync();

  // Cancels running tasks, stops polling and joins the worker. A later call starts afresh.
  void Stop();

  static bool IsValidTopic(std::string_view topic);

 private:
  struct Job {
    enum class Kind { Subscribe, Token } kind;
    std::string topic;
    std::shared_ptr<ServiceTask> task;
  };

  void EnsureWorker();
  void Run();
  bool Sleep(double seconds);  // false when stopping
  // PUSH_POLL_INTERVAL, raised to the floor.
  double PollSeconds() const;
  void RunJob(Job& job);
  // Makes or loads the token; empty with `error` set when it cannot be kept.
  std::string Register(std::string& error);
  // One poll of `topic`; delivers new messages. Returns the error, if any.
  std::optional<ServiceError> Poll(const std::string& topic, bool firstSubscription);
  void LoadState();
  void SaveState();
  // Leaves at most one link data entry in one poll's messages (see the header's top).
  void KeepOneLink(std::vector<PushMessage>& messages);

  Event<const PushMessage&> messageReceived_;
  Event<const std::string&> tokenReceived_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

  std::mutex mutex_;  // guards jobs_ and stop_ hand-over with the worker
  std::condition_variable wake_;
  std::deque<Job> jobs_;
  std::atomic<bool> stop_{false};
  std::thread worker_;

  // Worker-thread state.
  std::string token_;
  std::vector<std::string> topics_;
  std::map<std::string, std::int64_t> cursors_;
  bool stateLoaded_ = false;
  std::map<std::string, bool> pollFailing_;
  std::optional<std::chrono::steady_clock::time_point> lastLink_;
  double minPollSeconds_ = kMinPollSeconds;
};

}  // namespace lumora::cloud
