// ServiceHarness: what a test of an asynchronous service layer needs. A virtual-clock
// engine whose input phase polls a test-owned HTTP client and drains the main-thread
// queue, a loopback server, and app directories in a fresh temporary folder (the
// settings are reset to their defaults when the harness goes away).
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "platform/runtime/Engine.h"
#include "platform/services/http/HttpClient.h"
#include "platform/services/mainthread/MainThreadQueue.h"
#include "support/LoopbackServer.h"
#include "support/TempDir.h"

namespace lumora::test {

class ServiceHarness {
 public:
  ServiceHarness();
  ~ServiceHarness();

  Engine& GetEngine() { return *engine_; }
  HttpClient& Client() { return *client_; }
  LoopbackServer& Server() { return server_; }
  const std::string& ConfigDir() const { return configDir_; }
  const std::string& DataDir() const { return dataDir_; }

  // A new start of the app over the same directories and server: a new engine (so every
  // per-run state starts again) and a new HTTP client.
  void Restart();

  // Runs frames until `done` holds or `seconds` of real time pass; true when it held.
  // Frames sleep a millisecond when nothing else slows them, so worker threads get on.
  bool RunUntil(const std::function<bool()>& done, double seconds = 10);

 private:
  void Attach();

  TempDir dir_;
  std::string dataDir_, configDir_;
  LoopbackServer server_;
  std::unique_ptr<HttpClient> client_;
  std::unique_ptr<Engine> engine_;
  MainThreadQueue::Attachment queue_;
};

}  // namespace lumora::test
