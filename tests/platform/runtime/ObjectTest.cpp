/*
 * Checks that callbacks bound weakly to a component reach it while it exists and do nothing once
 * it has been destroyed.
 */
#include "platform/runtime/Object.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/runtime/Component.h"
#include "platform/runtime/Engine.h"
#include "platform/runtime/Node.h"

namespace lumora {
namespace {

class Counter : public Component {
 public:
  void Add(int n) { calls.push_back("add " + std::to_string(n)); }
  void Say(const std::string& what, int n) { calls.push_back(what + " " + std::to_string(n)); }
  // Not zero, so a real answer differs from the default that a dead object gives.
  int Total() const { return 7; }
  std::vector<std::string> calls;
};

TEST(BindWeak, CallsThroughTheHandleUntilTheObjectIsGone) {
  Engine engine;
  Node* node = Node::Create("n");
  auto* counter = node->AddComponent<Counter>();
  std::function<void(int)> add = BindWeak(counter, &Counter::Add);
  // Binds through a Ref and fixes the first argument, leaving only the number to the caller.
  std::function<void(int)> say = BindWeak(Ref<Counter>(counter), &Counter::Say, std::string("hi"));
  std::function<int()> total = BindWeak(counter, &Counter::Total);
  add(1);
  say(2);
  EXPECT_EQ(total(), 7);
  EXPECT_EQ(counter->calls, (std::vector<std::string>{"add 1", "hi 2"}));

  node->Destroy();
  add(3);  // destruction is deferred: the object still answers in this frame
  EXPECT_EQ(counter->calls.size(), 3u);
  // The deferred destruction is carried out by this frame; from here on the callbacks find no
  // object.
  engine.RunFrame();
  add(4);
  say(5);
  EXPECT_EQ(total(), 0) << "a destroyed object answers the default value";
}

}  // namespace
}  // namespace lumora
