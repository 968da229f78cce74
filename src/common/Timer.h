// Timer: a restartable stopwatch on the engine's unscaled clock (virtual in tests), whose
// IsTimerDone(seconds) gates buffer periods. Main thread only.
#pragma once

#include <optional>

class Timer {
 public:
  // Replaces the stopwatch with a new, running one: the elapsed time starts again at 0.
  void StartTimer();
  // True when never started, or once `bufferPeriod` seconds have passed since the start;
  // a done timer stops and stays done until the next StartTimer().
  bool IsTimerDone(float bufferPeriod);
  // Seconds on the stopwatch (0 before the first start).
  double ElapsedSeconds() const;

 private:
  struct Stopwatch {
    double startedAt = 0;
    double stoppedElapsed = 0;
    bool running = true;
  };
  std::optional<Stopwatch> stopWatch;
};
