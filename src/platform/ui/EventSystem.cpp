/*
 * Replays pointer events as a small state machine held in data_ and pressed_. Down, Move and Up
 * events go through Move first, so the position, hit node and hover are current before Down or Up
 * reads them. Down picks the press and drag targets, Move turns a held press into a drag, and Up
 * releases, clicks and ends the drag.
 */
#include "platform/ui/EventSystem.h"

#include <algorithm>

namespace lumora::ui {

void EventSystem::Process(const std::vector<PointerEvent>& events, double now) {
  for (const PointerEvent& e : events) {
    switch (e.kind) {
      case PointerEvent::Kind::Down:
        Move(e.position);
        Down(e.position, now);
        break;
      case PointerEvent::Kind::Move:
        Move(e.position);
        break;
      case PointerEvent::Kind::Up:
        Move(e.position);
        // A finger held past the long press has pressed, not tapped.
        if (e.touch && now - pressTime_ >= longPressSeconds) data_.eligibleForClick = false;
        Up(e.position);
        break;
      case PointerEvent::Kind::Cancel:
        // Cleared before Up so that the release delivers no click. Move is not called, so the last
        // position and hit stand.
        data_.eligibleForClick = false;
        Up(e.position);
        break;
    }
  }
}

void EventSystem::UpdateHover(Node* hit) {
  Node* old = data_.pointerEnter.Get();
  if (old == hit) return;
  // Exit the nodes that are no longer under the pointer, enter the new ones, sharing the
  // common ancestors as in a hover over nested panels.
  auto chain = [](Node* n) {
    std::vector<Node*> out;
    for (; n; n = n->Parent())
      out.push_back(n);
    return out;
  };
  std::vector<Node*> oldChain = chain(old), newChain = chain(hit);
  // Runs from the innermost node outwards and stops at the first shared ancestor, as everything
  // above it is shared too. Going from A/B to A/C exits B and enters C, and A hears nothing.
  for (Node* n : oldChain) {
    if (std::find(newChain.begin(), newChain.end(), n) != newChain.end()) break;
    Deliver<PointerExitHandler>(n, [&](PointerExitHandler& h) { h.OnPointerExit(data_); });
  }
  data_.pointerEnter = hit;
  // Entered from the outermost node inwards, the reverse of the exits.
  for (auto it = newChain.rbegin(); it != newChain.rend(); ++it) {
    if (std::find(oldChain.begin(), oldChain.end(), *it) != oldChain.end()) continue;
    Deliver<PointerEnterHandler>(*it, [&](PointerEnterHandler& h) { h.OnPointerEnter(data_); });
  }
}

void EventSystem::Move(Vec2 position) {
  data_.delta = position - data_.position;
  data_.position = position;
  Node* hit = hitTest_(position);
  data_.hit = hit;
  UpdateHover(hit);
  if (!pressed_) return;
  Node* drag = data_.pointerDrag.Get();
  if (!drag) return;
  // Measured from where the press began, not from the last event, so slow movement adds up to a
  // drag.
  if (!data_.dragging && (position - data_.pressPosition).Length() >= dragThreshold) {
    data_.dragging = true;
    Deliver<BeginDragHandler>(drag, [&](BeginDragHandler& h) { h.OnBeginDrag(data_); });
    Node* press = data_.pointerPress.Get();
    if (press && press != drag) {
      Deliver<PointerUpHandler>(press, [&](PointerUpHandler& h) { h.OnPointerUp(data_); });
      data_.eligibleForClick = false;
      data_.pointerPress = nullptr;
    }
  }
  // Fetched again because OnBeginDrag may have destroyed the node. The first OnDrag comes from the
  // same event that began the drag.
  if (data_.dragging && (drag = data_.pointerDrag.Get())) {
    Deliver<DragHandler>(drag, [&](DragHandler& h) { h.OnDrag(data_); });
  }
}

void EventSystem::Down(Vec2 position, double now) {
  pressed_ = true;
  data_.pressPosition = position;
  data_.delta = {};
  data_.dragging = false;
  data_.eligibleForClick = true;
  Node* hit = data_.hit.Get();
  Node* press = HandlerNode<PointerDownHandler>(hit);
  // A node that handles only clicks can still take the press; the delivery of OnPointerDown then
  // finds no handler there.
  if (!press) press = HandlerNode<PointerClickHandler>(hit);
  if (press) {
    // clickTime holds the time of the previous press. Presses on one node at 1.0, 1.2 and 1.4
    // count 1, 2 and 3; another at 1.8 starts again at 1.
    bool again = press == data_.pointerPress.Get() && now - data_.clickTime < 0.3;
    data_.clickCount = again ? data_.clickCount + 1 : 1;
  } else {
    data_.clickCount = 1;
  }
  data_.clickTime = now;
  pressTime_ = now;
  data_.pointerPress = press;
  Deliver<PointerDownHandler>(press, [&](PointerDownHandler& h) { h.OnPointerDown(data_); });
  data_.pointerDrag = HandlerNode<DragHandler>(hit);
}

void EventSystem::Up(Vec2) {
  // A release or cancel without a held press delivers nothing.
  if (!pressed_) return;
  pressed_ = false;
  Node* press = data_.pointerPress.Get();
  Deliver<PointerUpHandler>(press, [&](PointerUpHandler& h) { h.OnPointerUp(data_); });
  Node* clickTarget = HandlerNode<PointerClickHandler>(data_.hit.Get());
  // The click needs the node that took the press to be the nearest click handler under the release
  // point, so sliding off a button before letting go cancels it.
  if (press && press == clickTarget && data_.eligibleForClick) {
    Deliver<PointerClickHandler>(press, [&](PointerClickHandler& h) { h.OnPointerClick(data_); });
  }
  if (data_.dragging) {
    if (Node* drag = data_.pointerDrag.Get()) {
      Deliver<EndDragHandler>(drag, [&](EndDragHandler& h) { h.OnEndDrag(data_); });
    }
  }
  data_.dragging = false;
  data_.eligibleForClick = false;
  data_.pointerDrag = nullptr;
  // pointerPress is kept until the next press so that the click count can see it.
}

}  // namespace lumora::ui
