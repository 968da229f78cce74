#include "app/App.h"

#include <chrono>
#include <csignal>
#include <thread>

namespace lumora {
namespace {

volatile std::sig_atomic_t gStopRequested = 0;

void OnStopSignal(int) {
  gStopRequested = 1;
}

}  // namespace

int RunApp(const Options& options) {
  std::signal(SIGINT, OnStopSignal);
  std::signal(SIGTERM, OnStopSignal);

  using Clock = std::chrono::steady_clock;
  constexpr auto kFrame = std::chrono::microseconds(16667);
  const auto start = Clock::now();
  double appTime = 0;
  while (!gStopRequested) {
    if (options.runForSeconds && appTime >= *options.runForSeconds) break;
    if (options.virtualClock) {
      appTime += 1.0 / 60.0;
      continue;
    }
    std::this_thread::sleep_for(kFrame);
    appTime = std::chrono::duration<double>(Clock::now() - start).count();
  }
  return 0;
}

}  // namespace lumora
