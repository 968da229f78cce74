// GenericSingleton<T> and GenericManager<T>: one T behind a static Instance(), kept under a
// container object: "PersistantSingletons" (kept across scene loads) when IsPersistant()
// is true, otherwise "NonPersistantSingletons" (a plain object of the current scene).
//
// A persistent type keeps its first instance; each later copy is destroyed in its creation
// step with the log line "Deleting duplicate". A non-persistent instance dies with its
// scene and the next read finds or creates the next one. Derived types that override
// OnCreated, OnDestroyed or OnAppQuit call these first. Main thread only; no lock.
#pragma once

#include "common/DontDestroyOnLoad.h"
#include "common/SingletonSupport.h"
#include "platform/core/Log.h"
#include "platform/runtime/Engine.h"

template <typename T>
class GenericSingleton : public lumora::Component {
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
    return state._instance.Get();
  }
  static void SetInstance(T* instance) { State()._instance = instance; }
  static bool HasInstance() { return !singleton_support::IsAbsent(State()._instance); }
  static bool IsDestroyed() { return singleton_support::IsAbsent(State()._instance); }

 protected:
  virtual bool IsPersistant() const { return false; }

  // Creation step.
  void OnCreated() override {
    auto& state = State();
    if (!IsPersistant()) {
      GetNode()->SetParent(NonPersistantContainer());
      return;
    }
    if (state.isSpawnedAlready) {
      lumora::Log::Info("Deleting duplicate");
      GetNode()->Destroy();
    } else {
      state.firstSpawned = this;
    }
    GetNode()->SetParent(PersistantContainer());
    state.isSpawnedAlready = true;
  }
  // NOTE: when the first persistent instance itself goes away, a later copy may take its
  // place instead of being deleted as a duplicate of an instance that no longer exists.
  void OnDestroyed() override {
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
    lumora::Ref<lumora::Node> _persistantContainer;
    lumora::Ref<lumora::Node> _nonPersistantContainer;
    lumora::Ref<lumora::Component> firstSpawned;
  };
  static StaticState& State() { return singleton_support::PerRun<StaticState>(); }

  static lumora::Node* PersistantContainer() {
    auto& state = State();
    if (singleton_support::IsAbsent(state._persistantContainer)) {
      lumora::Node* found = lumora::Engine::Get().FindNode("PersistantSingletons");
      if (!found) {
        found = lumora::Node::Create("PersistantSingletons");
        found->AddComponent<DontDestroyOnLoad>();
      }
      state._persistantContainer = found;
    }
    return state._persistantContainer.Get();
  }
  static void SetPersistantContainer(lumora::Node* node) { State()._persistantContainer = node; }
  static lumora::Node* NonPersistantContainer() {
    auto& state = State();
    if (singleton_support::IsAbsent(state._nonPersistantContainer)) {
      lumora::Node* found = lumora::Engine::Get().FindNode("NonPersistantSingletons");
      if (!found) found = lumora::Node::Create("NonPersistantSingletons");
      state._nonPersistantContainer = found;
    }
    return state._nonPersistantContainer.Get();
  }
  static void SetNonPersistantContainer(lumora::Node* node) {
    State()._nonPersistantContainer = node;
  }
};

template <typename T>
class GenericManager : public GenericSingleton<T> {
 protected:
  bool IsPersistant() const override { return true; }
};
