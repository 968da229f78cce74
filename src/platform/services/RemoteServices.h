// RemoteServices: attaches the remote-service layers to the app's engine. While it lives
// the main-thread queue is drained in every input phase (so remote configuration, sign-in,
// the dependency check, push messages and ad events arrive), and the crash reporter's
// fatal-signal handler is installed. When the engine quits, the push worker stops, the
// analytics worker writes what it was handed and stops, and the handler is removed.
//
// Thread: main thread. Lifecycle: one per run, constructed after the engine and the app
// directories are set up, destroyed before the engine (or left to the engine's quit).
#pragma once

#include "platform/runtime/Engine.h"
#include "platform/services/mainthread/MainThreadQueue.h"

namespace lumora {

class RemoteServices {
 public:
  explicit RemoteServices(Engine& engine);
  ~RemoteServices();
  RemoteServices(const RemoteServices&) = delete;
  RemoteServices& operator=(const RemoteServices&) = delete;

 private:
  void Stop();

  Engine* engine_;
  EventToken quitToken_ = 0;
  MainThreadQueue::Attachment queue_;
  bool stopped_ = false;
};

}  // namespace lumora
