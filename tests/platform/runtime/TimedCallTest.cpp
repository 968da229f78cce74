/*
 * Drives named timed calls on a component with a stepped engine clock and compares the frames in
 * which they fire. The calls belong to their component: they can be cancelled by name or all
 * together, and they end when the node is destroyed but not when it is deactivated.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/runtime/Engine.h"

namespace lumora {
namespace {

struct Caller : Component {};

TEST(TimedCall, FiresOnceAtItsTimeAndCancelsByNameOrAll) {
  Engine engine;
  auto* c = Node::Create("n")->AddComponent<Caller>();
  std::vector<std::pair<std::string, std::uint64_t>> fired;
  auto note = [&](const char* what) {
    return [&fired, &engine, what] { fired.emplace_back(what, engine.FrameCount()); };
  };
  c->CallAfter("hide", 0.5, note("hide"));
  c->CallAfter("cancelled", 0.25, note("cancelled"));
  // This call does not replace the first "hide": one fires at 0.5 s while the other stays pending
  // for 1.0 s.
  c->CallAfter("hide", 1.0, note("hide late"));
  c->CallRepeating("tick", 0.1, 0.2, note("tick"));
  EXPECT_TRUE(c->HasPendingCall("cancelled"));
  c->CancelCall("cancelled");
  EXPECT_FALSE(c->HasPendingCall("cancelled"));
  engine.Advance(0.5);
  // 0.1, 0.3, 0.5 s: frames 6, 18, 30 at 60 fps.
  EXPECT_EQ(fired, (std::vector<std::pair<std::string, std::uint64_t>>{
                       {"tick", 6}, {"tick", 18}, {"hide", 30}, {"tick", 30}}));
  EXPECT_TRUE(c->HasPendingCall("hide")) << "the second call with the same name remains";
  c->CancelAllCalls();
  EXPECT_FALSE(c->HasPendingCalls());
  engine.Advance(1);
  EXPECT_EQ(fired.size(), 4u);
}

TEST(TimedCall, SurvivesDeactivationAndEndsWithItsOwner) {
  Engine engine;
  Node* n = Node::Create("n");
  auto* c = n->AddComponent<Caller>();
  int calls = 0;
  c->CallAfter("a", 0.1, [&] { ++calls; });
  c->CallAfter("b", 0.5, [&] { ++calls; });
  n->SetActive(false);
  engine.Advance(0.2);
  // "a" fell due at 0.1 s on an inactive node and still ran; "b", due at 0.5 s, goes with the
  // node.
  EXPECT_EQ(calls, 1);
  n->Destroy();
  engine.Advance(1);
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace lumora
