/*
 * Checks the singleton base classes against a live Engine, using a small component type derived
 * from each base. A test builds its own Engine on the stack and reads the accessor within that
 * engine's lifetime, because reading may create a node there. Removal shows up only after a frame,
 * so the tests call RunFrame() between destroying something and looking at what is left. The same
 * component types serve several tests, so the expectations also rely on a new Engine starting
 * without the instances of the previous one.
 */
#include "common/Singleton.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/DontDestroyOnLoad.h"
#include "common/GameDataHolder.h"
#include "common/GenericDontDestroyOnLoad.h"
#include "common/GenericSingleton.h"
#include "common/Singletond.h"
#include "platform/core/Log.h"
#include "platform/runtime/Engine.h"

namespace singleton_test {

struct Loader : Singleton<Loader> {};
struct Performance : GenericSingleton<Performance> {};
struct SaveOwner : GenericSingleton<SaveOwner> {
 protected:
  // This answer decides the parent of the created node: true puts it under "PersistantSingletons",
  // while Performance, which keeps the default, lands under "NonPersistantSingletons".
  bool IsPersistant() const override { return true; }
};
struct Music : GenericManager<Music> {};
struct Connectivity : GenericDontDestroyOnLoad<Connectivity> {
  // Scene names in the order the callback delivered them, so a test can tell which loads this
  // instance heard and how often.
  std::vector<std::string> levels;

 protected:
  void OnLevelLoaded(lumora::Scene& scene) override { levels.push_back(scene.Name()); }
};
struct Single : Singletond<Single> {};

}  // namespace singleton_test

namespace {

using namespace singleton_test;
using lumora::Engine;
using lumora::LogLevel;
using lumora::Node;
using lumora::Ref;
using lumora::ScopedLogCapture;

TEST(GenericSingleton, ReadingCreatesAnObjectUnderTheContainerOfItsKind) {
  Engine engine;
  Performance* perf = Performance::Instance();
  SaveOwner* save = SaveOwner::Instance();
  ASSERT_NE(perf, nullptr);
  ASSERT_NE(save, nullptr);
  EXPECT_EQ(Performance::Instance(), perf);
  EXPECT_TRUE(Performance::HasInstance());

  EXPECT_EQ(perf->GetNode()->Name(), "Performance");
  EXPECT_EQ(perf->GetNode()->Parent()->Name(), "NonPersistantSingletons");
  EXPECT_FALSE(perf->GetNode()->IsPersistent());

  Node* container = save->GetNode()->Parent();
  EXPECT_EQ(save->GetNode()->Name(), "SaveOwner");
  ASSERT_EQ(container->Name(), "PersistantSingletons");
  // The marker component sits on the container, yet the child below reports itself persistent as
  // well.
  EXPECT_NE(container->GetComponent<DontDestroyOnLoad>(), nullptr);
  EXPECT_TRUE(save->GetNode()->IsPersistent());
  EXPECT_EQ(Music::Instance()->GetNode()->Parent(), container) << "one shared container";
}

// The two scopes are two engine runs. In the first the component is destroyed by hand, in the
// second the engine shuts down; after either, reading gives null and a warning instead of a new
// object.
TEST(Singleton, CreatesAPersistentNamedObjectAndShutsDownForGood) {
  // Declared outside both scopes so that the count runs on: two warnings from the first run plus
  // one from the second make three.
  ScopedLogCapture log;
  const std::string warning =
      "[Singleton] Instance 'singleton_test.Loader' already destroyed. Returning null.";
  {
    Engine engine;
    Loader* loader = Loader::Instance();
    ASSERT_NE(loader, nullptr);
    EXPECT_EQ(loader->GetNode()->Name(), "singleton_test.Loader (Singleton)");
    EXPECT_TRUE(loader->GetNode()->IsPersistent());
    EXPECT_EQ(Loader::Instance(), loader);

    loader->Destroy();
    engine.RunFrame();
    EXPECT_EQ(Loader::Instance(), nullptr);
    // The repeated read is deliberate: the warning is logged per read, not once per run, hence the
    // count of 2.
    EXPECT_EQ(Loader::Instance(), nullptr);
    EXPECT_EQ(log->Count(warning), 2u);
  }
  {
    Engine engine;  // a new run starts fresh
    // The component has to exist before the first read, otherwise Instance() would create its own
    // node with the "(Singleton)" name.
    Node::Create("placed")->AddComponent<Loader>();
    Loader* found = Loader::Instance();
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->GetNode()->Name(), "placed") << "an existing component is found";
    engine.Shutdown();
    EXPECT_EQ(Loader::Instance(), nullptr);
    EXPECT_EQ(log->Count(warning), 3u);
  }
}

TEST(GenericManager, ReloadingASceneDeletesTheDuplicateAndKeepsTheFirst) {
  Engine engine;
  ScopedLogCapture log;
  engine.RegisterScene("Menu", [](lumora::Scene&) {
    Node::Create("MusicHolder")->AddComponent<Music>();
    Node::Create("Perf")->AddComponent<Performance>();
  });
  ASSERT_TRUE(engine.LoadScene("Menu").ok());
  // Ref is used instead of a raw pointer because the second load destroys the first Performance;
  // the Ref then compares equal to null, where a raw pointer would dangle.
  Ref<Music> first = Music::Instance();
  Ref<Performance> firstPerf = Performance::Instance();
  engine.RunFrame();
  EXPECT_FALSE(log->Contains("Deleting duplicate"));

  ASSERT_TRUE(engine.LoadScene("Menu").ok());
  EXPECT_TRUE(log->Contains(LogLevel::Info, "Deleting duplicate"));
  EXPECT_NE(Performance::Instance(), firstPerf.Get())
      << "a non-persistent read after the load sees the new scene's component";
  // The duplicate is reported during the load, but the components are counted only after a frame
  // has passed.
  engine.RunFrame();
  EXPECT_EQ(engine.FindComponents<Music>().size(), 1u);
  EXPECT_EQ(Music::Instance(), first.Get());
  EXPECT_EQ(firstPerf, nullptr);
  EXPECT_EQ(Performance::Instance(), engine.FindComponent<Performance>());
}

TEST(GenericManager, AfterTheFirstInstanceIsDestroyedALaterCopyTakesItsPlace) {
  Engine engine;
  ScopedLogCapture log;
  Music* first = Music::Instance();
  first->GetNode()->Destroy();
  engine.RunFrame();
  // Instance() is not read between the destruction and this line, since a read can itself create
  // an object and this copy would then be the duplicate.
  Music* second = Node::Create("again")->AddComponent<Music>();
  engine.RunFrame();
  EXPECT_FALSE(log->Contains("Deleting duplicate"));
  EXPECT_EQ(Music::Instance(), second);
}

TEST(GenericDontDestroyOnLoad, FirstReadMakesItPersistentAndLaterCopiesAreDeleted) {
  Engine engine;
  ScopedLogCapture log;
  engine.RegisterScene(
      "Splash", [](lumora::Scene&) { Node::Create("Internet")->AddComponent<Connectivity>(); });
  ASSERT_TRUE(engine.LoadScene("Splash").ok());
  Connectivity* first = Connectivity::Instance();
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->GetNode()->IsPersistent());
  EXPECT_NE(first->GetNode()->GetComponent<DontDestroyOnLoad>(), nullptr);

  ASSERT_TRUE(engine.LoadScene("Splash").ok());
  // The persistent first instance is no longer among the active scene's roots, so root 0 is the
  // new copy. Its id must be read before the next frame, which deletes the copy.
  Node* copy = engine.ActiveScene().Roots()[0].get();
  std::string expected = "Deleting duplicate - " + std::to_string(copy->InstanceId()) + " Internet";
  EXPECT_TRUE(log->Contains(LogLevel::Info, expected)) << expected;
  engine.RunFrame();
  EXPECT_EQ(engine.FindComponents<Connectivity>().size(), 1u);
  EXPECT_EQ(Connectivity::Instance(), first);
  // Created while the first load built the scene, it hears that load and the next.
  EXPECT_EQ(first->levels, (std::vector<std::string>{"Splash", "Splash"}));
}

TEST(Singletond, ASecondComponentRemovesOnlyItself) {
  Engine engine;
  Single* first = Single::instance();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetNode()->Name(), "singleton_test.Single");
  EXPECT_TRUE(first->GetNode()->IsPersistent());

  Node* other = Node::Create("other");
  other->AddComponent<Single>();
  engine.RunFrame();
  EXPECT_EQ(Single::instance(), first);
  EXPECT_NE(engine.FindNode("other"), nullptr);
  // Only the surplus component goes; its node stays in the scene with an empty component list,
  // unlike the duplicates of GenericDontDestroyOnLoad, which are deleted along with their node.
  EXPECT_TRUE(other->Components().empty());
}

TEST(GameDataHolder, LivesOnAChildOfThePersistentContainer) {
  Engine engine;
  GameDataHolder* holder = GameDataHolder::Instance();
  ASSERT_NE(holder, nullptr);
  EXPECT_EQ(GameDataHolder::Instance(), holder);
  Node* child = holder->GetNode();
  EXPECT_EQ(child->Name(), "_GameData_Deserialize");
  ASSERT_NE(child->Parent(), nullptr);
  EXPECT_EQ(child->Parent()->Name(), "SingletonObjects");
  EXPECT_TRUE(child->IsPersistent());
}

}  // namespace
