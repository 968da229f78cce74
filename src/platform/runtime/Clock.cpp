/*
 * Turns steady-clock readings into frame lengths: each clock remembers when its previous call
 * ended, and a sleep lasts until one frame period after that.
 */
#include "platform/runtime/Clock.h"

#include <algorithm>
#include <thread>

#include "platform/core/IoActivity.h"

namespace lumora {

using SteadyClock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

RealClock::RealClock() : last_(SteadyClock::now()) {}

double RealClock::NextFrameDelta() {
  const Seconds frame(1.0 / frameRate_);
  auto now = SteadyClock::now();
  if (now - last_ < frame) {
    std::this_thread::sleep_until(last_ + std::chrono::duration_cast<SteadyClock::duration>(frame));
    now = SteadyClock::now();
  }
  double delta = Seconds(now - last_).count();
  last_ = now;
  // last_ already holds the real time, so what the clamp cuts off is dropped, not carried over: a
  // 2 s stall counts as 1/3 s.
  return std::clamp(delta, 0.0, kMaxFrame);
}

VirtualClock::VirtualClock() : lastFrameEnd_(SteadyClock::now()) {}

double VirtualClock::NextFrameDelta() {
  const double step = 1.0 / frameRate_;
  if (IoActivity::Busy()) {
    auto due = lastFrameEnd_ + std::chrono::duration_cast<SteadyClock::duration>(Seconds(step));
    if (SteadyClock::now() < due) std::this_thread::sleep_until(due);
  }
  lastFrameEnd_ = SteadyClock::now();
  return step;
}

}  // namespace lumora
