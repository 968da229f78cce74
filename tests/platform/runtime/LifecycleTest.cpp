/*
 * Pins down which hooks a component receives and in what order, from creation to engine teardown.
 * A recording component appends a labelled line per hook to a shared journal, and the tests drive
 * the engine frame by frame and compare that journal with the expected lines. Further tests follow
 * what references and name lookups see while nodes are destroyed, hidden or kept across scenes.
 * The journal has to outlive the engine, because teardown still calls hooks that write to it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/runtime/Engine.h"

namespace lumora {
namespace {

using Journal = std::vector<std::string>;

// Writes "<label>:<hook>" for every hook it receives; optional actions run inside hooks.
class Recorder : public Component {
 public:
  // Holds the journal by reference, so the caller's journal must live until the component is
  // destroyed.
  Recorder(Journal& journal, std::string label) : journal_(journal), label_(std::move(label)) {}
  std::function<void(Recorder&)> onUpdate;
  std::function<void(Recorder&)> onFirstActive;
  // Set to false to keep the fixed, update and late lines out of the journal; the other hooks are
  // still written, and onUpdate still runs.
  bool recordFrames = true;

 protected:
  void OnCreated() override { Note("created"); }
  void OnEnabled() override { Note("enabled"); }
  void OnFirstActive() override {
    Note("firstActive");
    if (onFirstActive) onFirstActive(*this);
  }
  void OnFixedStep() override {
    if (recordFrames) Note("fixed");
  }
  void OnUpdate() override {
    // The line is written before the action runs, so whatever the action causes comes after
    // "update" in the journal.
    if (recordFrames) Note("update");
    if (onUpdate) onUpdate(*this);
  }
  void OnLateUpdate() override {
    if (recordFrames) Note("late");
  }
  void OnDisabled() override { Note("disabled"); }
  void OnDestroyed() override { Note("destroyed"); }
  void OnAppPause(bool paused) override { Note(paused ? "paused" : "resumed"); }
  void OnAppQuit() override { Note("quit"); }

 private:
  void Note(const char* hook) { journal_.push_back(label_ + ":" + hook); }
  Journal& journal_;
  std::string label_;
};

TEST(Lifecycle, HookOrderAcrossALife) {
  struct Case {
    const char* name;
    std::function<void(Engine&, Journal&)> run;
    Journal expected;
  };
  const std::vector<Case> cases = {
      {"created and enabled inside AddComponent, first active before the first update",
       [](Engine& e, Journal& j) {
         Node* n = Node::Create("n");
         n->AddComponent<Recorder>(j, "a");
         j.push_back("returned");
         e.SetFrameRate(100);  // 0.01 s frames: a fixed step every second frame
         e.RunFrames(2);
       },
       {"a:created", "a:enabled", "returned", "a:firstActive", "a:update", "a:late", "a:fixed",
        "a:update", "a:late"}},
      {"inactive node: created only; activation enables and starts it",
       [](Engine& e, Journal& j) {
         Node* n = Node::Create("n");
         // Deactivated before the component is added, so creation is noted but enabling waits for
         // the activation below.
         n->SetActive(false);
         auto* r = n->AddComponent<Recorder>(j, "a");
         r->recordFrames = false;
         e.RunFrame();
         j.push_back("activate");
         n->SetActive(true);
         // Enabling happens inside SetActive, but the first-active hook needs this frame to run.
         e.RunFrame();
       },
       {"a:created", "activate", "a:enabled", "a:firstActive"}},
      {"destroy is deferred to the end of the frame: no more frame hooks, then disabled and "
       "destroyed",
       [](Engine& e, Journal& j) {
         Node* n = Node::Create("n");
         auto* r = n->AddComponent<Recorder>(j, "a");
         r->onUpdate = [&j](Recorder& self) {
           // Frame lines are still recorded here, so the missing "a:late" in the expected list
           // shows that a node marked for destruction gets no late update even in the same frame.
           self.GetNode()->Destroy();
           j.push_back("destroy called");
         };
         e.RunFrames(2);
       },
       {"a:created", "a:enabled", "a:firstActive", "a:update", "destroy called", "a:disabled",
        "a:destroyed"}},
      {"a component added during an update starts and updates in the next frame",
       [](Engine& e, Journal& j) {
         Node* n = Node::Create("n");
         auto* r = n->AddComponent<Recorder>(j, "a");
         r->recordFrames = false;
         r->onUpdate = [&j](Recorder& self) {
           self.onUpdate = nullptr;
           self.GetNode()->AddComponent<Recorder>(j, "b");
         };
         e.RunFrame();
         j.push_back("frame 2");
         // At the default 60 frames a second, two frames add up to about 0.033 s, which passes the
         // 0.02 s fixed step. That is why "b:fixed" appears in this frame, and before "b:update".
         e.RunFrame();
       },
       {"a:created", "a:enabled", "a:firstActive", "b:created", "b:enabled", "frame 2",
        "b:firstActive", "b:fixed", "b:update", "b:late"}},
      {"parent deactivation disables parents before children, reactivation re-enables",
       [](Engine& e, Journal& j) {
         Node* parent = Node::Create("p");
         Node* child = Node::Create("c", parent);
         parent->AddComponent<Recorder>(j, "p")->recordFrames = false;
         child->AddComponent<Recorder>(j, "c")->recordFrames = false;
         e.RunFrame();
         parent->SetActive(false);
         // Only the effective state changes: the child's own flag stays true, which is what lets
         // it come back when the parent does.
         EXPECT_FALSE(child->ActiveInHierarchy());
         EXPECT_TRUE(child->ActiveSelf());
         parent->SetActive(true);
         // This frame adds nothing to the expected list: being enabled again does not repeat the
         // first-active hook.
         e.RunFrame();
       },
       {"p:created", "p:enabled", "c:created", "c:enabled", "p:firstActive", "c:firstActive",
        "p:disabled", "c:disabled", "p:enabled", "c:enabled"}},
      {"pause, resume and quit reach every component, inactive ones too",
       [](Engine& e, Journal& j) {
         Node* n = Node::Create("n");
         n->AddComponent<Recorder>(j, "a")->recordFrames = false;
         Node* off = Node::Create("off");
         off->SetActive(false);
         off->AddComponent<Recorder>(j, "b");
         e.SetAppPaused(true);
         // Repeats the state already set, so the journal gets one "paused" line per component, not
         // two.
         e.SetAppPaused(true);
         e.SetAppPaused(false);
         e.Shutdown();
         e.Shutdown();
       },
       {"a:created", "a:enabled", "b:created", "a:paused", "b:paused", "a:resumed", "b:resumed",
        "a:quit", "b:quit"}},
      {"destroying a component alone keeps its node and siblings",
       [](Engine& e, Journal& j) {
         Node* n = Node::Create("n");
         auto* a = n->AddComponent<Recorder>(j, "a");
         n->AddComponent<Recorder>(j, "b")->recordFrames = false;
         a->recordFrames = false;
         // Destroyed before its first frame, so "a:firstActive" never appears. Its disabled and
         // destroyed lines come at the end of the frame, after "b:firstActive".
         a->Destroy();
         e.RunFrame();
         EXPECT_EQ(n->Components().size(), 1u);
         // The component left over must be the one that lookup by type returns, not the destroyed
         // one.
         EXPECT_EQ(n->GetComponent<Recorder>(), n->Components()[0].get());
       },
       {"a:created", "a:enabled", "b:created", "b:enabled", "b:firstActive", "a:disabled",
        "a:destroyed"}},
  };
  for (const Case& c : cases) {
    Journal journal;
    {
      // The inner block ends the engine's life while the journal still exists, so teardown hooks
      // have somewhere to write.
      Engine engine;
      c.run(engine, journal);
    }
    // Engine teardown adds quit and destruction hooks; compare the prefix the case drove.
    ASSERT_GE(journal.size(), c.expected.size()) << c.name;
    // The size check above must come first, since a journal shorter than the expected list would
    // put this end iterator out of range.
    Journal head(journal.begin(), journal.begin() + static_cast<long>(c.expected.size()));
    EXPECT_EQ(head, c.expected) << c.name;
  }
}

TEST(Lifecycle, EngineTeardownQuitsThenDisablesAndDestroysEverything) {
  Journal journal;
  {
    Engine engine;
    Node::Create("n")->AddComponent<Recorder>(journal, "a")->recordFrames = false;
    engine.RunFrame();
    // Drops the creation and first-frame lines, leaving just what the engine's destructor causes.
    journal.clear();
  }
  EXPECT_EQ(journal, (Journal{"a:quit", "a:disabled", "a:destroyed"}));
}

TEST(Lifecycle, RefIsNullOnlyAfterTheFrameOfDestroyEnds) {
  // Declared before the engine and therefore destroyed after it, as the recorder may write until
  // the engine is gone.
  Journal journal;
  Engine engine;
  Node* n = Node::Create("n");
  auto* r = n->AddComponent<Recorder>(journal, "a");
  Ref<Node> nodeRef(n);
  Ref<Recorder> componentRef(r);
  Ref<Node> seenAtLateUpdate;
  bool nonNullAfterDestroy = false;
  r->onUpdate = [&](Recorder& self) {
    self.GetNode()->Destroy();
    // Read inside the update, in the same frame as Destroy: the objects still exist, so the
    // references must not be null yet.
    nonNullAfterDestroy = nodeRef != nullptr && componentRef != nullptr;
    EXPECT_TRUE(nodeRef->IsDestroying());
    EXPECT_EQ(engine.FindNode("n"), nullptr) << "a node being destroyed is no longer found";
  };
  engine.RunFrame();
  EXPECT_TRUE(nonNullAfterDestroy);
  // RunFrame has returned, so the deferred destruction is done; the component's reference clears
  // together with that of its node.
  EXPECT_TRUE(nodeRef == nullptr);
  EXPECT_TRUE(componentRef == nullptr);
  EXPECT_FALSE(componentRef);
  EXPECT_TRUE(engine.ActiveScene().Roots().empty());
}

TEST(Lifecycle, FindByNameAndTypeSeesActiveNodesOfEveryLoadedScene) {
  Journal journal;  // outlives the engine, whose teardown still reports hooks
  Engine engine;
  Node* kept = Node::Create("Kept");
  // Puts this root among the persistent ones, so the lookups below have to search beyond the
  // active scene.
  kept->MarkPersistent();
  Node* child = Node::Create("Child", kept);
  child->AddComponent<Recorder>(journal, "a");
  Node* hidden = Node::Create("Hidden");
  hidden->AddComponent<Recorder>(journal, "b");
  // Hidden after its component was added: the component exists, yet lookups by name and by type
  // must both skip it.
  hidden->SetActive(false);

  EXPECT_EQ(engine.FindNode("Child"), child);
  // A slash makes the name a path, matched from parent to child; "Kept/Nope" below fails although
  // its first part exists.
  EXPECT_EQ(engine.FindNode("Kept/Child"), child);
  EXPECT_EQ(engine.FindNode("Hidden"), nullptr);
  EXPECT_EQ(engine.FindNode("Kept/Nope"), nullptr);
  EXPECT_EQ(engine.FindComponent<Recorder>(), child->GetComponent<Recorder>());
  EXPECT_EQ(engine.FindComponents<Recorder>().size(), 1u);
  // The child was never marked itself; it counts as persistent through its root.
  EXPECT_TRUE(child->IsPersistent());
  // Ids grow in the order of creation, and the child was created after its parent.
  EXPECT_GT(child->InstanceId(), kept->InstanceId());
}

}  // namespace
}  // namespace lumora
