// Input: the input layer. Devices and scripts feed InputEvents; once per frame the layer
// answers the questions the app asks: named buttons ("Fire1", "Cancel") held, down or up in
// this frame, the axes "Horizontal" and "Vertical" (-1, 0 or 1 from the arrow keys), keys
// (the escape key is the device back key), the pointer, and touches with phases.
//
// "Fire1" is the left mouse button or the first touch. With multi-touch switched off only
// the first finger is seen. Positions are screen pixels, origin bottom-left, y up.
//
// Touches as a tablet gives them: the pointer follows one finger. A second finger landing
// while it is down makes a gesture of several fingers: the press is called off (a Cancel
// pointer event: no click, the drag ends) and no finger drives the pointer until all have
// lifted, so two fingers never make two taps or a tap and a drag. A finger that rests at
// the screen's edge (a thumb holding the tablet: it began within the edge margin and has not
// moved past the slop) is the exception: the new finger takes the pointer from it; and a
// finger that lands at the edge while another presses is left out of it.
//
// Thread: main only. Lifecycle: BeginFrame() at the start of each frame's input phase, then
// every event of the frame through Feed(), real and scripted alike.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/render/Geometry.h"

namespace lumora::ui {

using render::Vec2;

enum class Key { Escape, Backspace, Left, Right, Up, Down, Return, Space, F11, Count };
enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int64_t fingerId = 0;
  Vec2 position;
  Vec2 deltaPosition;
  TouchPhase phase = TouchPhase::Began;
  Vec2 startPosition;
};

struct InputEvent {
  enum class Type {
    PointerDown,
    PointerMove,
    PointerUp,
    KeyDown,
    KeyUp,
    TouchDown,
    TouchMove,
    TouchUp,
    TouchCancel,
    // A mouse wheel or trackpad scroll at the pointer: `scroll` in wheel steps (x right,
    // y away from the user), fractions for a trackpad.
    Scroll,
    Quit,
    // The system took the app from view (a phone's or tablet's home button, another app,
    // the screen switched off) and gave it back.
    AppBackground,
    AppForeground
  };
  Type type = Type::PointerMove;
  Vec2 position;
  Key key = Key::Escape;
  int64_t fingerId = 0;
  Vec2 scroll;

  static InputEvent Wheel(Vec2 steps) { return {Type::Scroll, {}, Key::Escape, 0, steps}; }
  static InputEvent Pointer(Type type, Vec2 position) { return {type, position, {}, 0, {}}; }
  static InputEvent KeyEvent(Type type, Key key) { return {type, {}, key, 0, {}}; }
  static InputEvent TouchEvent(Type type, int64_t finger, Vec2 position) {
    return {type, position, {}, finger, {}};
  }
};

// One pointer transition of this frame, in arrival order; the event system replays them so
// that a press and a release inside one frame still make a click.
struct PointerEvent {
  enum class Kind { Down, Move, Up, Cancel };
  Kind kind;
  Vec2 position;
  bool touch = false;  // from a finger rather than a mouse or a script's pointer
};

class Input {
 public:
  void BeginFrame();
  void Feed(const InputEvent& event);

  bool GetButton(std::string_view name) const;
  bool GetButtonDown(std::string_view name) const;
  bool GetButtonUp(std::string_view name) const;
  float GetAxis(std::string_view name) const;
  bool GetKey(Key key) const { return keys_[Index(key)].held; }
  bool GetKeyDown(Key key) const { return keys_[Index(key)].down; }
  bool GetKeyUp(Key key) const { return keys_[Index(key)].up; }

  Vec2 PointerPosition() const { return pointer_; }
  bool PointerHeld() const { return fire1_.held; }
  // The wheel and trackpad scrolling of this frame, in wheel steps.
  Vec2 ScrollDelta() const { return scroll_; }
  const std::vector<PointerEvent>& PointerEvents() const { return pointerEvents_; }

  int TouchCount() const { return static_cast<int>(touches_.size()); }
  const std::vector<Touch>& Touches() const { return touches_; }
  void SetMultiTouchEnabled(bool enabled) { multiTouch_ = enabled; }
  bool MultiTouchEnabled() const { return multiTouch_; }

  bool QuitRequested() const { return quit_; }
  // Between the system's background event and its foreground one: nobody can see the app.
  bool InBackground() const { return background_; }
  // The screen, and in pixels the edge margin where a finger may rest and how far a
  // resting finger may move; the UI system sets them from the screen's dots per inch.
  void SetTouchGeometry(Vec2 screen, float edgeMargin, float slop);
  // A press was called off in this frame (see above): no click and no swipe come of it.
  bool PointerCanceled() const { return canceled_; }

 private:
  struct Edge {
    bool held = false;
    bool down = false;
    bool up = false;
    void Press() {
      if (!held) down = true;
      held = true;
    }
    void Release() {
      if (held) up = true;
      held = false;
    }
  };
  static size_t Index(Key key) { return static_cast<size_t>(key); }
  void PointerTo(PointerEvent::Kind kind, Vec2 position, bool touch = false);
  Touch* FindTouch(int64_t finger);
  void TouchDown(const InputEvent& e);
  bool AtEdge(Vec2 p) const;
  bool IsResting(const Touch& t) const;
  bool AnyTouchActive() const;

  std::array<Edge, static_cast<size_t>(Key::Count)> keys_{};
  Edge fire1_;
  Vec2 pointer_;
  Vec2 scroll_;
  std::vector<PointerEvent> pointerEvents_;
  std::vector<Touch> touches_;
  int64_t primaryFinger_ = -1;   // the finger that drives "Fire1", -1 when none
  bool severalFingers_ = false;  // a gesture of several fingers, until all have lifted
  bool canceled_ = false;
  Vec2 screen_{1920, 1080};
  float edgeMargin_ = 24;
  float slop_ = 16;
  bool multiTouch_ = true;
  bool quit_ = false;
  bool background_ = false;
};

}  // namespace lumora::ui
