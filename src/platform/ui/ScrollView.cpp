/*
 * Moves a content rectangle behind a viewport by drag, wheel and remaining velocity. Drag events
 * move the content at once; OnLateUpdate then applies the wheel, measures or spends velocity, and
 * announces a changed normalized position. Content and view are compared as boxes in the
 * viewport's local space, while moves are made through the content's anchored position. Drag,
 * wheel and glide go through MoveBy, which corrects any overshoot at the edges.
 */
#include "platform/ui/ScrollView.h"

#include <cmath>

#include "platform/runtime/Engine.h"
#include "platform/ui/UiSystem.h"

namespace lumora::ui {

void ScrollView::OnCreated() {
  rect_ = RectTransform::Of(GetNode());
}

RectTransform* ScrollView::Viewport() const {
  RectTransform* v = viewport_.Get();
  // Without a viewport the scroll view's own rectangle serves as the view.
  return v ? v : rect_;
}

void ScrollView::SetViewport(RectTransform* viewport) {
  viewport_ = viewport;
  if (viewport && !viewport->GetMask()) viewport->GetNode()->AddComponent<RectMask>();
}

RectF ScrollView::ViewBox() const {
  return Viewport()->Rect();
}

RectF ScrollView::ContentBox() const {
  RectTransform* c = content_.Get();
  if (!c) return {};
  RectTransform* v = Viewport();
  // Opposite corners are enough for the box; the min and max below put them in order if a negative
  // scale flips the content.
  auto corners = c->WorldCorners();
  Vec2 a = v->GetNode()->InverseTransformPoint(corners[0]).xy();
  Vec2 b = v->GetNode()->InverseTransformPoint(corners[2]).xy();
  return RectF::FromMinMax({std::min(a.x, b.x), std::min(a.y, b.y)},
                           {std::max(a.x, b.x), std::max(a.y, b.y)});
}

Vec2 ScrollView::NormalizedPosition() const {
  RectF content = ContentBox(), view = ViewBox();
  // 0 means the low edges meet, 1 the high edges. Content 500 wide starting at -150 in a view of
  // 200 starting at 0 gives 150 / 300 = 0.5. Equal sizes leave no range to divide by, so that case
  // is settled first.
  auto axis = [](float cMin, float cSize, float vMin, float vSize) {
    float range = cSize - vSize;
    if (std::fabs(range) < 1e-4f) return cMin < vMin ? 1.f : 0.f;
    return (vMin - cMin) / range;
  };
  return {axis(content.x, content.width, view.x, view.width),
          axis(content.y, content.height, view.y, view.height)};
}

void ScrollView::SetNormalizedPosition(Vec2 p) {
  RectTransform* c = content_.Get();
  if (!c) return;
  RectF content = ContentBox(), view = ViewBox();
  // The inverse of NormalizedPosition: 0.5 with a range of 300 puts the content's low edge 150
  // below the view's. Values outside 0 to 1 are not clamped here; the idle branch of OnLateUpdate
  // pulls the content back.
  Vec2 target{view.x - p.x * (content.width - view.width),
              view.y - p.y * (content.height - view.height)};
  Vec2 delta{horizontal ? target.x - content.x : 0, vertical ? target.y - content.y : 0};
  c->SetAnchoredPosition(c->AnchoredPosition() + delta);
  velocity_ = {};
}

void ScrollView::SetHorizontalNormalizedPosition(float x) {
  bool v = vertical;
  // Switching the other axis off for the call leaves its position alone, so the 0 passed for it
  // has no effect.
  vertical = false;
  SetNormalizedPosition({x, 0});
  vertical = v;
}

void ScrollView::SetVerticalNormalizedPosition(float y) {
  bool h = horizontal;
  horizontal = false;
  SetNormalizedPosition({0, y});
  horizontal = h;
}

// Returns the move that would bring the content back within bounds, zero on an axis that needs
// none.
Vec2 ScrollView::ClampOffset() const {
  RectF content = ContentBox(), view = ViewBox();
  RectTransform* c = content_.Get();
  Vec2 pivot = c ? c->Pivot() : Vec2{0, 1};
  auto axis = [](float cMin, float cSize, float vMin, float vSize, float pivotShare) {
    if (cSize <= vSize) {
      // Smaller than the view: sit at the side the pivot names.
      return vMin + (vSize - cSize) * pivotShare - cMin;
    }
    // A gap at the low edge is closed first, then one at the high edge: content starting at 20 in
    // a view starting at 0 gets -20.
    if (cMin > vMin) return vMin - cMin;
    if (cMin + cSize < vMin + vSize) return vMin + vSize - (cMin + cSize);
    return 0.f;
  };
  return {horizontal ? axis(content.x, content.width, view.x, view.width, pivot.x) : 0,
          vertical ? axis(content.y, content.height, view.y, view.height, pivot.y) : 0};
}

void ScrollView::MoveBy(Vec2 delta) {
  RectTransform* c = content_.Get();
  if (!c) return;
  if (!horizontal) delta.x = 0;
  if (!vertical) delta.y = 0;
  c->SetAnchoredPosition(c->AnchoredPosition() + delta);
  Vec2 fix = ClampOffset();
  if (fix.x != 0 || fix.y != 0) {
    c->SetAnchoredPosition(c->AnchoredPosition() + fix);
    // Only the axis that hit an edge loses its speed; the other glides on.
    if (fix.x != 0) velocity_.x = 0;
    if (fix.y != 0) velocity_.y = 0;
  }
}

void ScrollView::OnBeginDrag(PointerEventData& e) {
  RectTransform* c = content_.Get();
  if (!c) return;
  dragging_ = true;
  velocity_ = {};
  onUserScroll.Invoke();
  dragStartContent_ = c->AnchoredPosition();
  // From the press, not from where the drag threshold was crossed, so the content stays
  // under the finger.
  dragStartPointer_ = Viewport()->ScreenToLocal(e.pressPosition);
  prevContentPos_ = dragStartContent_;
}

void ScrollView::OnDrag(PointerEventData& e) {
  RectTransform* c = content_.Get();
  if (!dragging_ || !c) return;
  Vec2 pointer = Viewport()->ScreenToLocal(e.position);
  // Measured from the start of the drag, not summed per event, so corrections at an edge do not
  // build up into an offset from the finger.
  Vec2 wanted = dragStartContent_ + (pointer - dragStartPointer_);
  MoveBy(wanted - c->AnchoredPosition());
}

void ScrollView::OnEndDrag(PointerEventData&) {
  dragging_ = false;
}

void ScrollView::ApplyWheel() {
  UiSystem* system = UiSystem::Current();
  if (!system || dragging_) return;
  const Vec2 steps = system->GetInput().ScrollDelta();
  if (steps.x == 0 && steps.y == 0) return;
  const Vec2 pointer = system->GetInput().PointerPosition();
  if (!Viewport()->ContainsScreenPoint(pointer)) return;
  Node* hit = system->HitTest(pointer);
  // The topmost target must be this node or lie below it, so a view covered by something else
  // ignores the wheel.
  if (!hit || (hit != GetNode() && !hit->IsChildOf(GetNode()))) return;
  Vec2 delta{-steps.x * kWheelStep, -steps.y * kWheelStep};
  // A view that scrolls only sideways takes the vertical wheel as well.
  if (horizontal && !vertical) delta = {(steps.y - steps.x) * kWheelStep, 0};
  velocity_ = {};
  onUserScroll.Invoke();
  MoveBy(delta);
}

void ScrollView::OnLateUpdate() {
  RectTransform* c = content_.Get();
  if (!c) return;
  ApplyWheel();
  // Unscaled time keeps scrolling independent of the engine's time scale.
  double dt = GetEngine().UnscaledDeltaTime();
  if (dragging_) {
    if (inertia && dt > 0) {
      Vec2 moved = c->AnchoredPosition() - prevContentPos_;
      Vec2 instant = moved / static_cast<float>(dt);
      // A 0.02 s frame moves the estimate a fifth of the way to the latest speed. Holding still
      // lets it fade, so a release after a pause hardly glides.
      float blend = std::min(1.f, static_cast<float>(dt) * 10);
      velocity_ = velocity_ + (instant - velocity_) * blend;
    }
  } else if (velocity_.x != 0 || velocity_.y != 0) {
    if (!inertia) {
      velocity_ = {};
    } else {
      MoveBy(velocity_ * static_cast<float>(dt));
      // The rate is the share of speed left after one second, whatever the frame rate: 0.25 leaves
      // half after 0.5 s.
      float decay = std::pow(decelerationRate, static_cast<float>(dt));
      velocity_ = velocity_ * decay;
      if (velocity_.Length() < 1) velocity_ = {};
    }
  } else {
    // At rest, this catches content or a view that changed size.
    Vec2 fix = ClampOffset();
    if (fix.x != 0 || fix.y != 0) c->SetAnchoredPosition(c->AnchoredPosition() + fix);
  }
  // Taken after all moves of this frame, so the next drag speed covers only newer movement.
  prevContentPos_ = c->AnchoredPosition();
  Vec2 n = NormalizedPosition();
  if (!(n == lastNormalized_)) {
    lastNormalized_ = n;
    onValueChanged.Invoke(n);
  }
}

}  // namespace lumora::ui
