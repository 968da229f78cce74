#include "startup/MainThreadDispatcher.h"

#include <utility>

#include "platform/core/Log.h"

std::mutex& MainThreadDispatcher::QueueLock() {
  static std::mutex lock;
  return lock;
}

std::deque<std::function<void()>>& MainThreadDispatcher::actionQueue() {
  static std::deque<std::function<void()>> queue;
  return queue;
}

MainThreadDispatcher*& MainThreadDispatcher::instance() {
  static MainThreadDispatcher* current = nullptr;
  return current;
}

bool MainThreadDispatcher::Exists() {
  std::lock_guard<std::mutex> guard(QueueLock());
  return instance() != nullptr;
}

MainThreadDispatcher& MainThreadDispatcher::Instance() {
  std::lock_guard<std::mutex> guard(QueueLock());
  if (!instance()) {
    throw InvalidOperationException(
        "No MainThreadDispatcher component was found in the scene; add one to use it.");
  }
  return *instance();
}

void MainThreadDispatcher::Enqueue(std::function<void()> action, std::string_view description) {
  lumora::Log::Info("Enqueue =======>>> " + std::string(description));
  std::lock_guard<std::mutex> guard(QueueLock());
  actionQueue().push_back(std::move(action));
}

size_t MainThreadDispatcher::Drain() {
  size_t taken = 0;
  for (;;) {
    std::function<void()> action;
    size_t count = 0;
    {
      std::lock_guard<std::mutex> guard(QueueLock());
      count = actionQueue().size();
      if (count == 0) break;
      action = std::move(actionQueue().front());
      actionQueue().pop_front();
    }
    lumora::Log::Info("Dequeue =======>>> " + std::to_string(count));
    ++taken;
    if (action) action();
  }
  return taken;
}

void MainThreadDispatcher::OnCreated() {
  std::lock_guard<std::mutex> guard(QueueLock());
  instance() = this;
}

void MainThreadDispatcher::OnUpdate() {
  Drain();
}

void MainThreadDispatcher::OnDestroyed() {
  std::lock_guard<std::mutex> guard(QueueLock());
  if (instance() == this) instance() = nullptr;
}
