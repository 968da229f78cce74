/*
 * Checks how many frames the engine's default clock makes out of an advanced time span, how the
 * time scale affects the clocks, and how real time is waited for. By default time is virtual and
 * costs no waiting, but a running I/O transfer holds the frames to real time. RealClock always
 * paces its frames.
 */
#include "platform/runtime/Clock.h"

#include <gtest/gtest.h>

#include <chrono>

#include "platform/core/IoActivity.h"
#include "platform/runtime/Engine.h"

namespace lumora {
namespace {

// Only lower bounds on real time are checked: sleeping at least as long is guaranteed.
TEST(VirtualClock, WhileIoIsBusyFramesTakeAtLeastTheTimeTheyAdvance) {
  Engine engine;
  engine.SetFrameRate(20);
  auto start = std::chrono::steady_clock::now();
  {
    // Marks I/O as busy until the closing brace, so Advance has to run inside this block.
    IoActivity::Scope transfer;
    engine.Advance(0.25);
  }
  double real = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // At 20 frames a second, 0.25 s are five frames of 0.05 s. Without a wait before the first, four
  // remain, or 0.2 s.
  EXPECT_GE(real, 0.25 - 1.0 / 20 - 1e-3) << "the first frame may start at once";
  EXPECT_EQ(engine.FrameCount(), 5u);
  EXPECT_NEAR(engine.UnscaledTime(), 0.25, 1e-9);
}

TEST(VirtualClock, TimeScaleAndFrameRateShapeTheClocks) {
  Engine engine;
  engine.SetTimeScale(2);
  engine.Advance(1);
  // Without a set rate there are 60 frames a second; the scale stretches the time per frame, not
  // their number.
  EXPECT_EQ(engine.FrameCount(), 60u);
  EXPECT_NEAR(engine.Time(), 2.0, 1e-9);
  EXPECT_NEAR(engine.UnscaledTime(), 1.0, 1e-9);
  EXPECT_NEAR(engine.FixedTime(), 2.0, 0.02 + 1e-9);
  engine.SetFrameRate(10);
  engine.Advance(1);
  EXPECT_EQ(engine.FrameCount(), 70u);
  // A frame of 1 / 10 s times the scale of 2.
  EXPECT_NEAR(engine.DeltaTime(), 0.2, 1e-9);
}

TEST(RealClock, FramesArePacedAndCappedAtAThirdOfASecond) {
  RealClock clock;
  clock.SetFrameRate(50);
  auto start = std::chrono::steady_clock::now();
  double first = clock.NextFrameDelta();
  double second = clock.NextFrameDelta();
  double real = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Two frames at 50 a second take 0.02 s each.
  EXPECT_GE(first + second, 0.04 - 1e-3);
  EXPECT_GE(real, 0.04 - 1e-3);
  EXPECT_LE(second, RealClock::kMaxFrame);
}

}  // namespace
}  // namespace lumora
