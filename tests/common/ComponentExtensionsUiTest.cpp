/*
 * Exercises the UI helpers of ComponentExtensions and EnumeratorExtensions on real nodes of a test
 * canvas, and the field listing on a plain struct. Each UI test builds its own UiBench, places
 * boxes by their centre offset from the middle of the canvas, calls a helper and reads the node
 * back. The expected world coordinates follow from a canvas middle at (960, 540), so they change
 * if the bench's canvas size does.
 */
#include <gtest/gtest.h>

#include "common/ComponentExtensionsUi.h"
#include "platform/core/Log.h"
#include "support/UiFixture.h"

namespace {

using lumora::Node;
using lumora::Vec2;
using lumora::Vec3;
using lumora::test::UiBench;
using lumora::ui::RectTransform;
namespace CE = ComponentExtensions;

TEST(ComponentExtensionsAnchors, EveryPresetSetsItsAnchorsAndAlwaysTheOffsets) {
  UiBench bench;
  struct Case {
    AnchorPresets preset;
    Vec2 min, max;
  };
  const Case cases[] = {
      {AnchorPresets::TopLeft, {0, 1}, {0, 1}},
      {AnchorPresets::TopCenter, {0.5f, 1}, {0.5f, 1}},
      {AnchorPresets::TopRight, {1, 1}, {1, 1}},
      {AnchorPresets::MiddleLeft, {0, 0.5f}, {0, 0.5f}},
      {AnchorPresets::MiddleCenter, {0.5f, 0.5f}, {0.5f, 0.5f}},
      {AnchorPresets::MiddleRight, {1, 0.5f}, {1, 0.5f}},
      {AnchorPresets::BottomLeft, {0, 0}, {0, 0}},
      {AnchorPresets::BottonCenter, {0.5f, 0}, {0.5f, 0}},
      {AnchorPresets::BottomRight, {1, 0}, {1, 0}},
      {AnchorPresets::BottomStretch, {0.2f, 0.3f}, {0.6f, 0.7f}},  // unchanged
      {AnchorPresets::VertStretchLeft, {0, 0}, {0, 1}},
      {AnchorPresets::VertStretchRight, {1, 0}, {1, 1}},
      {AnchorPresets::VertStretchCenter, {0.5f, 0}, {0.5f, 1}},
      {AnchorPresets::HorStretchTop, {0, 1}, {1, 1}},
      {AnchorPresets::HorStretchMiddle, {0, 0.5f}, {1, 0.5f}},
      {AnchorPresets::HorStretchBottom, {0, 0}, {1, 0}},
      {AnchorPresets::StretchAll, {0, 0}, {1, 1}},
  };
  for (const Case& c : cases) {
    // The starting anchors match no other preset, so a preset that failed to write them would
    // show. BottomStretch is the case that is expected to leave them alone.
    Node* n = bench.Rect("R", nullptr, {0.2f, 0.3f}, {0.6f, 0.7f}, {0.5f, 0.5f}, {1, 2}, {30, 40});
    auto* rt = RectTransform::Find(n);
    CE::SetAnchor(rt, c.preset, 7, -9);
    // The enum value is turned into a number for the failure messages, where it names the case
    // that broke.
    int i = static_cast<int>(c.preset);
    EXPECT_EQ(rt->AnchorMin(), c.min) << i;
    EXPECT_EQ(rt->AnchorMax(), c.max) << i;
    EXPECT_EQ(rt->AnchoredPosition(), (Vec2{7, -9})) << i;
    EXPECT_EQ(rt->SizeDelta(), (Vec2{30, 40})) << i << ": size delta untouched";
    EXPECT_EQ(rt->Pivot(), (Vec2{0.5f, 0.5f})) << i;
  }
  // Listed in the order of the PivotPresets values, because the loop below casts the index 0 to 8
  // to the enum. Reordering either one breaks the match.
  const Vec2 pivots[] = {{0, 1},    {0.5f, 1}, {1, 1},    {0, 0.5f}, {0.5f, 0.5f},
                         {1, 0.5f}, {0, 0},    {0.5f, 0}, {1, 0}};
  auto* rt = RectTransform::Find(bench.Box("P", nullptr, {0, 0}, {10, 10}));
  for (int i = 0; i < 9; ++i) {
    CE::SetPivot(rt, static_cast<PivotPresets>(i));
    EXPECT_EQ(rt->Pivot(), pivots[i]) << i;
  }
}

TEST(ComponentExtensionsBounds, TotalBoundsGrowOverChildGraphicsAndBareChildPositions) {
  UiBench bench;
  Node* parent = bench.Box("Parent", nullptr, {0, 0}, {100, 100});  // 910..1010, 490..590
  parent->AddComponent<lumora::ui::Image>();
  // Its centre lies at 960 + 200 = 1160, and half its width of 50 on either side gives 1135 to
  // 1185.
  Node* right = bench.Box("Right", parent, {200, 0}, {50, 20});  // 1135..1185
  right->AddComponent<lumora::ui::Image>();
  bench.Box("Bare", parent, {0, -300}, {40, 40});  // no graphic: only its position counts
  // The right edge comes from the second graphic and the lower edge from the bare child, whose
  // centre is at 540 - 300 = 240. Had its rectangle counted, the minimum would be 220.
  Bounds b = CE::GetTotalBounds(parent);
  EXPECT_NEAR(b.Min().x, 910, 1e-3);
  EXPECT_NEAR(b.Max().x, 1185, 1e-3);
  EXPECT_NEAR(b.Min().y, 240, 1e-3) << "the bare child's centre, not its rectangle";
  EXPECT_NEAR(b.Max().y, 590, 1e-3);
  EXPECT_NEAR(CE::GetWorldWidth(right), 50, 1e-3);
  EXPECT_NEAR(CE::GetLeftEdge(right), 1135, 1e-3);
  EXPECT_NEAR(CE::GetRightEdge(right), 1185, 1e-3);

  // With neither a graphic nor children the bounds shrink to the node's own position, (960 + 10,
  // 540 + 20), with no extent.
  Bounds lone = CE::GetTotalBounds(bench.Box("Lone", nullptr, {10, 20}, {5, 5}));
  EXPECT_EQ(lone.center, (Vec3{970, 560, 0}));
  EXPECT_EQ(lone.extents, (Vec3{}));
}

TEST(ComponentExtensionsBounds, PutChildInsideParentPullsEachOverhangBack) {
  // Screen coordinates are all positive; children overhanging on either side come back in.
  UiBench bench;
  Node* parent = bench.Box("Parent", nullptr, {0, 0}, {400, 300});  // 760..1160, 390..690
  struct Case {
    Vec2 at;
    Vec2 expectedMin;
  };
  // In the first case the child spans 715 to 765, so it moves 45 to the right until its left edge
  // meets 760. In the second it would reach 1215 and 705, so it ends against the right and top
  // edges, at 1160 - 50 = 1110 and 690 - 50 = 640.
  for (const Case& c : std::vector<Case>{{{-220, 0}, {760, 515}},    // over the left edge
                                         {{230, 140}, {1110, 640}},  // right and top
                                         {{0, -160}, {935, 390}},    // bottom
                                         {{10, 10}, {945, 525}}}) {  // inside: unchanged
    Node* child = bench.Box("Child", parent, c.at, {50, 50});
    CE::PutChildInsideParent(RectTransform::Find(child), RectTransform::Find(parent));
    bench.ui().ForceUpdateCanvases();
    lumora::render::RectF r = RectTransform::Find(child)->WorldRect();
    EXPECT_NEAR(r.x, c.expectedMin.x, 1e-3) << c.at.x << "," << c.at.y;
    EXPECT_NEAR(r.y, c.expectedMin.y, 1e-3) << c.at.x << "," << c.at.y;
    child->Destroy();
  }
}

TEST(ComponentExtensionsText, SetTextWritesTheValuesTextForm) {
  UiBench bench;
  auto* text = bench.Box("T", nullptr, {0, 0}, {10, 10})->AddComponent<lumora::ui::Text>();
  CE::SetText(text, 42);
  EXPECT_EQ(text->GetText(), "42");
  CE::SetText(text, 1.5f);
  EXPECT_EQ(text->GetText(), "1.5");
  // The cast makes this a null C string rather than a bare nullptr. The text held "1.5" before, so
  // the empty result shows that null overwrites it.
  CE::SetText(text, static_cast<const char*>(nullptr));
  EXPECT_EQ(text->GetText(), "");
  CE::SetText(text, "Twinkle");
  EXPECT_EQ(text->GetText(), "Twinkle");
}

TEST(ComponentExtensionsToggles, ActiveToggleAndBulkSetters) {
  UiBench bench;
  auto* group = bench.canvas()->AddComponent<lumora::ui::ToggleGroup>();
  // Lets the group stand with no toggle on, a state this test needs at the start and again after
  // the silent switch-off.
  group->allowSwitchOff = true;
  std::vector<lumora::ui::Toggle*> toggles;
  int changes = 0;
  for (int i = 0; i < 3; ++i) {
    auto* t = bench.Box("T" + std::to_string(i), nullptr, {0, 0}, {10, 10})
                  ->AddComponent<lumora::ui::Toggle>();
    t->SetGroup(group);
    t->onValueChanged.Add([&](bool) { ++changes; });
    toggles.push_back(t);
  }
  EXPECT_EQ(CE::GetActiveToggle(group), nullptr);
  toggles[1]->SetIsOnWithoutNotify(true);
  EXPECT_EQ(CE::GetActiveToggle(group), toggles[1]);
  // Toggle 1 really goes off here, yet the count of changes stays at 0 because its handlers are
  // not called.
  EnumeratorExtensions::SetActiveToggles(toggles, false,
                                         EnumeratorExtensions::ToggleNotify::Silently);
  EXPECT_EQ(CE::GetActiveToggle(group), nullptr);
  EXPECT_EQ(changes, 0);
  // No other toggle is on at this point, so the group has nothing to switch off and exactly one
  // handler runs.
  EnumeratorExtensions::SetActiveToggles({toggles[2]}, true,
                                         EnumeratorExtensions::ToggleNotify::CallHandlers);
  EXPECT_EQ(changes, 1);
  // A vector of Toggle pointers does not convert to a vector of Selectable pointers, so the
  // elements are copied and converted one by one.
  std::vector<lumora::ui::Selectable*> controls(toggles.begin(), toggles.end());
  EnumeratorExtensions::SetActiveInteractables(controls, false);
  EXPECT_FALSE(toggles[0]->IsInteractable());
}

// A sample for GetValidFields. Fields hands the visitor each name with a reference to its member,
// which is where the names come from and what sets the order of the result.
struct Reading {
  int count = 0;
  float score = 0;
  std::string title;
  bool done = false;
  // Left null throughout, so the test also covers a pointer whose default is null.
  std::shared_ptr<int> extra;
  template <typename V>
  void Fields(V& v) {
    v("count", count);
    v("score", score);
    v("title", title);
    v("done", done);
    v("extra", extra);
  }
};

TEST(ComponentExtensionsFields, OnlyFieldsAwayFromTheirDefaultsAreKeptInOrder) {
  Reading r;
  EXPECT_TRUE(CE::GetValidFields(r).empty());
  r.count = 3;
  r.title = "Hi";
  r.done = true;
  // score and extra still hold their defaults and are left out, which puts title directly after
  // count. A bool is written as "True", with a capital.
  EXPECT_EQ(CE::GetValidFields(r),
            (std::vector<ValueNamePair>{{"count", "3"}, {"title", "Hi"}, {"done", "True"}}));
  EXPECT_EQ(CE::GetDefault<int>(), 0);
}

}  // namespace
