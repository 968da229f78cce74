/*
 * Feeds pointer and key input to the manager on a headless bench at 100 frames a second and checks
 * the events it raises. The fixture subscribes to the static swipe and click events and records
 * what arrives; the tests queue input, run frames and compare the records. Subscribers belong to
 * the class and not to one manager, so what a test adds has to be gone before the next one starts.
 */
#include <gtest/gtest.h>

#include "platform/core/Log.h"
#include "support/UiFixture.h"
#include "ui/HardwareInputManager.h"

namespace {

using lumora::Vec2;
using lumora::ui::InputEvent;
using lumora::ui::Key;
using T = InputEvent::Type;

// Frames of 0.01 s, so gaps in seconds are whole frame counts.
class HardwareInput : public ::testing::Test {
 protected:
  void SetUp() override {
    lumora::Log::SetEnabled(true);
    bench_.engine().SetFrameRate(100);
    manager_ = HardwareInputManager::Instance();
    HardwareInputManager::OnSwipe.Add([this](SwipeDirection d) {
      // NONE is kept out of swipes_ but still counted in swipeEvents_, so tests can compare real
      // swipes and the number of raises separately.
      if (d != SwipeDirection::NONE) swipes_.push_back(d);
      ++swipeEvents_;
    });
    HardwareInputManager::OnClick.Add([this](Vec2) { events_.push_back("click"); });
    HardwareInputManager::OnDoubleClick.Add([this](Vec2) { events_.push_back("double"); });
    bench_.Frame();
  }
  // Only these two events need clearing by hand: destroying the manager empties the other three. A
  // lambda left here would refer to locals of a finished test.
  void TearDown() override {
    HardwareInputManager::OnBack.Clear();
    HardwareInputManager::OnCancel.Clear();
  }
  // Each call takes one frame, so a press and its release never share one. The parameter type is
  // spelled in full because this method's name hides the alias inside the class.
  void Key(T type, lumora::ui::Key key) {
    bench_.ui().Queue(InputEvent::KeyEvent(type, key));
    bench_.Frame();
  }

  lumora::test::UiBench bench_;
  HardwareInputManager* manager_ = nullptr;
  std::vector<SwipeDirection> swipes_;
  std::vector<std::string> events_;
  int swipeEvents_ = 0;
};

TEST_F(HardwareInput, ReleasesCloserThanTheDoubleClickTimeMakeADoubleClick) {
  struct Case {
    int gapFrames;
    std::vector<std::string> expected;
  };
  for (const Case& c : std::vector<Case>{{29, {"click", "double"}}, {31, {"click", "click"}}}) {
    events_.clear();
    bench_.Frame(40);  // well past any earlier release
    bench_.Tap({100, 100});
    // Release to release is (gap - 2) + 2 frames: for 29, 27 idle frames and the 2 of the second
    // Tap, 0.29 s. The limit thus lies between 0.29 s and 0.31 s, and a second release within it
    // raises "double" in place of "click".
    bench_.Frame(c.gapFrames - 2);  // Tap spends two frames, the release in the second
    bench_.Tap({100, 100});
    EXPECT_EQ(events_, c.expected) << "gap " << c.gapFrames << " frames of 0.01 s";
  }
}

TEST_F(HardwareInput, PointerSwipesFollowTheUnitVectorTheSwipeWidthAndThePhysicalSize) {
  // The headless screen has 96 dots per inch: 3.78 pixels a millimetre.
  struct Case {
    // In pixels, with y growing upwards: 200 is UP and -40 is DOWN.
    Vec2 move;
    double seconds;
    SwipeDirection expected;
  };
  const Case cases[] = {
      {{0, 0}, 0.1, SwipeDirection::NONE},
      {{1, 0}, 0.1, SwipeDirection::NONE},  // a tap that wobbled
      {{-300, 20}, 0.1, SwipeDirection::LEFT},
      {{10, 200}, 0.1, SwipeDirection::UP},
      {{0, -5}, 0.1, SwipeDirection::NONE},      // 1.3 mm
      {{0, -40}, 0.1, SwipeDirection::DOWN},     // 10.6 mm
      {{100, 40}, 0.1, SwipeDirection::NONE},    // 21.8 degrees off the axis
      {{0, 200}, 10, SwipeDirection::NONE},      // 53 mm in 10 s: a slow drag
      {{0, 200}, 1, SwipeDirection::UP},         // 53 mm a second
  };
  for (const Case& c : cases) {
    swipes_.clear();
    // The positions and times are written straight into the manager, so DetectSwipe is judged
    // without any frame or queued input.
    manager_->m_MouseDownPosition = {500, 500};
    manager_->m_MouseUpPosition = Vec2{500, 500} + c.move;
    manager_->m_MouseDownTime = 1;
    manager_->m_MouseUpTime = 1 + c.seconds;
    EXPECT_EQ(manager_->DetectSwipe(), c.expected) << c.move.x << "," << c.move.y;
  }
  // Through the input layer: a quick press and release 60 pixels to the right, then one
  // pixel.
  swipes_.clear();
  bench_.Press({300, 300});
  bench_.Release({360, 300});
  EXPECT_EQ(swipes_, std::vector<SwipeDirection>{SwipeDirection::RIGHT});
  EXPECT_EQ(manager_->m_MouseUpPosition, (Vec2{360, 300}));
  swipes_.clear();
  bench_.Press({300, 300});
  bench_.Release({301, 300});
  EXPECT_TRUE(swipes_.empty());
  int before = swipeEvents_;
  bench_.Frame(3);
  EXPECT_EQ(swipeEvents_, before + 3) << "OnSwipe is raised every frame, NONE included";
}

TEST_F(HardwareInput, AHeldArrowSwipesOnceWhenItLeavesRest) {
  Key(T::KeyDown, Key::Right);
  bench_.Frame(10);
  // The release returns the input to rest; without it the Up press would not count as leaving
  // rest.
  Key(T::KeyUp, Key::Right);
  Key(T::KeyDown, Key::Up);
  Key(T::KeyUp, Key::Up);
  EXPECT_EQ(swipes_, (std::vector<SwipeDirection>{SwipeDirection::RIGHT, SwipeDirection::UP}));
}

TEST_F(HardwareInput, BackKeyLogsAndCallsSubscribersCancelRaisesOnCancel) {
  lumora::ScopedLogCapture log;
  Key(T::KeyDown, Key::Escape);
  EXPECT_TRUE(log->Contains(lumora::LogLevel::Error, "ESCAPE BUTTON PRESSED"));
  EXPECT_FALSE(log->Contains("calling times")) << "no subscribers";

  int backs = 0, cancels = 0;
  HardwareInputManager::OnBack.Add([&] { ++backs; });
  HardwareInputManager::OnCancel.Add([&] { ++cancels; });
  // Escape is still down from the first press, so it is let go before the second one.
  Key(T::KeyUp, Key::Escape);
  Key(T::KeyDown, Key::Escape);
  EXPECT_EQ(backs, 1);
  EXPECT_TRUE(log->Contains(lumora::LogLevel::Error, "calling times"));
  Key(T::KeyDown, Key::Backspace);
  EXPECT_EQ(cancels, 1);
  EXPECT_EQ(backs, 1);
}

TEST_F(HardwareInput, DestroyingTheManagerDropsPointerSubscribersButKeepsBackAndCancel) {
  // SetUp has already subscribed to the other three events; these two need a subscriber of their
  // own for Empty() to tell kept from dropped.
  HardwareInputManager::OnBack.Add([] {});
  HardwareInputManager::OnCancel.Add([] {});
  manager_->GetNode()->Destroy();
  bench_.Frame();
  EXPECT_TRUE(HardwareInputManager::OnSwipe.Empty());
  EXPECT_TRUE(HardwareInputManager::OnClick.Empty());
  EXPECT_TRUE(HardwareInputManager::OnDoubleClick.Empty());
  EXPECT_FALSE(HardwareInputManager::OnBack.Empty());
  EXPECT_FALSE(HardwareInputManager::OnCancel.Empty());
}

}  // namespace
