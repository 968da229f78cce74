// Clocks: where the frame loop gets the length of each frame.
//
// Thread: main thread only. The engine asks its clock once per frame for the unscaled
// seconds the frame advances. RealClock measures the monotonic clock (a frame is at most
// 1/3 s, so a stall does not jump every timer at once) and paces frames to the frame rate.
// VirtualClock returns exactly 1/rate and runs frames back to back, except while
// IoActivity::Busy(): then a frame takes at least the real time it advances, so the app
// never outruns an HTTP transfer or a playback.
#pragma once

#include <chrono>

namespace lumora {

enum class ClockKind { Real, Virtual };

class Clock {
 public:
  virtual ~Clock() = default;
  virtual ClockKind Kind() const = 0;
  // Blocks as the clock requires and returns the unscaled length of the next frame.
  virtual double NextFrameDelta() = 0;
  void SetFrameRate(double framesPerSecond) {
    if (framesPerSecond > 0) frameRate_ = framesPerSecond;
  }
  double FrameRate() const { return frameRate_; }

 protected:
  double frameRate_ = 60;
};

class RealClock final : public Clock {
 public:
  RealClock();
  ClockKind Kind() const override { return ClockKind::Real; }
  double NextFrameDelta() override;

  static constexpr double kMaxFrame = 1.0 / 3.0;

 private:
  std::chrono::steady_clock::time_point last_;
};

class VirtualClock final : public Clock {
 public:
  VirtualClock();
  ClockKind Kind() const override { return ClockKind::Virtual; }
  double NextFrameDelta() override;

 private:
  std::chrono::steady_clock::time_point lastFrameEnd_;
};

}  // namespace lumora
