/*
 * Turns the frame's input events into state that can be polled and an ordered list of pointer
 * transitions. BeginFrame() clears what lasts one frame, then Feed() sends each event to a key,
 * the touch list or the pointer. Mouse and finger input meet in PointerTo(), which alone changes
 * fire1_ and appends to pointerEvents_. primaryFinger_ and severalFingers_ carry over between
 * frames and decide which finger, if any, may reach it.
 */
#include "platform/ui/Input.h"

#include <algorithm>

namespace lumora::ui {

// Held states and the pointer position survive; only edges, scroll and the event list are reset.
// Lifted touches are erased here rather than on release, so their final phase stays readable for
// the rest of that frame.
void Input::BeginFrame() {
  for (Edge& key : keys_)
    key.down = key.up = false;
  fire1_.down = fire1_.up = false;
  canceled_ = false;
  scroll_ = {};
  pointerEvents_.clear();
  std::erase_if(touches_, [](const Touch& t) {
    return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
  });
  for (Touch& t : touches_) {
    t.phase = TouchPhase::Stationary;
    t.deltaPosition = {};
  }
}

// The position is stored even when the transition is dropped. An Up or Cancel without a held press
// leaves no event, so each one recorded closes an earlier Down.
void Input::PointerTo(PointerEvent::Kind kind, Vec2 position, bool touch) {
  pointer_ = position;
  if (kind == PointerEvent::Kind::Down) {
    if (fire1_.held) return;  // a second source pressing the same button adds nothing
    fire1_.Press();
  } else if (kind == PointerEvent::Kind::Up || kind == PointerEvent::Kind::Cancel) {
    if (!fire1_.held) return;
    fire1_.Release();
    if (kind == PointerEvent::Kind::Cancel) canceled_ = true;
  }
  pointerEvents_.push_back({kind, position, touch});
}

void Input::SetTouchGeometry(Vec2 screen, float edgeMargin, float slop) {
  screen_ = screen;
  edgeMargin_ = edgeMargin;
  slop_ = slop;
}

bool Input::AtEdge(Vec2 p) const {
  return p.x < edgeMargin_ || p.y < edgeMargin_ || p.x > screen_.x - edgeMargin_ ||
         p.y > screen_.y - edgeMargin_;
}

// Compares start and current position, not the path between: a finger that strayed past the slop
// and came back counts as resting again.
bool Input::IsResting(const Touch& t) const {
  return AtEdge(t.startPosition) && (t.position - t.startPosition).Length() <= slop_;
}

bool Input::AnyTouchActive() const {
  return std::any_of(touches_.begin(), touches_.end(), [](const Touch& t) {
    return t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled;
  });
}

void Input::TouchDown(const InputEvent& e) {
  if (AnyTouchActive() && !multiTouch_) return;
  if (FindTouch(e.fingerId)) return;
  // Appending may reallocate touches_, so the pointer to the primary touch is looked up only
  // afterwards.
  touches_.push_back({e.fingerId, e.position, {}, TouchPhase::Began, e.position});
  if (severalFingers_) return;
  const Touch* primary = primaryFinger_ < 0 ? nullptr : FindTouch(primaryFinger_);
  // A thumb settling on the edge while another finger presses leaves that press alone.
  if (primary && AtEdge(e.position)) return;
  if (primary && !IsResting(*primary)) {
    PointerTo(PointerEvent::Kind::Cancel, primary->position, true);
    primaryFinger_ = -1;
    severalFingers_ = true;
    return;
  }
  // Nothing pressed, or only a thumb resting at the edge: this finger takes the pointer.
  if (primary) PointerTo(PointerEvent::Kind::Cancel, primary->position, true);
  primaryFinger_ = e.fingerId;
  // The resting finger's Cancel must come first: while fire1_ is held, PointerTo() would drop this
  // Down.
  PointerTo(PointerEvent::Kind::Down, e.position, true);
}

Touch* Input::FindTouch(int64_t finger) {
  auto it = std::find_if(touches_.begin(), touches_.end(), [&](const Touch& t) {
    return t.fingerId == finger && t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled;
  });
  return it == touches_.end() ? nullptr : &*it;
}

void Input::Feed(const InputEvent& e) {
  using T = InputEvent::Type;
  switch (e.type) {
    case T::PointerDown:
      PointerTo(PointerEvent::Kind::Down, e.position);
      break;
    case T::PointerMove:
      PointerTo(PointerEvent::Kind::Move, e.position);
      break;
    case T::PointerUp:
      PointerTo(PointerEvent::Kind::Up, e.position);
      break;
    case T::KeyDown:
      keys_[Index(e.key)].Press();
      break;
    case T::KeyUp:
      keys_[Index(e.key)].Release();
      break;
    case T::TouchDown:
      TouchDown(e);
      break;
    case T::TouchMove: {
      Touch* t = FindTouch(e.fingerId);
      if (!t) break;
      // Adds up over the frame: moves from x 10 to 14 to 20 give a delta of 10.
      t->deltaPosition += e.position - t->position;
      t->position = e.position;
      // A touch that lands and moves in one frame stays Began, so its start is not missed.
      if (t->phase != TouchPhase::Began) t->phase = TouchPhase::Moved;
      if (e.fingerId == primaryFinger_) PointerTo(PointerEvent::Kind::Move, e.position, true);
      break;
    }
    case T::TouchUp:
    case T::TouchCancel: {
      Touch* t = FindTouch(e.fingerId);
      if (!t) break;
      t->deltaPosition += e.position - t->position;
      t->position = e.position;
      t->phase = e.type == T::TouchUp ? TouchPhase::Ended : TouchPhase::Canceled;
      if (e.fingerId == primaryFinger_) {
        primaryFinger_ = -1;
        PointerTo(e.type == T::TouchUp ? PointerEvent::Kind::Up : PointerEvent::Kind::Cancel,
                  e.position, true);
      }
      // Ended touches are still in the list, so phases are checked, not its size.
      if (!AnyTouchActive()) severalFingers_ = false;
      break;
    }
    case T::Scroll:
      scroll_ = scroll_ + e.scroll;
      break;
    case T::Quit:
      quit_ = true;
      break;
    case T::AppBackground:
    case T::AppForeground:
      background_ = e.type == T::AppBackground;
      break;
  }
}

bool Input::GetButton(std::string_view name) const {
  if (name == "Fire1") return fire1_.held;
  if (name == "Cancel") return keys_[Index(Key::Backspace)].held;
  return false;
}

bool Input::GetButtonDown(std::string_view name) const {
  if (name == "Fire1") return fire1_.down;
  if (name == "Cancel") return keys_[Index(Key::Backspace)].down;
  return false;
}

bool Input::GetButtonUp(std::string_view name) const {
  if (name == "Fire1") return fire1_.up;
  if (name == "Cancel") return keys_[Index(Key::Backspace)].up;
  return false;
}

float Input::GetAxis(std::string_view name) const {
  // Opposite keys held together cancel out: 1 - 1 = 0.
  auto axis = [&](Key negative, Key positive) {
    return (GetKey(positive) ? 1.f : 0.f) - (GetKey(negative) ? 1.f : 0.f);
  };
  if (name == "Horizontal") return axis(Key::Left, Key::Right);
  if (name == "Vertical") return axis(Key::Down, Key::Up);
  return 0;
}

}  // namespace lumora::ui
