// MainThreadQueue: the hand-off through which the remote-service layers deliver results
// on the main thread. Any thread may Post(); the engine's input phase drains the queue
// once per frame, so an action always runs on the main thread, in a frame that starts
// after it was posted, and never inside the call that posted it.
//
// Thread: Post() and Pending() from any thread; Drain(), Clear() and AttachTo() on the main
// thread. One lock guards the queue and is held only to add or take actions, never while
// one runs. Actions posted while the queue drains wait for the next drain. It is the one
// hand-off of the process: the app's own front (the start-up dispatcher) posts here too,
// and drains again in its update until the queue is empty.
//
// Lifecycle: Shared() lives for the process. AttachTo(engine) installs the drain for as
// long as the returned attachment lives, or until the engine shuts down; detaching drops
// whatever is still queued (it was meant for that engine's run).
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

#include "platform/runtime/Engine.h"

namespace lumora {

class MainThreadQueue {
 public:
  static MainThreadQueue& Shared();

  MainThreadQueue() = default;
  MainThreadQueue(const MainThreadQueue&) = delete;
  MainThreadQueue& operator=(const MainThreadQueue&) = delete;

  void Post(std::function<void()> action);
  // Runs the actions that were queued when the call began; returns how many ran.
  size_t Drain();
  size_t Pending() const;
  void Clear();

  class Attachment {
   public:
    Attachment() = default;
    Attachment(Attachment&& other) noexcept;
    Attachment& operator=(Attachment&& other) noexcept;
    Attachment(const Attachment&) = delete;
    Attachment& operator=(const Attachment&) = delete;
    ~Attachment();
    void Detach();

   private:
    friend class MainThreadQueue;
    struct State;
    std::shared_ptr<State> state_;
  };
  // Drains this queue in every input phase of `engine`.
  [[nodiscard]] Attachment AttachTo(Engine& engine);

 private:
  mutable std::mutex mutex_;
  std::deque<std::function<void()>> actions_;
};

}  // namespace lumora
