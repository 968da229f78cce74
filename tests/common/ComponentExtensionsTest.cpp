/*
 * Exercises helpers that query, copy and destroy nodes in a tree, along with small text and vector
 * functions. The tree tests create an engine, build nodes under a root and compare names in order,
 * because the order of the results is part of what is checked. The pure text and vector checks
 * need no engine.
 */
#include "common/ComponentExtensions.h"

#include <gtest/gtest.h>

#include "platform/runtime/Engine.h"

namespace {

using lumora::Engine;
using lumora::Node;
using lumora::Vec3;
namespace CE = ComponentExtensions;

std::vector<std::string> Names(const std::vector<Node*>& nodes) {
  std::vector<std::string> out;
  for (Node* n : nodes)
    out.push_back(n->Name());
  return out;
}

TEST(ComponentExtensions, ChildrenQueriesAreDepthFirst) {
  Engine engine;
  Node* root = Node::Create("root");
  Node* a = Node::Create("a", root);
  Node::Create("a1", a);
  Node* b = Node::Create("b", root);
  Node::Create("b1", b);
  Node::Create("b2", b);
  b->SetActive(false);

  EXPECT_EQ(Names(CE::GetAllChildren(root)),
            (std::vector<std::string>{"a", "a1", "b", "b1", "b2"}));
  EXPECT_TRUE(CE::GetAllChildren(nullptr).empty());
  EXPECT_EQ(Names(CE::GetActiveChilds(root)), (std::vector<std::string>{"a"}));
  EXPECT_EQ(Names(CE::GetDeactiveChilds(root)), (std::vector<std::string>{"b"}));
  EXPECT_EQ(Names(CE::GetSecondLevelChildren(root)), (std::vector<std::string>{"b1", "b2"}));
  // Results follow the order of the names asked for, not that of the tree, and the unknown zz is
  // dropped.
  EXPECT_EQ(Names(CE::FindGameObjectsInChildren(root, {"b2", "zz", "a1"})),
            (std::vector<std::string>{"b2", "a1"}));

  CE::SetActiveWithChildren(root, false);
  // ActiveSelf reads the node's own flag, so this would fail if only the root had been switched
  // off.
  EXPECT_FALSE(root->Find("a/a1")->ActiveSelf());
  CE::ChangeLayersRecursively(root, "UI");
  EXPECT_EQ(root->Find("b/b2")->Layer(), 5);

  std::vector<Node*> list = {a, b};
  EXPECT_TRUE(CE::RemoveAndDestroyObject(list, a));
  EXPECT_FALSE(CE::RemoveAndDestroyObject(list, a));
  CE::DestroyChildren(b);
  // A frame runs first, so the check doesn't depend on destruction taking effect at once.
  engine.RunFrame();
  EXPECT_EQ(Names(CE::GetAllChildren(root)), (std::vector<std::string>{"b"}));
}

TEST(ComponentExtensions, AddChildCopiesATemplateResetAndActive) {
  Engine engine;
  // The template starts shifted, scaled and inactive, so a reset that AddChild left out would
  // show.
  engine.RegisterTemplate("Item", [](Node* parent) {
    Node* item = Node::Create("Item", parent);
    item->SetLocalPosition({5, 5, 5});
    item->SetLocalScale({3, 3, 3});
    item->SetActive(false);
    return item;
  });
  Node* content = Node::Create("content");
  content->SetLayer(5);
  content->SetLocalPosition({100, 0, 0});
  Node* first = CE::AddChild(content, "Item");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Parent(), content);
  EXPECT_EQ(first->LocalPosition(), (Vec3{0, 0, 0}));
  EXPECT_EQ(first->LocalScale(), Vec3::One());
  EXPECT_EQ(first->Layer(), 5);
  EXPECT_TRUE(first->ActiveSelf());

  Node* sibling = CE::AddSibling(first, "Item");
  EXPECT_EQ(sibling->SiblingIndex(), 1);
  auto many = CE::AddChildren(content, "Item", lumora::KeepWorld::No, false, "Row", 2);
  EXPECT_EQ(Names(many), (std::vector<std::string>{"Row_0", "Row_1"}));
  EXPECT_FALSE(many[1]->ActiveSelf());
  EXPECT_EQ(CE::AddChild(content, "Unknown"), nullptr);
}

TEST(ComponentExtensions, TextAndVectorHelpers) {
  EXPECT_EQ(CE::RemoveSpaceAndSymbol("Baby Shark! (v2)_x"), "BabySharkv2_x");
  EXPECT_EQ(CE::RemoveSpaceAndSymbol(""), "");
  EXPECT_EQ(CE::SpacesFromCamel("playVideoNow"), "Play Video Now");
  EXPECT_EQ(CE::SpacesFromCamel("Already Spaced"), "Already Spaced");

  // The 3 is a distance from the first point, not a fraction of the way. Equal points give no
  // direction, and the point itself is expected back.
  Vec3 p = CE::PointBetweenTwoVectors({0, 0, 0}, {10, 0, 0}, 3);
  EXPECT_FLOAT_EQ(p.x, 3);
  EXPECT_EQ(CE::PointBetweenTwoVectors({1, 1, 1}, {1, 1, 1}, 3), (Vec3{1, 1, 1}));
  // Mirroring about x = 5 gives 2 * 5 - 2 = 8, and from the other side 2 * 5 - 5.5 = 4.5.
  EXPECT_FLOAT_EQ(CE::ReflectAlongXAxis({2, 7, 0}, {5, 0, 0}).x, 8);
  EXPECT_FLOAT_EQ(CE::ReflectAlongXAxis({5.5f, 7, 0}, {5, 0, 0}).x, 4.5f);
  EXPECT_FLOAT_EQ(CE::ReflectAlongYAxis({2, 7, 0}, {0, 5, 0}).y, 3);

  Engine engine;
  Node* n = Node::Create("n");
  n->SetLocalPosition({2, 0, 9});
  // Adding 1 to x and y turns the scale (1, 1, 1) into (2, 2, 1). Their squared lengths are 3 and
  // 9, so x moves out by sqrt(9 / 3), from 2 to about 3.46.
  CE::ScaleAround(n, 1, {0, 0, 0});
  EXPECT_EQ(n->LocalScale(), (Vec3{2, 2, 1}));
  EXPECT_NEAR(n->LocalPosition().x, 2 * std::sqrt(9.0f / 3.0f), 1e-4);
  EXPECT_EQ(n->LocalPosition().z, 0);
  CE::ChangeY(n, 4);
  CE::AddToX(n, 1);
  EXPECT_FLOAT_EQ(CE::GetYPos(n), 4);
}

}  // namespace
