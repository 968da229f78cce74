/*
 * Holds the outcome of one service call. Complete, Cancel and Fault all go through End, which
 * fixes the state, text and errors once and then runs the stored continuations. mutex_ orders
 * ContinueWith against End: a continuation is either stored in time for End to run it, or finds
 * the task ended and runs at once on the caller's thread.
 */
#include "platform/services/cloud/ServiceTask.h"

#include <utility>

namespace lumora::cloud {

std::string_view MessagingErrorCodeName(MessagingErrorCode code) {
  switch (code) {
    case MessagingErrorCode::InvalidArgument:
      return "InvalidArgument";
    case MessagingErrorCode::NetworkError:
      return "NetworkError";
    case MessagingErrorCode::ServiceUnavailable:
      return "ServiceUnavailable";
    case MessagingErrorCode::TopicNotFound:
      return "TopicNotFound";
    case MessagingErrorCode::Rejected:
      return "Rejected";
    case MessagingErrorCode::InvalidResponse:
      return "InvalidResponse";
    case MessagingErrorCode::Internal:
      return "Internal";
  }
  return "Unknown";
}

std::vector<ServiceError> ServiceTask::Errors() const {
  std::lock_guard lock(mutex_);
  return errors_;
}

std::string ServiceTask::Result() const {
  std::lock_guard lock(mutex_);
  return result_;
}

void ServiceTask::ContinueWith(std::function<void(const ServiceTask&)> continuation) {
  if (!continuation) return;
  {
    std::lock_guard lock(mutex_);
    if (!IsDone()) {
      continuations_.push_back(std::move(continuation));
      return;
    }
  }
  continuation(*this);
}

void ServiceTask::Complete(std::string result) {
  End(ServiceTaskState::Completed, std::move(result), {});
}

void ServiceTask::Cancel() {
  End(ServiceTaskState::Cancelled, {}, {});
}

void ServiceTask::Fault(std::vector<ServiceError> errors) {
  End(ServiceTaskState::Faulted, {}, std::move(errors));
}

void ServiceTask::End(ServiceTaskState state, std::string result,
                      std::vector<ServiceError> errors) {
  std::vector<std::function<void(const ServiceTask&)>> continuations;
  {
    std::lock_guard lock(mutex_);
    if (IsDone()) return;
    result_ = std::move(result);
    errors_ = std::move(errors);
    continuations.swap(continuations_);
    // Stored last, so a thread that sees IsDone() without the lock finds the result and errors
    // already in place.
    state_.store(state);
  }
  // Run after the lock is released, since a continuation that calls Result() or Errors() would
  // otherwise lock mutex_ twice on one thread.
  for (auto& continuation : continuations)
    continuation(*this);
}

}  // namespace lumora::cloud
