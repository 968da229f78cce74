// MainThreadDispatcher: the start-up's front for the one main-thread hand-off,
// lumora::MainThreadQueue. Enqueue() may be called from any thread and posts to the shared
// queue; the component drains that queue in every update until it is empty, so an action
// queued by an action while it drains still runs in the same frame (the engine's input
// phase drains the same queue too, where the app attaches it). The queue's one lock is
// held only to add or take an action, never while one runs.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

#include "platform/runtime/Component.h"

class MainThreadDispatcher : public lumora::Component {
 public:
  // True when a dispatcher component is registered.
  static bool Exists();
  // The registered dispatcher, or null (logged as an error) when none was created.
  static MainThreadDispatcher* Instance();

  // Appends `action` (logged with `description`). Callable from any thread.
  void Enqueue(std::function<void()> action, std::string_view description = "action");

  // Runs queued actions until the queue is empty; returns how many were taken.
  static size_t Drain();

 protected:
  void OnCreated() override;
  void OnUpdate() override;
  void OnDestroyed() override;
};
