// EventSystem: turns the input layer's pointer transitions into UI events. Each frame it
// replays the frame's pointer events in order: it hit-tests the topmost touch target under
// the pointer (opacity groups that do not block input let it through), then delivers down,
// up, click, enter, exit, drag begin, drag and drag end.
//
// A press that moves `dragThreshold` pixels or more begins a drag on the nearest drag
// handler; when that is not the node that took the press, the press is released and no
// click follows (a scroll list dragged from one of its buttons does not click the button).
// A touch held `longPressSeconds` or more is a long press, and no click follows it either;
// a cancelled press (see Input) is released without a click and ends its drag.
//
// Thread: main only. Owned by the UI system; hit-testing uses the touch targets collected
// by the UI system's last layout or draw pass.
#pragma once

#include <functional>
#include <vector>

#include "platform/ui/Input.h"
#include "platform/ui/PointerEvents.h"

namespace lumora::ui {

class EventSystem {
 public:
  // Finds the topmost touch target at a screen point, or null.
  using HitTest = std::function<Node*(Vec2)>;

  explicit EventSystem(HitTest hitTest) : hitTest_(std::move(hitTest)) {}

  float dragThreshold = 10;  // screen pixels; the UI system sets it from the dots per inch
  double longPressSeconds = 0.6;

  // Delivers the events of this frame; `now` is the unscaled time in seconds.
  void Process(const std::vector<PointerEvent>& events, double now);
  const PointerEventData& Pointer() const { return data_; }
  // True while a press is held and has not been released.
  bool PointerDown() const { return pressed_; }

  // The nearest node at or above `node` with an enabled component implementing H.
  template <typename H>
  static Node* HandlerNode(Node* node);
  // Calls `call` on each enabled component of `node` that implements H; returns how many.
  template <typename H>
  static int Deliver(Node* node, const std::function<void(H&)>& call);

 private:
  void Move(Vec2 position);
  void Down(Vec2 position, double now);
  void Up(Vec2 position);
  void UpdateHover(Node* hit);

  HitTest hitTest_;
  PointerEventData data_;
  bool pressed_ = false;
  double pressTime_ = 0;
};

template <typename H>
Node* EventSystem::HandlerNode(Node* node) {
  for (Node* n = node; n; n = n->Parent()) {
    if (n->IsDestroying()) continue;
    for (const auto& c : n->Components()) {
      if (c->IsActiveAndEnabled() && dynamic_cast<H*>(c.get())) return n;
    }
  }
  return nullptr;
}

template <typename H>
int EventSystem::Deliver(Node* node, const std::function<void(H&)>& call) {
  if (!node) return 0;
  // Handlers may add components; collect first.
  std::vector<Ref<Component>> targets;
  for (const auto& c : node->Components()) {
    if (c->IsActiveAndEnabled() && dynamic_cast<H*>(c.get())) targets.emplace_back(c.get());
  }
  int delivered = 0;
  for (auto& ref : targets) {
    Component* c = ref.Get();
    if (!c || !c->IsActiveAndEnabled()) continue;
    call(*dynamic_cast<H*>(c));
    ++delivered;
  }
  return delivered;
}

}  // namespace lumora::ui
