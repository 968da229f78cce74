/*
 * Computes child rectangles and preferred sizes for rows, columns and grids from plain values,
 * keeping no state between calls. LinearLayout and GridLayout follow the same path: take the
 * padding off the container, find the free space, shift the start by AlignmentFraction, then step
 * from child to child. GridLayout first asks GridShapeFor for the columns and rows. The
 * preferred-size functions work the other way, from the children or cells out to a container size.
 */
#include "platform/ui/LayoutMath.h"

#include <algorithm>
#include <cmath>

namespace lumora::ui {

// Relies on the enumerators being declared in rows of three, left to right and top to bottom.
// MiddleRight is 5, so x is (5 % 3) * 0.5 = 1 and y is (5 / 3) * 0.5 = 0.5; reordering the enum
// would break this.
Vec2 AlignmentFraction(ChildAlignment alignment) {
  int i = static_cast<int>(alignment);
  return {(i % 3) * 0.5f, (i / 3) * 0.5f};  // x from the left, y from the top
}

std::vector<LayoutSlot> LinearLayout(Vec2 container, const LinearLayoutSettings& s,
                                     const std::vector<LayoutChild>& children) {
  // Everything that depends on direction is resolved here into main and cross values, so the steps
  // below serve rows and columns alike until the slots are built.
  const bool horizontal = s.axis == Axis::Horizontal;
  const Axis main = s.axis;
  const Axis cross = horizontal ? Axis::Vertical : Axis::Horizontal;
  const bool controlMain = horizontal ? s.controlWidth : s.controlHeight;
  const bool controlCross = horizontal ? s.controlHeight : s.controlWidth;
  const bool expandMain = horizontal ? s.expandWidth : s.expandHeight;
  const bool expandCross = horizontal ? s.expandHeight : s.expandWidth;
  const float padBefore = horizontal ? s.padding.left : s.padding.top;
  const float padCrossBefore = horizontal ? s.padding.top : s.padding.left;
  const float available =
      Get(container, main) - (horizontal ? s.padding.Horizontal() : s.padding.Vertical());
  const float availableCross =
      Get(container, cross) - (horizontal ? s.padding.Vertical() : s.padding.Horizontal());
  const Vec2 align = AlignmentFraction(s.alignment);
  const float alignMain = horizontal ? align.x : align.y;
  const float alignCross = horizontal ? align.y : align.x;

  std::vector<float> mainSizes;
  float total = 0;
  for (const LayoutChild& c : children) {
    float size = controlMain ? Get(c.preferred, main) : Get(c.size, main);
    mainSizes.push_back(size);
    total += size;
  }
  // The size is unsigned, so with no children the subtraction would wrap around; hence the guard.
  if (!children.empty()) total += s.spacing * (children.size() - 1);
  float free = available - total;
  // The free space is split equally, whatever the preferred sizes. With 300 available, children of
  // 80 and 100 and spacing 20, 100 is free, so they become 130 and 150.
  if (controlMain && expandMain && free > 0 && !children.empty()) {
    float share = free / children.size();
    for (float& size : mainSizes)
      size += share;
    // The children now fill the axis, so alignment has nothing left to shift.
    free = 0;
  }
  // When the children do not fit, free is negative and counts as 0: they start at the padding and
  // run over the far edge.
  float pos = padBefore + std::max(0.f, free) * alignMain;

  std::vector<LayoutSlot> slots;
  slots.reserve(children.size());
  for (size_t i = 0; i < children.size(); ++i) {
    const LayoutChild& c = children[i];
    float crossSize = Get(c.size, cross);
    if (controlCross) {
      crossSize = expandCross ? availableCross : std::min(Get(c.preferred, cross), availableCross);
    }
    // The difference is not clamped here. An uncontrolled child of 120 in 100 available, centered,
    // starts 10 before the padding edge and overhangs equally on both sides.
    float crossPos = padCrossBefore + (availableCross - crossSize) * alignCross;
    LayoutSlot slot;
    if (horizontal) {
      slot = {pos, crossPos, mainSizes[i], crossSize};
    } else {
      slot = {crossPos, pos, crossSize, mainSizes[i]};
    }
    slots.push_back(slot);
    pos += mainSizes[i] + s.spacing;
  }
  return slots;
}

Vec2 LinearPreferredSize(const LinearLayoutSettings& s, const std::vector<LayoutChild>& children) {
  const bool horizontal = s.axis == Axis::Horizontal;
  float along = 0, across = 0;
  for (const LayoutChild& c : children) {
    // Picks preferred or current size per axis by the same control flags as LinearLayout, so the
    // two agree on what a child takes up.
    Vec2 size{s.controlWidth ? c.preferred.x : c.size.x,
              s.controlHeight ? c.preferred.y : c.size.y};
    along += horizontal ? size.x : size.y;
    across = std::max(across, horizontal ? size.y : size.x);
  }
  if (!children.empty()) along += s.spacing * (children.size() - 1);
  if (horizontal) return {along + s.padding.Horizontal(), across + s.padding.Vertical()};
  return {across + s.padding.Horizontal(), along + s.padding.Vertical()};
}

namespace {

// Rounds up for a non-negative a: 7 over 3 is (7 + 2) / 3 = 3. A divisor of 0 or less yields 0 and
// avoids the division.
int CeilDiv(int a, int b) {
  return b <= 0 ? 0 : (a + b - 1) / b;
}

// How many cells fit along one axis of the container (at least 1).
int CellsThatFit(float space, float cell, float spacing) {
  if (cell + spacing <= 0) return 1;
  // The last cell needs no spacing after it, so one spacing is added to the space: 320 with cells
  // of 100 and spacing 10 gives 330 / 110 = 3. The small extra keeps rounding errors from losing a
  // cell that fits exactly.
  return std::max(1, static_cast<int>(std::floor((space + spacing + 0.001f) / (cell + spacing))));
}

}  // namespace

GridShape GridShapeFor(Vec2 container, const GridLayoutSettings& s, int count) {
  int fitX = CellsThatFit(container.x - s.padding.Horizontal(), s.cellSize.x, s.spacing.x);
  int fitY = CellsThatFit(container.y - s.padding.Vertical(), s.cellSize.y, s.spacing.y);
  int n = std::max(1, s.constraintCount);
  count = std::max(count, 0);
  switch (s.constraint) {
    case GridConstraint::FixedColumnCount:
      return {n, std::max(1, CeilDiv(count, n))};
    case GridConstraint::FixedRowCount:
      return {std::max(1, CeilDiv(count, n)), n};
    case GridConstraint::Flexible:
      break;
  }
  if (s.startAxis == Axis::Horizontal) {
    // Columns never exceed the children: if 5 fit and there are 3, the shape is 3 by 1. The inner
    // max keeps the upper bound at 1 or more for an empty grid, as clamp needs.
    int cols = std::clamp(fitX, 1, std::max(1, count));
    return {cols, std::max(1, CeilDiv(count, cols))};
  }
  int rows = std::clamp(fitY, 1, std::max(1, count));
  return {std::max(1, CeilDiv(count, rows)), rows};
}

std::vector<LayoutSlot> GridLayout(Vec2 container, const GridLayoutSettings& s, int count) {
  GridShape shape = GridShapeFor(container, s, count);
  // Fixed counts can ask for more cells on an axis than children fill; the used block is
  // what gets aligned.
  int usedCols = shape.columns, usedRows = shape.rows;
  if (s.startAxis == Axis::Horizontal) {
    // Two children in 4 fixed columns use 2, so a centered pair sits in the middle and not at the
    // left of a 4-wide block.
    usedCols = std::min(shape.columns, std::max(1, count));
  } else {
    usedRows = std::min(shape.rows, std::max(1, count));
  }
  Vec2 required{usedCols * s.cellSize.x + (usedCols - 1) * s.spacing.x,
                usedRows * s.cellSize.y + (usedRows - 1) * s.spacing.y};
  Vec2 free{container.x - s.padding.Horizontal() - required.x,
            container.y - s.padding.Vertical() - required.y};
  Vec2 align = AlignmentFraction(s.alignment);
  Vec2 start{s.padding.left + std::max(0.f, free.x) * align.x,
             s.padding.top + std::max(0.f, free.y) * align.y};
  std::vector<LayoutSlot> slots;
  slots.reserve(count);
  for (int i = 0; i < count; ++i) {
    int col, row;
    // The start axis varies fastest. Child 5 lands in column 2, row 1 with 3 columns, or in row 2,
    // column 1 with 3 rows when filling columns first.
    if (s.startAxis == Axis::Horizontal) {
      col = i % shape.columns;
      row = i / shape.columns;
    } else {
      row = i % shape.rows;
      col = i / shape.rows;
    }
    slots.push_back({start.x + col * (s.cellSize.x + s.spacing.x),
                     start.y + row * (s.cellSize.y + s.spacing.y), s.cellSize.x, s.cellSize.y});
  }
  return slots;
}

Vec2 GridPreferredSize(Vec2 container, const GridLayoutSettings& s, int count) {
  int n = std::max(1, s.constraintCount);
  int cols, rows;
  switch (s.constraint) {
    case GridConstraint::FixedColumnCount:
      cols = n;
      rows = CeilDiv(count, n);
      break;
    case GridConstraint::FixedRowCount:
      rows = n;
      cols = CeilDiv(count, n);
      break;
    case GridConstraint::Flexible:
    default:
      // Seven children ask for 3 columns here, while the rows follow from how many cells the
      // present width holds, so the two need not describe the same grid.
      cols = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count))));
      rows = CeilDiv(count,
                     CellsThatFit(container.x - s.padding.Horizontal(), s.cellSize.x, s.spacing.x));
      break;
  }
  auto extent = [](int cells, float cell, float spacing) {
    // Zero cells take no room; without the check the spacing term would turn negative and eat into
    // the padding.
    return cells <= 0 ? 0.f : cells * cell + (cells - 1) * spacing;
  };
  return {s.padding.Horizontal() + extent(cols, s.cellSize.x, s.spacing.x),
          s.padding.Vertical() + extent(rows, s.cellSize.y, s.spacing.y)};
}

}  // namespace lumora::ui
