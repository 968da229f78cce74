// ScrollView: moves a content rectangle inside a viewport that clips it. Dragging moves the
// content along the enabled axes; released, it keeps moving with inertia, slowing by
// `decelerationRate` per second, and always stays within bounds (content smaller than the
// viewport is held at its pivot's side). The normalised position is 0..1 per axis: x = 0 shows
// the left end, y = 0 the bottom end. StopMovement() drops the inertia.
//
// The mouse wheel and a trackpad scroll it too while the pointer is over it (nothing above
// it taking the pointer): wheel steps of kWheelStep viewport units; on a view that scrolls
// only sideways the vertical wheel moves it sideways. onUserScroll is raised when the user
// starts moving it (a drag or the wheel), as against code setting its position.
//
// OnBeginDrag is virtual so that lists built on a scroll view can react to a drag starting;
// overrides call the base.
//
// Thread: main only. Content() and Viewport() point at rect transforms of other nodes; the
// scroll view holds them weakly, so they read null once those nodes are destroyed. A
// returned pointer is good for the current frame: keep a Ref<RectTransform> across frames.
#pragma once

#include "platform/runtime/Event.h"
#include "platform/ui/PointerEvents.h"
#include "platform/ui/RectTransform.h"

namespace lumora::ui {

class ScrollView : public Component,
                   public BeginDragHandler,
                   public DragHandler,
                   public EndDragHandler {
 public:
  bool horizontal = true;
  bool vertical = false;
  bool inertia = true;
  float decelerationRate = 0.135f;
  Event<Vec2> onValueChanged;
  Event<> onUserScroll;
  static constexpr float kWheelStep = 160;

  RectTransform* Content() const { return content_.Get(); }
  void SetContent(RectTransform* content) { content_ = content; }
  // The viewport clips the content; defaults to the scroll view's own rectangle. Setting one
  // gives it a RectMask.
  RectTransform* Viewport() const;
  void SetViewport(RectTransform* viewport);

  Vec2 NormalizedPosition() const;
  void SetNormalizedPosition(Vec2 p);
  float HorizontalNormalizedPosition() const { return NormalizedPosition().x; }
  float VerticalNormalizedPosition() const { return NormalizedPosition().y; }
  void SetHorizontalNormalizedPosition(float x);
  void SetVerticalNormalizedPosition(float y);

  Vec2 Velocity() const { return velocity_; }
  void SetVelocity(Vec2 v) { velocity_ = v; }
  void StopMovement() { velocity_ = {}; }
  bool IsDragging() const { return dragging_; }

  void OnBeginDrag(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;
  void OnEndDrag(PointerEventData& e) override;

 protected:
  void OnCreated() override;
  void OnLateUpdate() override;

 private:
  // Content and viewport boxes in the viewport's local space.
  RectF ContentBox() const;
  RectF ViewBox() const;
  // Moves the content by `delta` viewport units on the enabled axes, then clamps.
  void MoveBy(Vec2 delta);
  Vec2 ClampOffset() const;
  // Moves by this frame's wheel steps when the pointer is over the view.
  void ApplyWheel();

  RectTransform* rect_ = nullptr;
  Ref<RectTransform> content_;
  Ref<RectTransform> viewport_;
  Vec2 velocity_;
  bool dragging_ = false;
  Vec2 dragStartContent_;
  Vec2 dragStartPointer_;
  Vec2 prevContentPos_;
  Vec2 lastNormalized_{-1, -1};
};

}  // namespace lumora::ui
