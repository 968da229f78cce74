/*
 * Measures elapsed time from engine clock readings, running until IsTimerDone finds the period
 * over and freezes the value; without a current engine the clock reads 0.
 */
#include "common/Timer.h"

#include <string>

#include "platform/core/Log.h"
#include "platform/runtime/Engine.h"

namespace {
double Now() {
  lumora::Engine* engine = lumora::Engine::Current();
  return engine ? engine->UnscaledTime() : 0;
}
}  // namespace

void Timer::StartTimer() {
  stopWatch = Stopwatch{Now(), 0, true};
}

double Timer::ElapsedSeconds() const {
  if (!stopWatch) return 0;
  return stopWatch->running ? Now() - stopWatch->startedAt : stopWatch->stoppedElapsed;
}

bool Timer::IsTimerDone(float bufferPeriod) {
  if (!stopWatch) return true;
  const double elapsed = ElapsedSeconds();
  lumora::Log::Info("Timer elapsed " + std::to_string(elapsed) + " s, " +
                    std::to_string(elapsed / 60.0) + " min, buffer period " +
                    std::to_string(bufferPeriod) + " s");
  // The small tolerance lets floating-point error pass: 4.9999999999 s counts as done for a period
  // of 5.
  if (elapsed + 1e-9 < static_cast<double>(bufferPeriod)) return false;
  if (stopWatch->running) {
    // Elapsed is stored before running turns false, because ElapsedSeconds then reads
    // stoppedElapsed.
    stopWatch->stoppedElapsed = elapsed;
    stopWatch->running = false;
  }
  return true;
}
