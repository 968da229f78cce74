// RectGeometry: the relations of a rectangle transform, free of any node. A rectangle is
// placed in its parent's rectangle by two anchors (fractions of the parent's size), a pivot
// (a fraction of its own size), an anchored position (the pivot's offset from the anchor
// reference point) and a size delta (its size minus the distance between the anchors).
//
//   rect size   = parent size * (anchorMax - anchorMin) + sizeDelta
//   offsetMin   = anchoredPosition - Mul(sizeDelta, pivot)          (lower-left corner to
//   anchorMin) offsetMax   = anchoredPosition + sizeDelta * (1 - pivot)    (upper-right corner to
//   anchorMax) pivot point = parent rect min + parent size * lerp(anchorMin, anchorMax, pivot)
//                 + anchoredPosition                             (in the parent's local space)
//
// So size delta equals the rectangle size only when the anchors coincide. Local rectangles
// are relative to the rectangle's own pivot; y points up.
#pragma once

#include "platform/render/Geometry.h"

namespace lumora::ui {

using render::Mul;
using render::RectF;
using render::Vec2;

enum class Axis { Horizontal = 0, Vertical = 1 };

inline float Get(Vec2 v, Axis a) {
  return a == Axis::Horizontal ? v.x : v.y;
}
inline void Set(Vec2& v, Axis a, float value) {
  (a == Axis::Horizontal ? v.x : v.y) = value;
}

struct RectGeometry {
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 anchoredPosition{0, 0};
  Vec2 sizeDelta{100, 100};

  Vec2 OffsetMin() const { return anchoredPosition - Mul(sizeDelta, pivot); }
  Vec2 OffsetMax() const { return anchoredPosition + Mul(sizeDelta, Vec2{1, 1} - pivot); }
  // Moves one corner and keeps the other where it is.
  void SetOffsetMin(Vec2 value) {
    Vec2 d = value - OffsetMin();
    sizeDelta -= d;
    anchoredPosition += Mul(d, Vec2{1, 1} - pivot);
  }
  void SetOffsetMax(Vec2 value) {
    Vec2 d = value - OffsetMax();
    sizeDelta += d;
    anchoredPosition += Mul(d, pivot);
  }

  Vec2 RectSize(Vec2 parentSize) const {
    return Mul(parentSize, anchorMax - anchorMin) + sizeDelta;
  }
  RectF LocalRect(Vec2 parentSize) const {
    Vec2 s = RectSize(parentSize);
    return {-pivot.x * s.x, -pivot.y * s.y, s.x, s.y};
  }
  // Where the pivot sits in the parent's local space, given the parent's local rectangle.
  Vec2 PivotInParent(const RectF& parentRect) const {
    Vec2 anchorRef =
        parentRect.Min() + Mul(parentRect.Size(), anchorMin + Mul(anchorMax - anchorMin, pivot));
    return anchorRef + anchoredPosition;
  }
  // Sets the size along one axis to `size`, keeping the anchors.
  void SetSizeWithCurrentAnchors(Axis axis, float size, Vec2 parentSize) {
    float span = Get(parentSize, axis) * (Get(anchorMax, axis) - Get(anchorMin, axis));
    Set(sizeDelta, axis, size - span);
  }
};

}  // namespace lumora::ui
