/*
 * Drives Timer by advancing the engine's clock by hand, and checks the counting rules of Iterator.
 */
#include "common/Timer.h"

#include <gtest/gtest.h>

#include "common/Iterator.h"
#include "platform/runtime/Engine.h"

namespace {

TEST(Timer, NeverStartedIsDoneThenRunsOnTheEngineClockAndStaysDone) {
  lumora::Engine engine;
  Timer timer;
  EXPECT_TRUE(timer.IsTimerDone(60));
  timer.StartTimer();
  EXPECT_FALSE(timer.IsTimerDone(60));
  engine.Advance(59.5);
  EXPECT_FALSE(timer.IsTimerDone(60));
  // 59.5 + 0.5 reaches exactly 60, so the limit itself counts as done.
  engine.Advance(0.5);
  EXPECT_TRUE(timer.IsTimerDone(60));
  engine.Advance(100);
  EXPECT_TRUE(timer.IsTimerDone(60));
  EXPECT_NEAR(timer.ElapsedSeconds(), 60, 1e-6) << "a done timer stops";
  EXPECT_FALSE(timer.IsTimerDone(200)) << "a stopped stopwatch keeps its elapsed time";

  timer.StartTimer();
  EXPECT_FALSE(timer.IsTimerDone(60));
  engine.SetTimeScale(0);
  engine.Advance(60);
  EXPECT_TRUE(timer.IsTimerDone(60)) << "the time scale does not slow it";
}

TEST(Iterator, NextGetIndexAndSkip) {
  Iterator it;
  EXPECT_EQ(it.Next(), 0);
  EXPECT_EQ(it.Next(), 1);
  // After two Next() calls the index is 2; Skip(2) passes over 2 and 3, returns 4 and leaves 5.
  EXPECT_EQ(it.Skip(2), 4);
  EXPECT_EQ(it.GetIndex(), 5);
}

}  // namespace
