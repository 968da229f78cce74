/*
 * Checks how long the engine may sleep between frames, using a fake screen in place of a real one.
 * The table test sets up one kind of pending work per case and compares IdleWait with the seconds
 * expected, then removes the waiter and expects 0. The other two tests call Run: with a virtual
 * clock the waiter must not be called, and with a real clock the recorded waits must stay within
 * bounds while a timed call still fires. Each case builds its own engine, so pending work does not
 * leak into the next.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "platform/runtime/Engine.h"

namespace lumora {
namespace {

struct Owner : Component {};

// A screen whose state the test sets; waits are recorded and slept for real, briefly.
class FakeScreen : public FrameWaiter {
 public:
  ScreenState Screen() const override { return state; }
  double NextDue() const override { return due; }
  // Really sleeping matters: on a real clock, returning at once would let Run spin without time
  // moving on. The wait is recorded first, so the list shows what the engine asked for, not how
  // long the sleep took.
  void WaitForInput(double seconds) override {
    waits.push_back(seconds);
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  }
  ScreenState state = ScreenState::Quiet;
  // Infinity means the screen expects no input of its own, so it never shortens a wait unless a
  // case sets another value.
  double due = std::numeric_limits<double>::infinity();
  std::vector<double> waits;
};

Task WaitSecondsTask(double seconds) {
  co_await WaitSeconds{seconds};
}
Task WaitRealSecondsTask(double seconds) {
  co_await WaitRealSeconds{seconds};
}
Task NextFrameForever() {
  for (;;)
    co_await NextFrame{};
}
Task UntilNever() {
  co_await WaitUntil([] { return false; });
}

TEST(IdleWait, AQuietScreenSleepsUntilTheNextThingDueAndOnlyThen) {
  struct Case {
    const char* what;
    ScreenState state;
    std::function<void(Engine&, Owner&, FakeScreen&)> setUp;
    double expected;
  };
  const double quiet = Engine::kQuietWait, hidden = Engine::kHiddenWait;
  const std::vector<Case> cases = {
      {"nothing due", ScreenState::Quiet, [](Engine&, Owner&, FakeScreen&) {}, quiet},
      {"the screen is changing", ScreenState::Changing, [](Engine&, Owner&, FakeScreen&) {}, 0},
      {"a timed call", ScreenState::Quiet,
       [](Engine&, Owner& o, FakeScreen&) { o.CallAfter("soon", 0.04, [] {}); }, 0.04},
      {"a timed call, time running at half speed", ScreenState::Quiet,
       [](Engine& e, Owner& o, FakeScreen&) {
         // Timed calls count scaled time: 0.03 s at half speed takes 0.03 / 0.5 = 0.06 real
         // seconds, and the wait is in real seconds.
         e.SetTimeScale(0.5);
         o.CallAfter("soon", 0.03, [] {});
       },
       0.06},
      {"a cancelled timed call", ScreenState::Quiet,
       [](Engine&, Owner& o, FakeScreen&) {
         // Were the cancelled call still counted, the wait would be 0.01 instead of the full quiet
         // wait.
         o.CallAfter("soon", 0.01, [] {});
         o.CancelCall("soon");
       },
       quiet},
      {"a task waiting seconds", ScreenState::Quiet,
       [](Engine&, Owner& o, FakeScreen&) { o.StartTask(WaitSecondsTask(0.05)); }, 0.05},
      {"a task waiting real seconds", ScreenState::Quiet,
       [](Engine&, Owner& o, FakeScreen&) { o.StartTask(WaitRealSecondsTask(0.07)); }, 0.07},
      {"a task waiting for the next frame", ScreenState::Quiet,
       [](Engine&, Owner& o, FakeScreen&) { o.StartTask(NextFrameForever()); }, 0},
      {"a task waiting on a condition", ScreenState::Quiet,
       [](Engine&, Owner& o, FakeScreen&) { o.StartTask(UntilNever()); }, 0},
      {"a tween of a shown node", ScreenState::Quiet,
       [](Engine&, Owner& o, FakeScreen&) { TweenLocalPosition(o.GetNode(), {1, 0, 0}, 1); }, 0},
      {"a tween of a hidden node", ScreenState::Quiet,
       [](Engine&, Owner&, FakeScreen&) {
         Node* hiddenNode = Node::Create("hidden");
         TweenLocalPosition(hiddenNode, {1, 0, 0}, 1);
         // Hidden after the tween has started, so the tween exists but changes nothing on screen
         // and must not keep frames coming.
         hiddenNode->SetActive(false);
       },
       quiet},
      {"a paused tween", ScreenState::Quiet,
       [](Engine&, Owner& o, FakeScreen&) {
         // The same tween left running forces a wait of 0 in an earlier case, so the difference
         // here comes from the pause alone.
         TweenLocalPosition(o.GetNode(), {1, 0, 0}, 1)->Pause();
       },
       quiet},
      {"the screen's own next input", ScreenState::Quiet,
       [](Engine& e, Owner&, FakeScreen& s) { s.due = e.UnscaledTime() + 0.02; }, 0.02},
      {"hidden, nothing due", ScreenState::Hidden, [](Engine&, Owner&, FakeScreen&) {}, hidden},
      {"hidden, a tween running", ScreenState::Hidden,
       [](Engine&, Owner& o, FakeScreen&) { TweenLocalPosition(o.GetNode(), {1, 0, 0}, 1); },
       hidden},
      {"hidden, a timed call", ScreenState::Hidden,
       [](Engine&, Owner& o, FakeScreen&) { o.CallAfter("soon", 0.04, [] {}); }, 0.04},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Engine engine(ClockKind::Real);
    FakeScreen screen;
    screen.state = c.state;
    engine.SetFrameWaiter(&screen);
    auto* owner = Node::Create("owner")->AddComponent<Owner>();
    engine.RunFrame();  // starts the owner: work queued for the next frame is never slept on
    c.setUp(engine, *owner, screen);
    EXPECT_NEAR(engine.IdleWait(), c.expected, 1e-9);
    engine.SetFrameWaiter(nullptr);
    // The case's pending work is still in place, so the 0 comes from the missing waiter.
    EXPECT_EQ(engine.IdleWait(), 0) << "without a waiter the loop never sleeps";
  }
}

TEST(IdleWait, TheVirtualClockNeverSleeps) {
  Engine engine(ClockKind::Virtual);
  FakeScreen screen;
  // With a real clock a hidden screen and nothing due gives kHiddenWait, so a result of 0 here
  // must come from the virtual clock.
  screen.state = ScreenState::Hidden;
  engine.SetFrameWaiter(&screen);
  EXPECT_EQ(engine.IdleWait(), 0);
  engine.Run(1.0);
  EXPECT_TRUE(screen.waits.empty());
}

TEST(IdleWait, RunSleepsThroughTheWaiterAndStillFiresTimedCallsOnTime) {
  Engine engine(ClockKind::Real);
  FakeScreen screen;
  engine.SetFrameWaiter(&screen);
  auto* owner = Node::Create("owner")->AddComponent<Owner>();
  // Stays negative if the call never fires, which fails the time check at the end.
  double firedAt = -1;
  owner->CallAfter("stop", 0.35, [&] {
    firedAt = engine.Time();
    engine.Quit();
  });
  // The 30 s are only an upper limit; the timed call quits the loop long before.
  engine.Run(30.0);
  ASSERT_FALSE(screen.waits.empty());
  for (double w : screen.waits) {
    // Waits handed to the waiter must be longer than one frame period and no longer than the quiet
    // wait, even though the call is due later than that.
    EXPECT_GT(w, 1.0 / engine.FrameRate());
    EXPECT_LE(w, Engine::kQuietWait + 1e-9);
  }
  // Frames go at a tenth of a second at most, so the call is seen once it is due.
  EXPECT_GE(firedAt, 0.35 - 1e-9);
  // At 60 frames a second the bound is 0.35 * 60 = 21 frames, about what a loop without long
  // sleeps would run.
  EXPECT_LT(engine.FrameCount(), 0.35 * engine.FrameRate()) << "fewer frames than a busy loop";
}

}  // namespace
}  // namespace lumora
