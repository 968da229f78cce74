/*
 * Checks how handlers are added to an Event, removed from it and called. Member handlers are
 * identified by object and function together, lambdas by the token that Add returns. A call works
 * on the handlers present when it started, so handlers may change the event while it runs, and
 * those of a destroyed component are passed over.
 */
#include "platform/runtime/Event.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/runtime/Engine.h"

namespace lumora {
namespace {

struct Label {
  std::vector<std::string> texts;
  void SetText(const std::string& t) { texts.push_back(t); }
  // A second function with the same signature, to show that removing SetText from an object leaves
  // its other handler in place.
  void Other(const std::string& t) { texts.push_back("other " + t); }
};

TEST(Event, MemberHandlersAreRemovedByTheSamePairAndLambdasByToken) {
  Event<const std::string&> changed;
  changed.Invoke("nobody listens");  // empty: nothing happens
  Label a, b;
  changed.Add(&a, &Label::SetText);
  changed.Add(&a, &Label::Other);
  changed.Add(&b, &Label::SetText);
  std::vector<std::string> seen;
  EventToken token = changed.Add([&](const std::string& t) { seen.push_back(t); });
  changed.Invoke("1");
  EXPECT_TRUE(changed.Remove(&a, &Label::SetText));
  // Removing a handler twice is harmless and reports false.
  EXPECT_FALSE(changed.Remove(&a, &Label::SetText));
  EXPECT_TRUE(changed.Remove(token));
  EXPECT_FALSE(changed.Remove(token));
  changed.Invoke("2");
  EXPECT_EQ(a.texts, (std::vector<std::string>{"1", "other 1", "other 2"}));
  EXPECT_EQ(b.texts, (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(seen, (std::vector<std::string>{"1"}));
  changed.Clear();
  EXPECT_TRUE(changed.Empty());
  changed.Invoke("3");
  EXPECT_EQ(b.texts.size(), 2u);
}

TEST(Event, ChangesDuringACallTakeEffectFromTheNextCall) {
  Event<> event;
  std::vector<std::string> calls;
  // Captured by reference and filled in only after the first handler is added, so that handler
  // sees the real token when it runs.
  EventToken second = 0;
  event.Add([&] {
    calls.push_back("first");
    event.Remove(second);
    event.Add([&] { calls.push_back("added"); });
  });
  second = event.Add([&] { calls.push_back("second"); });
  event.Invoke();
  // The second handler still runs although the first has just removed it, and the added one has to
  // wait.
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
  calls.clear();
  event.Invoke();
  // This call adds another handler as well, but only the one from the first call runs.
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "added"}));
}

TEST(Event, MemberHandlerOfADestroyedComponentIsSkipped) {
  struct Listener : Component {
    int calls = 0;
    void Hear() { ++calls; }
  };
  Engine engine;
  Event<> event;
  Node* node = Node::Create("n");
  auto* listener = node->AddComponent<Listener>();
  // Points into the component, so it may be read only before the node is destroyed.
  int* calls = &listener->calls;
  event.Add(listener, &Listener::Hear);
  event.Invoke();
  EXPECT_EQ(*calls, 1);
  node->Destroy();
  // Destroy alone is not enough here: the frame carries the destruction through before the event
  // is invoked again.
  engine.RunFrame();
  event.Invoke();  // must not touch the freed listener (the sanitizer build checks this)
}

}  // namespace
}  // namespace lumora
