// ServiceTask: the outcome of an asynchronous cloud-service call (a topic subscription, a
// registration-token request). It ends exactly once: completed (with a text result for
// calls that yield one), cancelled, or faulted with a flat list of errors. An error of the
// messaging service carries a named code; other errors have none.
//
// Thread: any. The service ends the task on its worker thread; continuations added with
// ContinueWith run right there, on that thread (or at once, on the caller's thread, when
// the task has ended already), so they must only touch thread-safe state. IsDone() is safe
// from any thread, which also makes the task awaitable by a main-loop task
// (`co_await task` with a shared_ptr), resuming on the main thread.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumora::cloud {

enum class MessagingErrorCode {
  InvalidArgument,     // a topic name that the service does not accept
  NetworkError,        // the service could not be reached
  ServiceUnavailable,  // 5xx or 429
  TopicNotFound,       // 404
  Rejected,            // any other 4xx
  InvalidResponse,     // an answer that is not what the protocol says
  Internal,            // the device could not keep what the service needs
};
std::string_view MessagingErrorCodeName(MessagingErrorCode code);

struct ServiceError {
  std::optional<MessagingErrorCode> code;
  std::string message;
};

enum class ServiceTaskState { Running, Completed, Cancelled, Faulted };

class ServiceTask {
 public:
  ServiceTaskState State() const { return state_.load(); }
  bool IsDone() const { return State() != ServiceTaskState::Running; }
  bool IsCompleted() const { return State() == ServiceTaskState::Completed; }
  bool IsCancelled() const { return State() == ServiceTaskState::Cancelled; }
  bool IsFaulted() const { return State() == ServiceTaskState::Faulted; }

  // Valid once done.
  std::vector<ServiceError> Errors() const;
  std::string Result() const;

  void ContinueWith(std::function<void(const ServiceTask&)> continuation);

  // For the service: the first of these wins, later ones are ignored.
  void Complete(std::string result = {});
  void Cancel();
  void Fault(std::vector<ServiceError> errors);

 private:
  void End(ServiceTaskState state, std::string result, std::vector<ServiceError> errors);

  mutable std::mutex mutex_;
  std::atomic<ServiceTaskState> state_{ServiceTaskState::Running};
  std::string result_;
  std::vector<ServiceError> errors_;
  std::vector<std::function<void(const ServiceTask&)>> continuations_;
};

}  // namespace lumora::cloud
