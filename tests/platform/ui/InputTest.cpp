/*
 * Feeds single events to the input layer and reads back buttons, axes and touches, then checks how
 * SDL events are turned into such events. Feed takes effect at once, so the state can be read
 * within the same frame. BeginFrame separates the frames: it clears the down and up edges and
 * drops touches that have ended, while held keys, buttons and fingers carry over.
 */
#include <gtest/gtest.h>

#include "platform/ui/Input.h"
#include "platform/ui/SdlInput.h"

namespace lumora::ui {
namespace {

using T = InputEvent::Type;

TEST(Input, ButtonEdgesLastOneFrameAndSurviveAPressAndReleaseInOneFrame) {
  Input in;
  in.BeginFrame();
  in.Feed(InputEvent::Pointer(T::PointerDown, {10, 20}));
  EXPECT_TRUE(in.GetButtonDown("Fire1"));
  EXPECT_TRUE(in.GetButton("Fire1"));
  EXPECT_FALSE(in.GetButtonUp("Fire1"));
  EXPECT_EQ(in.PointerPosition(), (Vec2{10, 20}));

  in.BeginFrame();
  EXPECT_FALSE(in.GetButtonDown("Fire1"));
  EXPECT_TRUE(in.GetButton("Fire1"));
  in.Feed(InputEvent::Pointer(T::PointerUp, {12, 20}));
  EXPECT_TRUE(in.GetButtonUp("Fire1"));
  EXPECT_FALSE(in.GetButton("Fire1"));

  // Both edges are reported even though the button is no longer held, and the event list keeps
  // their order, so a quick tap within one frame is not lost.
  in.BeginFrame();
  in.Feed(InputEvent::Pointer(T::PointerDown, {1, 1}));
  in.Feed(InputEvent::Pointer(T::PointerUp, {1, 1}));
  EXPECT_TRUE(in.GetButtonDown("Fire1"));
  EXPECT_TRUE(in.GetButtonUp("Fire1"));
  ASSERT_EQ(in.PointerEvents().size(), 2u);
  EXPECT_EQ(in.PointerEvents()[0].kind, PointerEvent::Kind::Down);
  EXPECT_EQ(in.PointerEvents()[1].kind, PointerEvent::Kind::Up);
  // A name that is not known reads as not pressed.
  EXPECT_FALSE(in.GetButton("Unknown"));
}

TEST(Input, KeysDriveAxesCancelAndBack) {
  Input in;
  in.BeginFrame();
  in.Feed(InputEvent::KeyEvent(T::KeyDown, Key::Right));
  in.Feed(InputEvent::KeyEvent(T::KeyDown, Key::Down));
  EXPECT_EQ(in.GetAxis("Horizontal"), 1.f);
  EXPECT_EQ(in.GetAxis("Vertical"), -1.f);
  // Right counts +1 and left -1, so holding both gives 0.
  in.Feed(InputEvent::KeyEvent(T::KeyDown, Key::Left));
  EXPECT_EQ(in.GetAxis("Horizontal"), 0.f) << "both arrows cancel out";
  in.Feed(InputEvent::KeyEvent(T::KeyDown, Key::Backspace));
  EXPECT_TRUE(in.GetButtonDown("Cancel"));
  in.Feed(InputEvent::KeyEvent(T::KeyDown, Key::Escape));
  EXPECT_TRUE(in.GetKeyDown(Key::Escape));
  in.BeginFrame();
  EXPECT_FALSE(in.GetKeyDown(Key::Escape));
  EXPECT_TRUE(in.GetKey(Key::Escape));
  in.Feed(InputEvent::KeyEvent(T::KeyUp, Key::Escape));
  EXPECT_TRUE(in.GetKeyUp(Key::Escape));
}

// Touches are found by finger id, here 7 and 8, and not by their place in the list. The first
// finger also acts as the pointer, so its moves set PointerPosition.
TEST(Input, TouchPhasesAndTheFirstFingerAsFire1) {
  Input in;
  in.BeginFrame();
  in.Feed(InputEvent::TouchEvent(T::TouchDown, 7, {100, 100}));
  // A thumb settling on the screen's edge: seen as a touch, but the press stays finger 7's.
  in.Feed(InputEvent::TouchEvent(T::TouchDown, 8, {5, 300}));
  ASSERT_EQ(in.TouchCount(), 2);
  EXPECT_EQ(in.Touches()[0].phase, TouchPhase::Began);
  EXPECT_TRUE(in.GetButtonDown("Fire1"));

  in.BeginFrame();
  EXPECT_EQ(in.Touches()[0].phase, TouchPhase::Stationary);
  in.Feed(InputEvent::TouchEvent(T::TouchMove, 7, {110, 95}));
  EXPECT_EQ(in.Touches()[0].phase, TouchPhase::Moved);
  // The change since the last position: 110 - 100 = 10 and 95 - 100 = -5.
  EXPECT_EQ(in.Touches()[0].deltaPosition, (Vec2{10, -5}));
  EXPECT_EQ(in.PointerPosition(), (Vec2{110, 95}));
  in.Feed(InputEvent::TouchEvent(T::TouchUp, 8, {5, 300}));
  // A lifted finger stays in the list until the next frame begins, so that its end can be seen.
  EXPECT_EQ(in.Touches()[1].phase, TouchPhase::Ended);
  EXPECT_FALSE(in.GetButtonUp("Fire1")) << "the second finger does not drive Fire1";

  in.BeginFrame();
  EXPECT_EQ(in.TouchCount(), 1) << "ended touches leave at the next frame";
  in.Feed(InputEvent::TouchEvent(T::TouchUp, 7, {110, 95}));
  EXPECT_TRUE(in.GetButtonUp("Fire1"));
}

TEST(Input, MultiTouchOffIgnoresFurtherFingers) {
  Input in;
  in.SetMultiTouchEnabled(false);
  in.BeginFrame();
  in.Feed(InputEvent::TouchEvent(T::TouchDown, 1, {10, 10}));
  in.Feed(InputEvent::TouchEvent(T::TouchDown, 2, {20, 20}));
  // The second finger was refused when it went down, so its later moves must not bring it in
  // either.
  in.Feed(InputEvent::TouchEvent(T::TouchMove, 2, {25, 25}));
  ASSERT_EQ(in.TouchCount(), 1);
  EXPECT_EQ(in.Touches()[0].fingerId, 1);
}

// SDL counts y from the top, the UI from the bottom. On a screen 600 high, y = 100 becomes 500.
TEST(SdlInput, TranslatesMouseKeysAndFingersWithYFlipped) {
  Vec2 screen{800, 600};
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = 10;
  e.button.y = 100;
  auto down = TranslateSdlEvent(e, screen);
  ASSERT_TRUE(down);
  EXPECT_EQ(down->type, T::PointerDown);
  EXPECT_EQ(down->position, (Vec2{10, 500}));

  // Only the source of the event changes. SDL marks mouse events that it makes from touches with
  // this id, and taking them as well would count a touch twice.
  e.button.which = SDL_TOUCH_MOUSEID;
  EXPECT_FALSE(TranslateSdlEvent(e, screen)) << "emulated mouse events are dropped";

  SDL_Event k{};
  k.type = SDL_KEYDOWN;
  // Android's back button arrives as this key and is treated as Escape.
  k.key.keysym.sym = SDLK_AC_BACK;
  auto back = TranslateSdlEvent(k, screen);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->key, Key::Escape);
  k.key.repeat = 1;
  EXPECT_FALSE(TranslateSdlEvent(k, screen)) << "key repeat is not a new press";

  SDL_Event f{};
  f.type = SDL_FINGERDOWN;
  f.tfinger.fingerId = 3;
  f.tfinger.x = 0.5f;
  f.tfinger.y = 0.25f;
  auto touch = TranslateSdlEvent(f, screen);
  ASSERT_TRUE(touch);
  EXPECT_EQ(touch->type, T::TouchDown);
  // Finger positions are fractions of the screen: 0.5 * 800 = 400 and (1 - 0.25) * 600 = 450.
  EXPECT_EQ(touch->position, (Vec2{400, 450}));
}

}  // namespace
}  // namespace lumora::ui
