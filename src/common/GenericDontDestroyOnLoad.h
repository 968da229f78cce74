// GenericDontDestroyOnLoad<T>: one T behind a static Instance(); the instance's object is
// made persistent at the first read. Later copies are destroyed in their creation step
// with "Deleting duplicate - <instance id> <name>". OnLevelLoaded(scene) runs after every
// scene load. Derived types that override OnCreated, OnDestroyed or OnAppQuit call these
// first. Main thread only; no lock.
#pragma once

#include <string>

#include "common/DontDestroyOnLoad.h"
#include "common/SingletonSupport.h"
#include "platform/core/Log.h"
#include "platform/runtime/Engine.h"

template <typename T>
class GenericDontDestroyOnLoad : public lumora::Component {
 public:
  static T* Instance() {
    auto& state = State();
    if (!singleton_support::IsAbsent(state._instance)) return state._instance.Get();
    state._instance = lumora::Engine::Get().FindComponent<T>();
    if (singleton_support::IsAbsent(state._instance)) {
      lumora::Node* node = lumora::Node::Create();
      T* created = node->template AddComponent<T>();
      state._instance = created;
      node->SetName(singleton_support::ShortTypeName<T>());
      state.isSpawnedAlready = true;
    }
    if (T* instance = state._instance.Get()) {
      instance->GetNode()->template AddComponent<DontDestroyOnLoad>();
    }
    return state._instance.Get();
  }
  static void SetInstance(T* instance) { State()._instance = instance; }
  static bool HasInstance() { return !singleton_support::IsAbsent(State()._instance); }
  static bool IsDestroyed() { return singleton_support::IsAbsent(State()._instance); }

 protected:
  virtual bool IsPersistant() const { return true; }
  virtual void OnLevelLoaded(lumora::Scene& /*scene*/) {}

  // Creation step.
  void OnCreated() override {
    if (!IsPersistant()) return;
    auto& state = State();
    if (state.isSpawnedAlready) {
      lumora::Log::Info("Deleting duplicate - " + std::to_string(GetNode()->InstanceId()) + " " +
                        GetNode()->Name());
      GetNode()->Destroy();
    } else {
      state.firstSpawned = this;
    }
    state.isSpawnedAlready = true;
    // Added as (object, member): skipped once this component is gone, even when a derived
    // destruction step does not unsubscribe.
    GetEngine().SceneLoaded().Add(this, &GenericDontDestroyOnLoad::LevelLoaded);
  }
  // Destruction step. NOTE: as in GenericSingleton, the loss of the first instance lets a
  // later copy take its place.
  void OnDestroyed() override {
    GetEngine().SceneLoaded().Remove(this, &GenericDontDestroyOnLoad::LevelLoaded);
    auto& state = State();
    if (state.firstSpawned == this) {
      state.firstSpawned.Reset();
      state.isSpawnedAlready = false;
    }
  }
  // Quit step.
  void OnAppQuit() override { State()._instance.Reset(); }

 private:
  struct StaticState {
    lumora::Ref<T> _instance;
    bool isSpawnedAlready = false;
    lumora::Ref<lumora::Component> firstSpawned;
  };
  static StaticState& State() { return singleton_support::PerRun<StaticState>(); }
  void LevelLoaded(lumora::Scene& scene) { OnLevelLoaded(scene); }
};
