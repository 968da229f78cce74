// Singleton<T>: one T behind a static Instance(), found in the loaded scenes or created as
// a persistent object named "<full type name> (Singleton)".
//
// Once the app quits or any T component is destroyed, Instance() returns null for good
// (this run) and logs a warning each time it is read. The lookup holds a per-type lock;
// it is re-entrant, so a T whose creation step reads Instance() does not deadlock.
// Derived types that override OnAppQuit or OnDestroyed call these first.
#pragma once

#include <mutex>

#include "common/SingletonSupport.h"
#include "platform/core/Log.h"
#include "platform/runtime/Engine.h"

template <typename T>
class Singleton : public lumora::Component {
 public:
  static T* Instance() {
    if (State().m_ShuttingDown) {
      lumora::Log::Warning("[Singleton] Instance '" + singleton_support::FullTypeName<T>() +
                           "' already destroyed. Returning null.");
      return nullptr;
    }
    std::lock_guard<std::recursive_mutex> guard(m_Lock());
    auto& state = State();
    if (singleton_support::IsAbsent(state.m_Instance)) {
      state.m_Instance = lumora::Engine::Get().FindComponent<T>();
    }
    if (singleton_support::IsAbsent(state.m_Instance)) {
      lumora::Node* node = lumora::Node::Create();
      T* created = node->AddComponent<T>();
      state.m_Instance = created;
      node->SetName(singleton_support::FullTypeName<T>() + " (Singleton)");
      node->MarkPersistent();
    }
    return state.m_Instance.Get();
  }

 protected:
  void OnAppQuit() override { State().m_ShuttingDown = true; }
  void OnDestroyed() override { State().m_ShuttingDown = true; }

 private:
  struct StaticState {
    bool m_ShuttingDown = false;
    lumora::Ref<T> m_Instance;
  };
  static StaticState& State() { return singleton_support::PerRun<StaticState>(); }
  static std::recursive_mutex& m_Lock() {
    static std::recursive_mutex lock;
    return lock;
  }
};
