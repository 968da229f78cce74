#include "startup/MainThreadDispatcher.h"

#include <atomic>
#include <string>
#include <utility>

#include "platform/core/Log.h"
#include "platform/services/mainthread/MainThreadQueue.h"

namespace {

// Written on the main thread when the component is made or destroyed; read from any.
std::atomic<MainThreadDispatcher*> registered{nullptr};

}  // namespace

bool MainThreadDispatcher::Exists() {
  return registered.load() != nullptr;
}

MainThreadDispatcher* MainThreadDispatcher::Instance() {
  MainThreadDispatcher* current = registered.load();
  if (!current)
    lumora::Log::Error(
        "No MainThreadDispatcher component was found in the scene; add one to use it.");
  return current;
}

void MainThreadDispatcher::Enqueue(std::function<void()> action, std::string_view description) {
  lumora::Log::Info("Enqueue =======>>> " + std::string(description));
  if (!action) return;
  auto& queue = lumora::MainThreadQueue::Shared();
  queue.Post([&queue, action = std::move(action)] {
    // This action has been taken: the queue held it and what is still pending.
    lumora::Log::Info("Dequeue =======>>> " + std::to_string(queue.Pending() + 1));
    action();
  });
}

size_t MainThreadDispatcher::Drain() {
  auto& queue = lumora::MainThreadQueue::Shared();
  size_t taken = 0;
  while (size_t ran = queue.Drain())
    taken += ran;
  return taken;
}

void MainThreadDispatcher::OnCreated() {
  registered.store(this);
}

void MainThreadDispatcher::OnUpdate() {
  Drain();
}

void MainThreadDispatcher::OnDestroyed() {
  MainThreadDispatcher* self = this;
  registered.compare_exchange_strong(self, nullptr);
}
