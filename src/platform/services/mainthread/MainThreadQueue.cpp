/*
 * Holds callbacks in a locked queue until the engine's input phase runs them. AttachTo() registers
 * a drain hook and a quit hook, and keeps their tokens in a state owned by the returned
 * attachment. Whichever comes first, engine quit or the attachment's Detach(), removes both hooks
 * and clears the queue.
 */
#include "platform/services/mainthread/MainThreadQueue.h"

#include <utility>

#include "platform/runtime/MainThread.h"

namespace lumora {

struct MainThreadQueue::Attachment::State {
  MainThreadQueue* queue = nullptr;
  Engine* engine = nullptr;
  EventToken drainToken = 0;
  EventToken quitToken = 0;

  void Detach() {
    // A null engine marks a finished detach, so the attachment's destructor does nothing after the
    // quit hook ran.
    if (!engine) return;
    engine->InputPhase().Remove(drainToken);
    engine->QuitHooks().Remove(quitToken);
    engine = nullptr;
    queue->Clear();
  }
};

MainThreadQueue& MainThreadQueue::Shared() {
  // NOTE: never destroyed, so a worker thread posting during static destruction is safe.
  static auto* queue = new MainThreadQueue();
  return *queue;
}

void MainThreadQueue::Post(std::function<void()> action) {
  if (!action) return;
  std::lock_guard lock(mutex_);
  actions_.push_back(std::move(action));
}

size_t MainThreadQueue::Drain() {
  LUMORA_MAIN_THREAD_ONLY();
  size_t count;
  {
    std::lock_guard lock(mutex_);
    count = actions_.size();
  }
  for (size_t i = 0; i < count; ++i) {
    std::function<void()> action;
    {
      std::lock_guard lock(mutex_);
      // An action may call Clear(): if the first of three does, the next turn returns 1.
      if (actions_.empty()) return i;
      action = std::move(actions_.front());
      actions_.pop_front();
    }
    action();
  }
  return count;
}

size_t MainThreadQueue::Pending() const {
  std::lock_guard lock(mutex_);
  return actions_.size();
}

void MainThreadQueue::Clear() {
  // Outlives the lock, so a captured object whose destructor posts does not lock mutex_ twice.
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(mutex_);
    dropped.swap(actions_);
  }
}

MainThreadQueue::Attachment MainThreadQueue::AttachTo(Engine& engine) {
  Attachment attachment;
  attachment.state_ = std::make_shared<Attachment::State>();
  auto& state = *attachment.state_;
  state.queue = this;
  state.engine = &engine;
  state.drainToken = engine.InputPhase().Add([this] { Drain(); });
  // Weak, so the quit hook does not keep the state alive.
  std::weak_ptr<Attachment::State> weak = attachment.state_;
  state.quitToken = engine.QuitHooks().Add([weak] {
    if (auto s = weak.lock()) s->Detach();
  });
  return attachment;
}

MainThreadQueue::Attachment::Attachment(Attachment&& other) noexcept
    : state_(std::move(other.state_)) {}

MainThreadQueue::Attachment& MainThreadQueue::Attachment::operator=(Attachment&& other) noexcept {
  if (this != &other) {
    // This clears the old state's queue, even when the incoming attachment serves the same one.
    Detach();
    state_ = std::move(other.state_);
  }
  return *this;
}

MainThreadQueue::Attachment::~Attachment() {
  Detach();
}

void MainThreadQueue::Attachment::Detach() {
  if (state_) state_->Detach();
  state_.reset();
}

}  // namespace lumora
