/*
 * Joins an engine, an HTTP client and the shared main-thread queue into a frame loop that
 * RunUntil() steps. The engine's input phase keeps a raw pointer to the client, so Restart() and
 * the destructor detach the queue, then destroy the engine, then the client.
 */
#include "support/ServiceHarness.h"

#include <thread>

#include "platform/services/files/FileSystem.h"
#include "platform/services/settings/Settings.h"

namespace lumora::test {

ServiceHarness::ServiceHarness()
    : dataDir_(dir_.File("data")),
      configDir_(dir_.File("config")),
      client_(std::make_unique<HttpClient>()),
      engine_(std::make_unique<Engine>(ClockKind::Virtual)) {
  static_cast<void>(files::SetAppDirectories({dataDir_, configDir_}));
  server_.Start();
  MainThreadQueue::Shared().Clear();
  Attach();
}

void ServiceHarness::Attach() {
  HttpClient* client = client_.get();
  engine_->InputPhase().Add([client] { client->Poll(); });
  queue_ = MainThreadQueue::Shared().AttachTo(*engine_);
}

void ServiceHarness::Restart() {
  queue_.Detach();
  engine_.reset();
  client_.reset();
  // Work queued during the previous start must not run on the new engine.
  MainThreadQueue::Shared().Clear();
  client_ = std::make_unique<HttpClient>();
  engine_ = std::make_unique<Engine>(ClockKind::Virtual);
  Attach();
}

ServiceHarness::~ServiceHarness() {
  queue_.Detach();
  engine_.reset();
  client_.reset();
  server_.Stop();
  Settings::Global().ResetToDefaults();
}

bool ServiceHarness::RunUntil(const std::function<bool()>& done, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  // The condition is tested before the deadline, so one that already holds returns true without
  // running a frame.
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    engine_->RunFrame();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace lumora::test
