// Operation: the outcome of an asynchronous service call that ends in success or failure
// with a message (platform services initialisation, sign-in).
//
// Thread: main thread only. The service that made it completes it from the main-thread
// queue, so IsDone() turns true in a later frame than the call. It satisfies the
// main-loop task awaitable contract (`co_await operation` with a shared_ptr).
// Ownership: shared; the service keeps it until it completes.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace lumora {

class Operation {
 public:
  bool IsDone() const { return done_; }
  bool Succeeded() const { return done_ && succeeded_; }
  bool Failed() const { return done_ && !succeeded_; }
  // The failure's text; empty after a success.
  const std::string& Message() const { return message_; }

  // Called once when the operation ends; at once when it has ended already.
  void OnDone(std::function<void(const Operation&)> callback) {
    if (!callback) return;
    if (done_) {
      callback(*this);
      return;
    }
    callbacks_.push_back(std::move(callback));
  }

  // For the service that owns it.
  void Complete(bool succeeded, std::string message = {}) {
    if (done_) return;
    done_ = true;
    succeeded_ = succeeded;
    message_ = std::move(message);
    auto callbacks = std::move(callbacks_);
    for (auto& callback : callbacks)
      callback(*this);
  }

 private:
  bool done_ = false;
  bool succeeded_ = false;
  std::string message_;
  std::vector<std::function<void(const Operation&)>> callbacks_;
};

}  // namespace lumora
