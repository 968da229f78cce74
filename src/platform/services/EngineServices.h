// Attaches the platform services to the engine's frame loop: the HTTP client is polled in
// the input phase of every frame (so completions and callbacks arrive on the main thread
// before the update hooks run), and system::Quit() asks the engine to stop at the end of
// the current frame with exit code 0. At quit the app's preference store is flushed.
//
// Thread: main thread. Lifecycle: call once after constructing the engine; the hooks live
// in the engine and go with it. The client must outlive the engine (the shared client
// always does). Detach() removes the hooks early (tests with a local client).
#pragma once

#include "platform/runtime/Engine.h"
#include "platform/services/http/HttpClient.h"

namespace lumora {

class EngineServices {
 public:
  explicit EngineServices(Engine& engine, HttpClient& client = HttpClient::Shared());
  ~EngineServices();
  EngineServices(const EngineServices&) = delete;
  EngineServices& operator=(const EngineServices&) = delete;

  void Detach();

 private:
  Engine* engine_;
  EventToken pollToken_ = 0;
  EventToken quitToken_ = 0;
};

}  // namespace lumora
