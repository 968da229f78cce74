/*
 * Checks the layout arithmetic on plain values, with no nodes or canvas involved. RectGeometry
 * turns anchors, pivot, position and size delta into rectangles, with y pointing up. The linear
 * and grid functions return one slot per child, measured from the container's upper-left corner
 * with y pointing down. Expected values are often written as sums, so that padding, spacing and
 * alignment shares stay recognisable.
 */
#include <gtest/gtest.h>

#include "platform/ui/LayoutMath.h"
#include "platform/ui/RectGeometry.h"

namespace lumora::ui {
namespace {

void ExpectSlot(const LayoutSlot& s, float x, float y, float w, float h, const std::string& what) {
  EXPECT_FLOAT_EQ(s.x, x) << what;
  EXPECT_FLOAT_EQ(s.y, y) << what;
  EXPECT_FLOAT_EQ(s.width, w) << what;
  EXPECT_FLOAT_EQ(s.height, h) << what;
}

// The size is the parent's size times the anchor span, plus the size delta. The pivot lies at the
// anchor rectangle's point for that pivot, plus the anchored position. For the bottom strip the
// width is 400 * 1 + 0 = 400 and the height 200 * 0 + 30 = 30; its pivot sits at y = -100 + 8 =
// -92.
TEST(RectGeometry, SizeAndPivotFollowAnchorsSizeDeltaAndPivot) {
  const Vec2 parent{400, 200};
  const RectF parentRect{-200, -100, 400, 200};  // parent pivot in its centre
  struct Case {
    const char* name;
    Vec2 anchorMin, anchorMax, pivot, anchored, sizeDelta;
    Vec2 size, pivotInParent;
  };
  const Case cases[] = {
      {"centre point anchors",
       {.5f, .5f},
       {.5f, .5f},
       {.5f, .5f},
       {10, 20},
       {100, 50},
       {100, 50},
       {10, 20}},
      {"top-left corner, top-left pivot",
       {0, 1},
       {0, 1},
       {0, 1},
       {5, -5},
       {80, 40},
       {80, 40},
       {-195, 95}},
      {"stretch all with insets",
       {0, 0},
       {1, 1},
       {.5f, .5f},
       {0, 0},
       {-20, -10},
       {380, 190},
       {0, 0}},
      {"stretch horizontally at the bottom",
       {0, 0},
       {1, 0},
       {.5f, 0},
       {0, 8},
       {0, 30},
       {400, 30},
       {0, -92}},
      {"stretch vertically at the right, pivot right",
       {1, 0},
       {1, 1},
       {1, .5f},
       {-4, 0},
       {60, 0},
       {60, 200},
       {196, 0}},
  };
  for (const Case& c : cases) {
    RectGeometry g{c.anchorMin, c.anchorMax, c.pivot, c.anchored, c.sizeDelta};
    EXPECT_EQ(g.RectSize(parent), c.size) << c.name;
    EXPECT_EQ(g.PivotInParent(parentRect), c.pivotInParent) << c.name;
    // The local rectangle has its pivot at the origin, so its lower corner is minus pivot times
    // size: (-60, -100) for the right-hand strip.
    RectF local = g.LocalRect(parent);
    EXPECT_EQ(local.Min(), (Vec2{-c.pivot.x * c.size.x, -c.pivot.y * c.size.y})) << c.name;
  }
}

TEST(RectGeometry, OffsetsAndSizeDeltaDescribeTheSameCorners) {
  // Stretched anchors: size delta (-20, -10) is not the rectangle size (380, 190).
  RectGeometry g{{0, 0}, {1, 1}, {0.25f, 0.5f}, {6, 0}, {-20, -10}};
  // The lower offset is the position less pivot times size delta: 6 + 0.25 * 20 = 11 and 0 + 0.5 *
  // 10 = 5. The upper one adds the remaining share: 6 - 0.75 * 20 = -9.
  EXPECT_EQ(g.OffsetMin(), (Vec2{11, 5}));  // left edge 11 px right of the parent's
  EXPECT_EQ(g.OffsetMax(), (Vec2{-9, -5}));
  EXPECT_NE(g.sizeDelta, g.RectSize({400, 200}));

  // Moving one corner keeps the other.
  g.SetOffsetMin({10, 10});
  EXPECT_EQ(g.OffsetMin(), (Vec2{10, 10}));
  EXPECT_EQ(g.OffsetMax(), (Vec2{-9, -5}));
  g.SetOffsetMax({-30, -40});
  EXPECT_EQ(g.OffsetMax(), (Vec2{-30, -40}));
  EXPECT_EQ(g.OffsetMin(), (Vec2{10, 10}));
  // The size delta is now the upper offset less the lower: (-30 - 10, -40 - 10) = (-40, -50).
  EXPECT_EQ(g.RectSize({400, 200}), (Vec2{400 - 40, 200 - 50}));

  RectGeometry point;  // anchors together: size delta is the size
  point.SetSizeWithCurrentAnchors(Axis::Horizontal, 250, {400, 200});
  EXPECT_EQ(point.sizeDelta.x, 250);
  // The anchors span the parent's full height of 200, so a height of 50 needs a size delta of 50 -
  // 200 = -150.
  g.SetSizeWithCurrentAnchors(Axis::Vertical, 50, {400, 200});
  EXPECT_EQ(g.sizeDelta.y, -150);
  EXPECT_EQ(g.RectSize({400, 200}).y, 50);
}

TEST(LinearLayout, PlacesChildrenWithPaddingSpacingAndAlignment) {
  // Each child holds its current size, then its preferred size. The preferred one is used only on
  // an axis the layout controls.
  std::vector<LayoutChild> kids{{{100, 50}, {30, 20}}, {{60, 80}, {40, 10}}};
  LinearLayoutSettings h;
  h.padding = {10, 20, 5, 15};
  h.spacing = 8;
  // Container 300 x 120: free main space = 300 - 30 - 168 = 102.
  auto slots = LinearLayout({300, 120}, h, kids);
  ExpectSlot(slots[0], 10, 5, 100, 50, "upper-left first");
  ExpectSlot(slots[1], 118, 5, 60, 80, "upper-left second");

  // Half the free 102 goes in front of the first child. Across, each child is centred on its own
  // in the inner height of 100: (100 - 50) / 2 = 25 and (100 - 80) / 2 = 10.
  h.alignment = ChildAlignment::MiddleCenter;
  slots = LinearLayout({300, 120}, h, kids);
  ExpectSlot(slots[0], 10 + 51, 5 + 25, 100, 50, "middle-centre first");
  ExpectSlot(slots[1], 169, 5 + 10, 60, 80, "middle-centre second");

  h.alignment = ChildAlignment::LowerRight;
  h.controlWidth = h.controlHeight = true;
  slots = LinearLayout({300, 120}, h, kids);  // preferred widths 30 + 8 + 40 = 78
  ExpectSlot(slots[0], 10 + 192, 5 + 80, 30, 20, "controlled, lower-right");
  ExpectSlot(slots[1], 240, 5 + 90, 40, 10, "controlled, lower-right second");

  // Expansion uses up all free space, so the lower-right alignment has nothing left to shift and
  // the slots start at the padding again: 30 + 96 = 126 and 40 + 96 = 136 wide.
  h.expandWidth = h.expandHeight = true;
  slots = LinearLayout({300, 120}, h, kids);  // free 192 shared: +96 each
  ExpectSlot(slots[0], 10, 5, 126, 100, "expanded");
  ExpectSlot(slots[1], 144, 5, 136, 100, "expanded second");

  LinearLayoutSettings v;
  v.axis = Axis::Vertical;
  v.spacing = 4;
  v.padding = {2, 0, 3, 0};
  v.alignment = ChildAlignment::UpperCenter;
  slots = LinearLayout({200, 400}, v, kids);
  ExpectSlot(slots[0], 2 + 49, 3, 100, 50, "vertical first");
  ExpectSlot(slots[1], 2 + 69, 57, 60, 80, "vertical second");

  // Preferred size ignores expansion. Along the axis children and spacing add up, while across it
  // the largest child counts: h controls its children and takes 20, v does not and takes 100.
  EXPECT_EQ(LinearPreferredSize(h, kids), (Vec2{30 + 78, 20 + 20}));
  EXPECT_EQ(LinearPreferredSize(v, kids), (Vec2{102, 3 + 134}));
  EXPECT_TRUE(LinearLayout({100, 100}, v, {}).empty());
}

TEST(GridLayout, FillsRowsOrColumnsUnderEachConstraint) {
  GridLayoutSettings g;
  g.cellSize = {100, 50};
  g.spacing = {10, 5};
  g.padding = {4, 4, 2, 2};
  // Flexible, 340 wide: (332 + 10) / 110 -> 3 columns.
  auto slots = GridLayout({340, 500}, g, 7);
  ASSERT_EQ(slots.size(), 7u);
  ExpectSlot(slots[0], 4, 2, 100, 50, "first cell");
  ExpectSlot(slots[2], 224, 2, 100, 50, "end of first row");
  ExpectSlot(slots[3], 4, 57, 100, 50, "second row");
  ExpectSlot(slots[6], 4, 112, 100, 50, "third row");
  EXPECT_EQ(GridShapeFor({340, 500}, g, 7).rows, 3);

  g.constraint = GridConstraint::FixedRowCount;
  g.constraintCount = 2;
  g.startAxis = Axis::Vertical;
  // Five cells in two rows need three columns, the last only half filled. The width is 3 * 100 + 2
  // * 10 = 320.
  slots = GridLayout({1000, 200}, g, 5);  // columns first: 3 columns of 2
  ExpectSlot(slots[1], 4, 57, 100, 50, "down the first column");
  ExpectSlot(slots[2], 114, 2, 100, 50, "top of the second column");
  ExpectSlot(slots[4], 224, 2, 100, 50, "third column");
  EXPECT_EQ(GridPreferredSize({1000, 200}, g, 5), (Vec2{8 + 320, 4 + 105}));

  g.constraint = GridConstraint::FixedColumnCount;
  g.constraintCount = 4;
  g.startAxis = Axis::Horizontal;
  g.alignment = ChildAlignment::UpperCenter;
  // Alignment goes by the columns in use, not the four allowed: (492 - 210) / 2 = 141.
  slots = GridLayout({500, 300}, g, 2);  // only two cells used: 210 wide, centred in 492
  ExpectSlot(slots[0], 4 + 141, 2, 100, 50, "centred partial row");
  EXPECT_EQ(GridPreferredSize({500, 300}, g, 6), (Vec2{8 + 430, 4 + 105}));
}

}  // namespace
}  // namespace lumora::ui
