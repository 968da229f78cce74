// LayoutMath: the arithmetic of the layout groups, free of any node. Inputs are the
// container's rectangle size and each child's current and preferred sizes; outputs are child
// rectangles measured from the container's top-left corner with y growing downwards (the
// order in which rows and columns are filled). The layout components turn these into
// anchored positions.
#pragma once

#include <vector>

#include "platform/ui/RectGeometry.h"

namespace lumora::ui {

struct Padding {
  float left = 0;
  float right = 0;
  float top = 0;
  float bottom = 0;
  float Horizontal() const { return left + right; }
  float Vertical() const { return top + bottom; }
};

enum class ChildAlignment {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight
};

// The share of the free space that goes before the children on each axis (0, 0.5 or 1).
Vec2 AlignmentFraction(ChildAlignment alignment);

struct LayoutChild {
  Vec2 size;       // current rectangle size
  Vec2 preferred;  // preferred size (a text's text size, an image's sprite size, ...)
};

// A child rectangle from the container's top-left corner, y down.
struct LayoutSlot {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
};

struct LinearLayoutSettings {
  Axis axis = Axis::Horizontal;
  Padding padding;
  float spacing = 0;
  ChildAlignment alignment = ChildAlignment::UpperLeft;
  bool controlWidth = false;  // children take their preferred width (or the expanded share)
  bool controlHeight = false;
  bool expandWidth = false;  // controlled children share the free space on that axis
  bool expandHeight = false;
};

std::vector<LayoutSlot> LinearLayout(Vec2 container, const LinearLayoutSettings& settings,
                                     const std::vector<LayoutChild>& children);
// Preferred container size: padding, the children along the axis with spacing, and the
// largest child across it.
Vec2 LinearPreferredSize(const LinearLayoutSettings& settings,
                         const std::vector<LayoutChild>& children);

enum class GridConstraint { Flexible, FixedColumnCount, FixedRowCount };

struct GridLayoutSettings {
  Padding padding;
  Vec2 cellSize{100, 100};
  Vec2 spacing{0, 0};
  Axis startAxis = Axis::Horizontal;  // fill rows first (horizontal) or columns first
  GridConstraint constraint = GridConstraint::Flexible;
  int constraintCount = 2;
  ChildAlignment alignment = ChildAlignment::UpperLeft;
};

struct GridShape {
  int columns = 1;
  int rows = 1;
};

GridShape GridShapeFor(Vec2 container, const GridLayoutSettings& settings, int count);
std::vector<LayoutSlot> GridLayout(Vec2 container, const GridLayoutSettings& settings, int count);
// Preferred width for the columns and height for the rows the constraint asks for. With the
// flexible constraint the width fits ceil(sqrt(count)) columns and the height fits the rows
// that the container's current width gives.
Vec2 GridPreferredSize(Vec2 container, const GridLayoutSettings& settings, int count);

}  // namespace lumora::ui
