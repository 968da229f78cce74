/*
 * Checks scene loading, templates, frame phases and the limits of Run. Scenes and templates are
 * registered as builder functions under a name, and loading or instantiating by name runs the
 * builder. The tests then look at the resulting nodes, at event lines gathered in a vector, and at
 * the frame in which things happen. Old scene nodes vanish from lookups at once but live until the
 * end of the frame, so several checks come in pairs around RunFrame.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/runtime/Engine.h"

namespace lumora {
namespace {

struct Marker : Component {};

// One scene leaves behind both an ordinary root and a persistent one, so a following load shows
// which of them survives.
void RegisterTwoScenes(Engine& engine) {
  engine.RegisterScene("Splash", [](Scene&) {
    Node::Create("SplashRoot")->AddComponent<Marker>();
    Node::Create("Kept")->MarkPersistent();
  });
  engine.RegisterScene("Video", [](Scene&) { Node::Create("VideoRoot"); });
}

TEST(Scene, LoadReplacesTheSceneButKeepsPersistentRootsAndRaisesEvents) {
  Engine engine;
  RegisterTwoScenes(engine);
  std::vector<std::string> events;
  engine.ActiveSceneChanged().Add([&](Scene& from, Scene& to) {
    events.push_back("changed " + from.Name() + "->" + to.Name());
  });
  engine.SceneLoaded().Add([&](Scene& s) { events.push_back("loaded " + s.Name()); });

  ASSERT_TRUE(engine.LoadScene("Splash").ok());
  EXPECT_EQ(engine.ActiveScene().Name(), "Splash");
  // A reference rather than a raw pointer, because it turns null when the node is destroyed and
  // can be compared after that.
  Ref<Node> splashRoot = engine.FindNode("SplashRoot");
  ASSERT_TRUE(splashRoot);
  engine.RunFrame();

  ASSERT_TRUE(engine.LoadScene("Video").ok());
  EXPECT_EQ(engine.FindNode("SplashRoot"), nullptr) << "old nodes are not found after a load";
  EXPECT_NE(splashRoot, nullptr) << "but they are destroyed only at the end of the frame";
  EXPECT_EQ(engine.FindComponent<Marker>(), nullptr);
  engine.RunFrame();
  EXPECT_EQ(splashRoot, nullptr);
  EXPECT_NE(engine.FindNode("Kept"), nullptr);
  EXPECT_NE(engine.FindNode("VideoRoot"), nullptr);
  // The first "from" name is empty because the engine starts in an unnamed scene. For each load
  // the change event comes before the loaded event.
  EXPECT_EQ(events, (std::vector<std::string>{"changed ->Splash", "loaded Splash",
                                              "changed Splash->Video", "loaded Video"}));
}

TEST(Scene, BackgroundLoadCompletesInALaterFrameAndCanBeHeldBack) {
  Engine engine;
  RegisterTwoScenes(engine);
  auto load = engine.LoadSceneInBackground("Video");
  ASSERT_NE(load, nullptr);
  // Has to be set before the first frame runs, or the load could activate the scene there.
  load->SetAllowActivation(false);
  EXPECT_FALSE(load->IsDone());
  engine.RunFrames(3);
  EXPECT_FALSE(load->IsDone());
  // A held load stops at 0.9; the rest is reached once activation is allowed.
  EXPECT_FLOAT_EQ(load->Progress(), 0.9f);
  EXPECT_EQ(engine.ActiveScene().Name(), "");

  std::uint64_t resumedAt = 0;
  // The lambda captures nothing and takes its data as parameters: a coroutine frame copies
  // parameters, while captures would stay in the temporary lambda, which is gone before the task
  // resumes.
  engine.StartTask([](Engine& e, std::shared_ptr<SceneLoad> l, std::uint64_t& at) -> Task {
    co_await l;
    at = e.FrameCount();
  }(engine, load, resumedAt));
  load->SetAllowActivation(true);
  engine.RunFrame();
  EXPECT_TRUE(load->IsDone());
  EXPECT_EQ(engine.ActiveScene().Name(), "Video");
  // Three frames passed while the load was held, so activation and the waiting task's resumption
  // both fall in frame 4.
  EXPECT_EQ(resumedAt, 4u);
}

TEST(Scene, UnknownScenesAndTemplatesFailWithALoggedError) {
  Engine engine;
  ScopedLogCapture log;
  EXPECT_FALSE(engine.LoadScene("Nowhere").ok());
  EXPECT_EQ(engine.LoadSceneInBackground("Nowhere"), nullptr);
  EXPECT_EQ(engine.Instantiate("Nothing"), nullptr);
  EXPECT_TRUE(log->Contains(LogLevel::Error, "scene 'Nowhere' is not registered"));
  EXPECT_TRUE(log->Contains(LogLevel::Error, "template 'Nothing' is not registered"));
}

TEST(Scene, TemplatesBuildUnderTheParentAndPurgeHooksRunOnRelease) {
  Engine engine;
  engine.RegisterTemplate("Toast", [](Node* parent) {
    Node* toast = Node::Create("Toast", parent);
    Node::Create("Label", toast);
    // The returned node is what Instantiate hands to its caller, so the builder returns the top
    // node and not the label.
    return toast;
  });
  Node* canvas = Node::Create("Canvas");
  Node* toast = engine.Instantiate("Toast", canvas);
  ASSERT_NE(toast, nullptr);
  EXPECT_EQ(toast->Parent(), canvas);
  EXPECT_EQ(canvas->Find("Toast/Label"), toast->Child(0));

  int purged = 0;
  EventToken token = engine.PurgeHooks().Add([&] { ++purged; });
  engine.ReleaseUnusedAssets();
  engine.PurgeHooks().Remove(token);
  // The hook was removed by its token, so this second release must leave the count at 1.
  engine.ReleaseUnusedAssets();
  EXPECT_EQ(purged, 1);
}

TEST(Scene, PhaseHooksRunInFrameOrderAndQuitHooksOnce) {
  Engine engine;
  struct Probe : Component {
    std::vector<std::string>* j;
    void OnUpdate() override { j->push_back("update"); }
    void OnLateUpdate() override { j->push_back("late"); }
  };
  std::vector<std::string> journal;
  // The pointer has to be set before the first frame, since the hooks use it without a null check.
  Node::Create("n")->AddComponent<Probe>()->j = &journal;
  engine.InputPhase().Add([&] { journal.push_back("input"); });
  engine.RenderPhase().Add([&] { journal.push_back("render"); });
  engine.QuitHooks().Add([&] { journal.push_back("quit"); });
  engine.RunFrame();
  engine.Quit();
  EXPECT_EQ(engine.Run(5), 0) << "a quit requested before Run ends it before any frame";
  // Run has already shut the engine down; the single "quit" below shows that a second shutdown
  // does not call the hooks again.
  engine.Shutdown();
  EXPECT_EQ(journal, (std::vector<std::string>{"input", "update", "late", "render", "quit"}));
}

TEST(Scene, RunForStopsAtTheGivenAppTime) {
  Engine engine;
  EXPECT_EQ(engine.Run(2.0), 0);
  // The default rate is 60 frames a second, so 2.0 s of app time takes 2 * 60 = 120 frames.
  EXPECT_EQ(engine.FrameCount(), 120u);
  EXPECT_TRUE(engine.IsShutDown());
}

}  // namespace
}  // namespace lumora
