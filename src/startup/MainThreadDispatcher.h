// MainThreadDispatcher: hands actions from any thread to the main thread. Enqueue() may be
// called from any thread; the component drains the queue in every update, running the
// actions on the main thread, including those queued by an action while it drains. One
// lock guards the queue and is held only to add or take an action, never while one runs.
#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/runtime/Component.h"

// The error of an operation that cannot be done in the current state.
class InvalidOperationException : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

class MainThreadDispatcher : public lumora::Component {
 public:
  // True when a dispatcher component is registered.
  static bool Exists();
  // The dispatcher; throws InvalidOperationException when none was created.
  static MainThreadDispatcher& Instance();

  // Appends `action` (logged with `description`). Callable from any thread.
  void Enqueue(std::function<void()> action, std::string_view description = "action");

  // Runs queued actions until the queue is empty; returns how many were taken.
  static size_t Drain();

 protected:
  void OnCreated() override;
  void OnUpdate() override;
  void OnDestroyed() override;

 private:
  static std::mutex& QueueLock();
  static std::deque<std::function<void()>>& actionQueue();
  static MainThreadDispatcher*& instance();
};
