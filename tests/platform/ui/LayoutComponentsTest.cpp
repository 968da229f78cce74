/*
 * Builds small node trees in the UiBench fixture and checks the rectangles that layout groups and
 * fitters give them. Properties are set first, then ForceUpdateCanvases runs the layout, and only
 * then are sizes and positions read. Several tests change something afterwards and run the layout
 * again, to show that the components react to later edits.
 */
#include <gtest/gtest.h>

#include "platform/ui/Fitters.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/LayoutGroup.h"
#include "support/UiFixture.h"

namespace lumora::ui {
namespace {

using test::UiBench;

// The padding reads left, right, top, bottom. The row fits its children at 5 + 100 + 10 + 50 + 10
// + 70 + 5 = 250 wide and 4 + 40 + 4 = 48 high, replacing its initial 10 x 10.
TEST(LayoutComponents, FitterSizesARowToItsChildrenAndADisabledGroupFreezes) {
  UiBench bench;
  Node* row = bench.Rect("Row", nullptr, {0, 1}, {0, 1}, {0, 1}, {100, -100}, {10, 10});
  auto* layout = row->AddComponent<HorizontalLayoutGroup>();
  layout->spacing = 10;
  layout->padding = {5, 5, 4, 4};
  auto* fitter = row->AddComponent<ContentSizeFitter>();
  fitter->horizontalFit = ContentSizeFitter::FitMode::PreferredSize;
  fitter->verticalFit = ContentSizeFitter::FitMode::PreferredSize;
  std::vector<Node*> kids;
  for (float w : {100.f, 50.f, 70.f})
    kids.push_back(bench.Box("K", row, {0, 0}, {w, 40}));
  bench.ui().ForceUpdateCanvases();
  auto* rt = RectTransform::Find(row);
  EXPECT_EQ(rt->Size(), (Vec2{5 + 100 + 10 + 50 + 10 + 70 + 5, 4 + 40 + 4}));
  RectF third = RectTransform::Find(kids[2])->WorldRect();
  EXPECT_FLOAT_EQ(third.x, 100 + 5 + 100 + 10 + 50 + 10) << "from the row's left edge";
  EXPECT_FLOAT_EQ(third.YMax(), 1080 - 100 - 4) << "below the top padding";

  // Both components are switched off, because an active fitter could still resize the row. Child 0
  // then grows from 100 to 300 wide, yet neither its siblings nor the row may react.
  layout->SetEnabled(false);
  fitter->SetEnabled(false);
  RectTransform::Find(kids[0])->SetSizeDelta({300, 40});
  bench.ui().ForceUpdateCanvases();
  EXPECT_FLOAT_EQ(RectTransform::Find(kids[2])->WorldRect().x, third.x) << "frozen";
  EXPECT_FLOAT_EQ(rt->Size().x, 250);
  // Enabling must itself request a new layout, since nothing else changes here. The 200 units
  // added while frozen now show up: the third child shifts by 200 and the row grows from 250 to
  // 450.
  layout->SetEnabled(true);
  fitter->SetEnabled(true);
  bench.ui().ForceUpdateCanvases();
  EXPECT_FLOAT_EQ(RectTransform::Find(kids[2])->WorldRect().x, third.x + 200) << "rebuilt";
  EXPECT_FLOAT_EQ(rt->Size().x, 450);
}

TEST(LayoutComponents, TextFitterTakesTheTextsSize) {
  UiBench bench;
  Node* n = bench.Box("Label", nullptr, {0, 0}, {10, 10});
  auto* text = n->AddComponent<Text>();
  text->SetText("Twinkle twinkle");
  text->fontSize = 48;
  auto* fitter = n->AddComponent<ContentSizeFitter>();
  fitter->horizontalFit = ContentSizeFitter::FitMode::PreferredSize;
  bench.ui().ForceUpdateCanvases();
  Vec2 size = RectTransform::Find(n)->Size();
  // Text width depends on font metrics, so the limits here and below are loose lower bounds, not
  // exact sizes.
  EXPECT_GT(size.x, 200);
  EXPECT_EQ(size.y, 10) << "vertical left unconstrained";
  // Changing the text alone must trigger a refit; the fitter is not touched again.
  text->SetText("Twinkle twinkle little star");
  bench.ui().ForceUpdateCanvases();
  EXPECT_GT(RectTransform::Find(n)->Size().x, size.x + 100);
}

// The ratio is width over height. With 2, a width of 300 gives height 150, and a height of 100
// gives width 200. None leaves the size as it was.
TEST(LayoutComponents, AspectRatioFitterModes) {
  UiBench bench;
  Node* parent = bench.Box("Parent", nullptr, {0, 0}, {800, 400});
  struct Case {
    AspectRatioFitter::AspectMode mode;
    Vec2 expected;
  };
  using M = AspectRatioFitter::AspectMode;
  for (const Case& c : std::vector<Case>{{M::WidthControlsHeight, {300, 150}},
                                         {M::HeightControlsWidth, {200, 100}},
                                         {M::FitInParent, {800, 400}},
                                         {M::EnvelopeParent, {800, 400}},
                                         {M::None, {300, 100}}}) {
    Node* n = bench.Box("Fit", parent, {0, 0}, {300, 100});
    auto* f = n->AddComponent<AspectRatioFitter>();
    f->aspectRatio = 2;
    f->aspectMode = c.mode;
    bench.ui().ForceUpdateCanvases();
    EXPECT_EQ(RectTransform::Find(n)->Size(), c.expected) << static_cast<int>(c.mode);
    // Each case gets a fresh node, so a size driven by one mode cannot carry over into the next.
    n->Destroy();
  }
  // A square in a wide parent: fit gives the parent's height, envelope its width.
  for (auto [mode, expected] : std::vector<std::pair<M, Vec2>>{{M::FitInParent, {400, 400}},
                                                               {M::EnvelopeParent, {800, 800}}}) {
    Node* n = bench.Box("Square", parent, {0, 0}, {10, 10});
    auto* f = n->AddComponent<AspectRatioFitter>();
    // A ratio of 2 equals that of the 800 x 400 parent, so there fitting and enveloping agree. A
    // ratio of 1 tells them apart: the smaller parent side gives 400, the larger 800.
    f->aspectRatio = 1;
    f->aspectMode = mode;
    bench.ui().ForceUpdateCanvases();
    EXPECT_EQ(RectTransform::Find(n)->Size(), expected) << static_cast<int>(mode);
    n->Destroy();
  }
}

}  // namespace
}  // namespace lumora::ui
