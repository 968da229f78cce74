/*
 * Checks the arithmetic and bookkeeping of the node tree: world placement through parents, moving
 * nodes between parents, persistence and layer names. The transform tests set local values on a
 * parent and child and compare the world values that result, with small tolerances. The hierarchy
 * test counts enable and disable hooks while one node moves between inactive and active parents.
 */
#include "platform/runtime/Node.h"

#include <gtest/gtest.h>

#include "platform/core/Log.h"
#include "platform/runtime/Engine.h"

namespace lumora {
namespace {

void ExpectNear(Vec3 a, Vec3 b) {
  EXPECT_NEAR(a.x, b.x, 1e-4);
  EXPECT_NEAR(a.y, b.y, 1e-4);
  EXPECT_NEAR(a.z, b.z, 1e-4);
}

TEST(NodeTransform, WorldPlacementComposesThroughParents) {
  Engine engine;
  Node* parent = Node::Create("p");
  parent->SetLocalPosition({10, 0, 0});
  parent->SetLocalEulerAngles({0, 0, 90});
  parent->SetLocalScale({2, 2, 1});
  Node* child = Node::Create("c", parent);
  child->SetLocalPosition({1, 0, 0});

  // The child's (1, 0, 0) is scaled to (2, 0, 0), turned by 90 degrees to (0, 2, 0), then shifted
  // by (10, 0, 0).
  ExpectNear(child->Position(), {10, 2, 0});
  ExpectNear(child->LossyScale(), {2, 2, 1});
  EXPECT_NEAR(child->EulerAngles().z, 90, 1e-3);
  ExpectNear(parent->InverseTransformPoint(child->Position()), {1, 0, 0});

  child->SetPosition({10, 4, 0});
  // The way back: the offset from the parent is (0, 4, 0), turned back to (4, 0, 0) and divided by
  // the scale 2.
  ExpectNear(child->LocalPosition(), {2, 0, 0});
}

TEST(NodeTransform, ReparentingKeepsOrResetsWorldPlacement) {
  Engine engine;
  Node* a = Node::Create("a");
  a->SetLocalPosition({5, 5, 0});
  a->SetLocalScale({2, 2, 2});
  Node* b = Node::Create("b");
  b->SetLocalPosition({1, 1, 0});

  b->SetParent(a, KeepWorld::Yes);
  ExpectNear(b->Position(), {1, 1, 0});
  // World placement is kept, so the local position becomes (1 - 5) / 2 = -2 on x and y.
  ExpectNear(b->LocalPosition(), {-2, -2, 0});
  ExpectNear(b->LossyScale(), {1, 1, 1});

  Node* c = Node::Create("c");
  c->SetLocalPosition({1, 1, 0});
  c->SetParent(a, KeepWorld::No);
  // Local values are kept instead, so the parent moves the node to 5 + 2 * 1 = 7.
  ExpectNear(c->Position(), {7, 7, 0});
  EXPECT_EQ(a->ChildCount(), 2u);
  EXPECT_EQ(c->SiblingIndex(), 1);
  c->SetAsFirstSibling();
  EXPECT_EQ(a->Child(0), c);

  ScopedLogCapture log;
  // The new parent is a child of this node, which would make a cycle; the call is refused with an
  // error and the node stays a root.
  a->SetParent(c);
  EXPECT_EQ(a->Parent(), nullptr);
  EXPECT_TRUE(log->Contains(LogLevel::Error, "descendant"));
}

TEST(NodeHierarchy, ReparentingUnderAnInactiveNodeDisablesAndPersistenceMovesToRoot) {
  Engine engine;
  struct Flag : Component {
    int enables = 0, disables = 0;
    void OnEnabled() override { ++enables; }
    void OnDisabled() override { ++disables; }
  };
  Node* off = Node::Create("off");
  off->SetActive(false);
  Node* n = Node::Create("n");
  auto* flag = n->AddComponent<Flag>();
  n->SetParent(off);
  EXPECT_FALSE(n->ActiveInHierarchy());
  EXPECT_EQ(flag->disables, 1);
  EXPECT_FALSE(flag->IsActiveAndEnabled());

  Node* holder = Node::Create("holder");
  holder->SetLocalPosition({3, 0, 0});
  n->SetParent(holder, KeepWorld::No);
  // The first enable came from adding the component, the second from moving under an active
  // parent.
  EXPECT_EQ(flag->enables, 2);
  n->MarkPersistent();
  // Persistence applies to a root, so the node leaves its parent, which itself stays unmarked. The
  // world position survives the move.
  EXPECT_EQ(n->Parent(), nullptr);
  EXPECT_TRUE(n->IsPersistent());
  EXPECT_FALSE(holder->IsPersistent());
  ExpectNear(n->Position(), {3, 0, 0});
  EXPECT_EQ(engine.PersistentScene().Roots().size(), 1u);
}

TEST(NodeLayers, BuiltInAndNewNames) {
  EXPECT_EQ(LayerFromName("UI"), 5);
  EXPECT_EQ(LayerFromName("Default"), 0);
  int custom = LayerFromName("Particles");
  // Unknown names get a new layer from 8 up, and asking again returns the same number.
  EXPECT_GE(custom, 8);
  EXPECT_EQ(LayerFromName("Particles"), custom);
  EXPECT_EQ(LayerName(custom), "Particles");
}

}  // namespace
}  // namespace lumora
