// Layout groups place the active children of their node: in a row (horizontal), a column
// (vertical) or a grid. They run in the UI system's layout pass, before drawing and on
// UiSystem::ForceUpdateCanvases(); a disabled group leaves its children where they are,
// which freezes a layout. Children are anchored at the group's top-left corner.
// Main thread only. Rect() is the group's own rect transform: valid as long as the group.
#pragma once

#include <vector>

#include "platform/runtime/Component.h"
#include "platform/ui/LayoutMath.h"
#include "platform/ui/RectTransform.h"

namespace lumora::ui {

class LayoutGroup : public Component {
 public:
  Padding padding;
  ChildAlignment childAlignment = ChildAlignment::UpperLeft;

  // Sets the children's rectangles inside the group's rectangle `rect` (local, as computed
  // by the layout pass); `scale` is screen pixels per canvas unit.
  virtual void Arrange(const RectF& rect, float scale) = 0;
  // The size the group wants for its children, in canvas units.
  virtual Vec2 PreferredSize(Vec2 size, float scale) = 0;

  RectTransform* Rect() const { return rect_; }
  // The active children that have a rectangle, in order.
  std::vector<RectTransform*> LayoutChildren() const;
  // A child's preferred size: its own group's, else its graphic's, else its size.
  static Vec2 PreferredSizeOf(RectTransform* child, float scale);

 protected:
  void OnCreated() override;
  void OnDestroyed() override;
  void Place(const RectF& rect, const std::vector<RectTransform*>& children,
             const std::vector<LayoutSlot>& slots);
  std::vector<LayoutChild> Measure(Vec2 size, const std::vector<RectTransform*>& children,
                                   float scale, bool needPreferred) const;

  RectTransform* rect_ = nullptr;
};

class LinearLayoutGroup : public LayoutGroup {
 public:
  float spacing = 0;
  bool childControlWidth = false;
  bool childControlHeight = false;
  bool childForceExpandWidth = false;
  bool childForceExpandHeight = false;

  void Arrange(const RectF& rect, float scale) override;
  Vec2 PreferredSize(Vec2 size, float scale) override;

 protected:
  explicit LinearLayoutGroup(Axis axis) : axis_(axis) {}

 private:
  LinearLayoutSettings Settings() const;
  Axis axis_;
};

class HorizontalLayoutGroup : public LinearLayoutGroup {
 public:
  HorizontalLayoutGroup() : LinearLayoutGroup(Axis::Horizontal) {}
};

class VerticalLayoutGroup : public LinearLayoutGroup {
 public:
  VerticalLayoutGroup() : LinearLayoutGroup(Axis::Vertical) {}
};

class GridLayoutGroup : public LayoutGroup {
 public:
  Vec2 cellSize{100, 100};
  Vec2 spacing{0, 0};
  Axis startAxis = Axis::Horizontal;
  GridConstraint constraint = GridConstraint::Flexible;
  int constraintCount = 2;

  void Arrange(const RectF& rect, float scale) override;
  Vec2 PreferredSize(Vec2 size, float scale) override;

 private:
  GridLayoutSettings Settings() const;
};

}  // namespace lumora::ui
