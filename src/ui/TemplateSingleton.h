// TemplateSingleton<T>: the plumbing shared by the persistent UI singletons that are made
// from a template on first use (the dialog box, the toast, the scene loader). Instance()
// finds the component in the scene, or instantiates the template under a persistent holder
// node, and names the copy after the type; a second copy made later destroys itself in
// OnCreated (IsDuplicate). The state lives once per type and run (singleton_support::PerRun).
// Main thread only. Instance() returns a pointer into the scene graph that is valid until
// the object is destroyed (hold a Ref across frames).
#pragma once

#include "common/DontDestroyOnLoad.h"
#include "common/SingletonSupport.h"
#include "platform/runtime/Engine.h"
#include "platform/runtime/Node.h"
#include "ui/UiTemplates.h"

template <typename T>
class TemplateSingleton {
 public:
  struct State {
    lumora::Ref<T> instance;
    lumora::Ref<lumora::Node> container;
    bool isSpawnedAlready = false;
  };

  static State& Get() { return singleton_support::PerRun<State>(); }

  // The persistent holder node `containerName`, found by name or made.
  static lumora::Node* Container(const char* containerName) {
    State& s = Get();
    if (singleton_support::IsAbsent(s.container)) {
      lumora::Node* found = lumora::Engine::Get().FindNode(containerName);
      if (!found) {
        found = lumora::Node::Create(containerName);
        found->AddComponent<DontDestroyOnLoad>();
      }
      s.container = found;
    }
    return s.container.Get();
  }

  // The instance, made from `templateName` under the holder when the scene has none;
  // null when the template cannot be made.
  static T* Instance(const char* templateName, const char* containerName) {
    State& s = Get();
    if (singleton_support::IsAbsent(s.instance)) {
      lumora::Engine& engine = lumora::Engine::Get();
      T* found = engine.FindComponent<T>();
      if (!found) {
        EnsureUiTemplates(engine);
        if (lumora::Node* made = engine.Instantiate(templateName, Container(containerName))) {
          found = made->template GetComponent<T>();
          made->SetName(singleton_support::ShortTypeName<T>());
        }
      }
      s.instance = found;
      if (found) found->GetNode()->SetParent(Container(containerName));
    }
    s.isSpawnedAlready = true;
    return s.instance.Get();
  }

  // For OnCreated: whether a copy was spawned before this one (the caller then destroys
  // its node); from now on every later copy is one.
  static bool IsDuplicate() {
    State& s = Get();
    const bool duplicate = s.isSpawnedAlready;
    s.isSpawnedAlready = true;
    return duplicate;
  }

  static void Forget() { Get().instance.Reset(); }
};
