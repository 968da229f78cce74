#include <gtest/gtest.h>

#include "common/ComponentExtensions.h"
#include "platform/core/Log.h"
#include "support/UiFixture.h"

namespace {

using lumora::Node;
using lumora::Vec2;
using lumora::Vec3;
using lumora::test::UiBench;
using lumora::ui::RectTransform;
using CE = ComponentExtensions;

std::vector<std::string> Names(const std::vector<Node*>& nodes) {
  std::vector<std::string> out;
  for (Node* n : nodes)
    out.push_back(n->Name());
  return out;
}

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
    Node* n = bench.Rect("R", nullptr, {0.2f, 0.3f}, {0.6f, 0.7f}, {0.5f, 0.5f}, {1, 2}, {30, 40});
    auto* rt = RectTransform::Find(n);
    CE::SetAnchor(rt, c.preset, 7, -9);
    int i = static_cast<int>(c.preset);
    EXPECT_EQ(rt->AnchorMin(), c.min) << i;
    EXPECT_EQ(rt->AnchorMax(), c.max) << i;
    EXPECT_EQ(rt->AnchoredPosition(), (Vec2{7, -9})) << i;
    EXPECT_EQ(rt->SizeDelta(), (Vec2{30, 40})) << i << ": size delta untouched";
    EXPECT_EQ(rt->Pivot(), (Vec2{0.5f, 0.5f})) << i;
  }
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
  Node* right = bench.Box("Right", parent, {200, 0}, {50, 20});  // 1135..1185
  right->AddComponent<lumora::ui::Image>();
  bench.Box("Bare", parent, {0, -300}, {40, 40});  // no graphic: only its position counts
  Bounds b = CE::GetTotalBounds(parent);
  EXPECT_NEAR(b.Min().x, 910, 1e-3);
  EXPECT_NEAR(b.Max().x, 1185, 1e-3);
  EXPECT_NEAR(b.Min().y, 240, 1e-3) << "the bare child's centre, not its rectangle";
  EXPECT_NEAR(b.Max().y, 590, 1e-3);
  EXPECT_NEAR(CE::GetWorldWidth(right), 50, 1e-3);
  EXPECT_NEAR(CE::GetLeftEdge(right), 1135, 1e-3);
  EXPECT_NEAR(CE::GetRightEdge(right), 1185, 1e-3);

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

TEST(ComponentExtensionsChildren, ListsCopiesAndActivation) {
  UiBench bench;
  Node* root = Node::Create("Root");
  Node* a = Node::Create("A", root);
  Node::Create("A1", a);
  Node* b = Node::Create("B", root);
  Node::Create("B1", b);
  Node::Create("B2", b);
  b->SetActive(false);
  EXPECT_EQ(Names(CE::GetAllChildren(root)),
            (std::vector<std::string>{"A", "A1", "B", "B1", "B2"}));
  EXPECT_TRUE(CE::GetAllChildren(nullptr).empty());
  EXPECT_EQ(Names(CE::GetSecondLevelChildren(root)), (std::vector<std::string>{"B1", "B2"}));
  EXPECT_EQ(Names(CE::GetActiveChilds(root)), (std::vector<std::string>{"A"}));
  EXPECT_EQ(Names(CE::GetDeactiveChilds(root)), (std::vector<std::string>{"B"}));
  EXPECT_EQ(Names(CE::FindGameObjectsInChildren(root, {"B2", "Nope", "A1"})),
            (std::vector<std::string>{"B2", "A1"}));

  bench.engine().RegisterTemplate("Item", [](Node* parent) {
    Node* n = Node::Create("Item", parent);
    n->SetLocalPosition({5, 6, 7});
    n->SetLocalScale({2, 2, 2});
    n->SetActive(false);
    return n;
  });
  root->SetLayer(lumora::LayerFromName("UI"));
  Node* copy = CE::AddChild(root, "Item");
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->Parent(), root);
  EXPECT_EQ(copy->LocalPosition(), (Vec3{0, 0, 0}));
  EXPECT_EQ(copy->LocalScale(), Vec3::One());
  EXPECT_EQ(copy->Layer(), root->Layer());
  EXPECT_TRUE(copy->ActiveSelf());
  Node* sibling = CE::AddSibling(a, "Item");
  EXPECT_EQ(sibling->SiblingIndex(), a->SiblingIndex() + 1);
  auto many = CE::AddChildren(
      b, [](Node* p) { return Node::Create("x", p); }, false, false, "Cell", 3);
  EXPECT_EQ(Names(many), (std::vector<std::string>{"Cell_0", "Cell_1", "Cell_2"}));
  EXPECT_FALSE(many[0]->ActiveSelf());

  CE::SetActiveWithChildren(b, true);
  EXPECT_TRUE(b->Child(0)->ActiveSelf() && b->ActiveSelf() && many[2]->ActiveSelf());
  CE::Deactivate(a);
  EXPECT_FALSE(a->ActiveSelf());
  auto* text = a->AddComponent<lumora::ui::Text>();
  CE::Activate(text);
  EXPECT_TRUE(a->ActiveSelf()) << "through the component's node";
  lumora::Log::SetEnabled(true);
  lumora::ScopedLogCapture log;
  int notUi = 0;
  CE::Activate(&notUi);
  EXPECT_TRUE(log->Contains(lumora::LogLevel::Error, "must be a UI object or a component"));

  std::vector<Node*> list{a, b};
  EXPECT_TRUE(CE::RemoveAndDestroyObject(list, a));
  EXPECT_FALSE(CE::RemoveAndDestroyObject(list, a));
  CE::DestroyChildren(b);
  bench.Frame();
  EXPECT_EQ(b->ChildCount(), 0u);
  EXPECT_EQ(list, std::vector<Node*>{b});
}

TEST(ComponentExtensionsText, TextsAndNamesAreReshaped) {
  UiBench bench;
  auto* text = bench.Box("T", nullptr, {0, 0}, {10, 10})->AddComponent<lumora::ui::Text>();
  CE::SetText(text, 42);
  EXPECT_EQ(text->GetText(), "42");
  CE::SetText(text, 1.5f);
  EXPECT_EQ(text->GetText(), "1.5");
  CE::SetText(text, static_cast<const char*>(nullptr));
  EXPECT_EQ(text->GetText(), "");
  struct Case {
    const char* in;
    const char* noSymbols;
    const char* spaced;
  };
  for (const Case& c :
       std::vector<Case>{{"Baa Baa, Black-Sheep!", "BaaBaaBlackSheep", "Baa Baa, Black- Sheep!"},
                         {"twinkleTwinkle_Star", "twinkleTwinkle_Star", "Twinkle Twinkle_ Star"},
                         {"", "", ""}}) {
    EXPECT_EQ(CE::RemoveSpaceAndSymbol(c.in), c.noSymbols) << c.in;
    EXPECT_EQ(CE::SpacesFromCamel(c.in), c.spaced) << c.in;
  }
}

TEST(ComponentExtensionsVectors, ReflectScaleAroundAndStepTowards) {
  EXPECT_EQ(CE::ReflectAlongXAxis({3, 1, 2}, {5, 0, 0}), (Vec3{7, 1, 2}));
  EXPECT_EQ(CE::ReflectAlongXAxis({7, 1, 2}, {5, 0, 0}), (Vec3{3, 1, 2}));
  EXPECT_EQ(CE::ReflectAlongYAxis({0, -2, 0}, {0, 0, 0}), (Vec3{0, 2, 0}));
  EXPECT_EQ(CE::PointBetweenTwoVectors({0, 0, 0}, {10, 0, 0}, 3), (Vec3{3, 0, 0}));
  EXPECT_EQ(CE::PointBetweenTwoVectors({1, 1, 1}, {1, 1, 1}, 3), (Vec3{1, 1, 1}));

  UiBench bench;
  Node* n = Node::Create("S");
  n->SetLocalPosition({10, 0, 5});
  n->SetLocalScale({1, 1, 0});  // length sqrt(2); plus 1 on x and y: 2 sqrt(2), ratio 2
  CE::ScaleAround(n, 1, {4, 0, 0});
  EXPECT_EQ(n->LocalScale(), (Vec3{2, 2, 0}));
  EXPECT_NEAR(n->LocalPosition().x, 16, 1e-4);
  EXPECT_EQ(n->LocalPosition().z, 0);
  for (int i = 0; i < 50; ++i) {
    Vec3 r = CE::getRandomVector3Around({10, 10, 10}, 2, 1);
    EXPECT_GE(r.x, 9);
    EXPECT_LE(r.x, 12);
  }
}

struct Reading {
  int count = 0;
  float score = 0;
  std::string title;
  bool done = false;
  std::shared_ptr<int> extra;
  static constexpr auto Fields() {
    return std::make_tuple(std::pair{"count", &Reading::count}, std::pair{"score", &Reading::score},
                           std::pair{"title", &Reading::title}, std::pair{"done", &Reading::done},
                           std::pair{"extra", &Reading::extra});
  }
};

TEST(ComponentExtensionsFields, OnlyFieldsAwayFromTheirDefaultsAreKeptInOrder) {
  Reading r;
  EXPECT_TRUE(CE::GetValidFields(r).empty());
  r.count = 3;
  r.title = "Hi";
  r.done = true;
  EXPECT_EQ(CE::GetValidFields(r),
            (std::vector<ValueNamePair>{{"count", "3"}, {"title", "Hi"}, {"done", "True"}}));
  EXPECT_EQ(CE::GetDefault<int>(), 0);
}

}  // namespace
