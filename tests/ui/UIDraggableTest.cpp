#include <gtest/gtest.h>

#include "platform/ui/Graphic.h"
#include "support/UiFixture.h"
#include "ui/UIDraggable.h"

namespace {

using lumora::Vec2;
using lumora::test::UiBench;
namespace ui = lumora::ui;
using T = ui::InputEvent::Type;

// NOTE: the limits come from the rectangle's offsets divided by 100, so on a screen-space
// canvas each drag event moves the object by at most one unit from where it is.
TEST(Draggable, FollowsASingleTouchWithinItsLimitsButNotTheMouse) {
  UiBench bench;
  lumora::Node* n = bench.Box("Sticker", nullptr, {0, 0}, {200, 200});
  n->AddComponent<ui::Image>();
  auto* drag = n->AddComponent<UIDraggable>();
  EXPECT_EQ(drag->canvas.Get(), bench.canvas()->GetComponent<ui::Canvas>());
  bench.Frame();
  const lumora::Vec3 start = n->Position();

  bench.Drag({960, 540}, {1160, 540}, 5);  // the mouse
  EXPECT_EQ(n->Position().x, start.x);
  EXPECT_FALSE(UIDraggable::IsDragging);

  Vec2 p{960, 540};
  bench.ui().Queue(ui::InputEvent::TouchEvent(T::TouchDown, 1, p));
  bench.Frame();
  bool draggingSeen = false;
  for (int i = 1; i <= 5; ++i) {
    bench.ui().Queue(ui::InputEvent::TouchEvent(T::TouchMove, 1, p + Vec2{40.f * i, 0}));
    bench.Frame();
    draggingSeen = draggingSeen || UIDraggable::IsDragging;
  }
  bench.ui().Queue(ui::InputEvent::TouchEvent(T::TouchUp, 1, p + Vec2{200, 0}));
  bench.Frame();
  EXPECT_TRUE(draggingSeen);
  EXPECT_FALSE(UIDraggable::IsDragging);
  EXPECT_GT(n->Position().x, start.x) << "moved towards the touch";
  EXPECT_LE(n->Position().x, start.x + 5) << "one unit per drag event at most";
  EXPECT_EQ(n->Position().y, start.y);
}

}  // namespace
