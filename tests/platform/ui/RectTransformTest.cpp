/*
 * Checks RectTransform on real nodes: world rectangles under nested parents, moves made directly
 * on the node, and conversion between screen and local points. World coordinates start at the
 * lower-left corner of the screen with y pointing up. Where a test resizes the parent or scales
 * the canvas, it runs ForceUpdateCanvases before reading rectangles.
 */
#include <gtest/gtest.h>

#include "platform/ui/Graphic.h"
#include "support/UiFixture.h"

namespace lumora::ui {
namespace {

using test::UiBench;

// The tolerance absorbs float rounding that builds up through the parent chain and the canvas
// scale.
void ExpectRect(const RectF& r, float x, float y, float w, float h, const std::string& what) {
  EXPECT_NEAR(r.x, x, 1e-3) << what;
  EXPECT_NEAR(r.y, y, 1e-3) << what;
  EXPECT_NEAR(r.width, w, 1e-3) << what;
  EXPECT_NEAR(r.height, h, 1e-3) << what;
}

TEST(RectTransformNodes, WorldRectanglesFollowAnchorsThroughNestedParents) {
  UiBench bench;
  // A 1000 x 600 panel centred on the 1920 x 1080 screen: world x 460..1460, y 240..840.
  Node* panel = bench.Box("Panel", nullptr, {0, 0}, {1000, 600});
  struct Case {
    const char* name;
    Vec2 min, max, pivot, pos, size;
    RectF expected;
  };
  // The top-left child has its pivot at (460 + 10, 840 - 20) = (470, 820) and hangs 50 down from
  // there, so its lower edge is at 770. The bottom-right child ends 5 before the panel's right
  // edge: 1460 - 5 - 80 = 1375.
  const Case cases[] = {
      {"top-left", {0, 1}, {0, 1}, {0, 1}, {10, -20}, {100, 50}, {470, 770, 100, 50}},
      {"bottom-right", {1, 0}, {1, 0}, {1, 0}, {-5, 5}, {80, 40}, {1375, 245, 80, 40}},
      {"stretch all, inset 20",
       {0, 0},
       {1, 1},
       {.5f, .5f},
       {0, 0},
       {-40, -40},
       {480, 260, 960, 560}},
      {"bottom strip", {0, 0}, {1, 0}, {.5f, 0}, {0, 0}, {0, 100}, {460, 240, 1000, 100}},
  };
  for (const Case& c : cases) {
    Node* n = bench.Rect(c.name, panel, c.min, c.max, c.pivot, c.pos, c.size);
    ExpectRect(RectTransform::Find(n)->WorldRect(), c.expected.x, c.expected.y, c.expected.width,
               c.expected.height, c.name);
  }

  // Growing the parent moves and stretches the children at the next layout pass.
  RectTransform::Find(panel)->SetSizeDelta({1200, 600});
  bench.ui().ForceUpdateCanvases();
  // The panel grows around its centre, so its left edge moves from 460 to 360. The stretched child
  // follows with 360 + 20 = 380 and 1200 - 40 = 1160 wide, while the top-left child moves but
  // keeps its size.
  ExpectRect(RectTransform::Find(panel->Find("stretch all, inset 20"))->WorldRect(), 380, 260, 1160,
             560, "stretched after resize");
  ExpectRect(RectTransform::Find(panel->Find("top-left"))->WorldRect(), 370, 770, 100, 50,
             "top-left after resize");
}

TEST(RectTransformNodes, DirectMovesFoldIntoTheAnchoredPosition) {
  UiBench bench;
  Node* box = bench.Box("Box", nullptr, {100, 0}, {50, 50});
  auto* rt = RectTransform::Find(box);
  Vec3 p = box->LocalPosition();
  box->SetLocalPosition({p.x + 30, p.y - 10, 0});  // as a tween or ChangeX would
  // The anchored position has to take in the move at once. The layout pass places the node from
  // it, so a stale value would put the box back at (100, 0).
  EXPECT_EQ(rt->AnchoredPosition(), (Vec2{130, -10}));
  bench.ui().ForceUpdateCanvases();
  EXPECT_EQ(rt->AnchoredPosition(), (Vec2{130, -10})) << "the layout pass keeps the move";
  EXPECT_EQ(box->LocalPosition().xy(), (Vec2{130, -10}));
}

TEST(RectTransformNodes, ScreenAndLocalPointsConvertBothWaysUnderAScaledCanvas) {
  // 1280 x 720 screen: the canvas scales 1920 x 1080 by 2/3.
  UiBench bench(std::make_unique<render::NullRenderer>(render::Vec2{1280, 720}));
  Node* box = bench.Box("Box", nullptr, {300, 0}, {300, 150});
  bench.ui().ForceUpdateCanvases();
  auto* rt = RectTransform::Find(box);
  // The box centre is 300 * 2/3 = 200 pixels right of the screen centre at (640, 360). Its 300 x
  // 150 shrinks to 200 x 100, so the left edge is at 640 + 200 - 100 = 740.
  ExpectRect(rt->WorldRect(), 640 + 100, 360 - 50, 200, 100, "scaled world rect");
  Vec2 local = rt->ScreenToLocal({940, 410});  // top-right corner
  // Local points are in unscaled canvas units from the pivot, so the corner is half of 300 x 150,
  // not of the size in pixels.
  EXPECT_NEAR(local.x, 150, 1e-3);
  EXPECT_NEAR(local.y, 75, 1e-3);
  Vec2 back = rt->LocalToScreen(local);
  EXPECT_NEAR(back.x, 940, 1e-3);
  // The two points lie 5 pixels either side of the left edge at 740.
  EXPECT_TRUE(rt->ContainsScreenPoint({745, 315}));
  EXPECT_FALSE(rt->ContainsScreenPoint({735, 315}));
  EXPECT_NEAR(bench.ui().ReferenceScale(), 2.f / 3.f, 1e-6);
}

}  // namespace
}  // namespace lumora::ui
