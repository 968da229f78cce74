// Singletond<T>: one T behind a static instance(); a second T component removes only
// itself (its object stays). The instance's object is persistent.
#pragma once

#include "common/SingletonSupport.h"
#include "platform/runtime/Engine.h"

template <typename T>
class Singletond : public lumora::Component {
 public:
  static T* instance() {
    if (singleton_support::IsAbsent(State()._instance)) {
      lumora::Node* node = lumora::Node::Create(singleton_support::FullTypeName<T>());
      node->template AddComponent<T>();
    }
    return State()._instance.Get();
  }

 protected:
  // Creation step. Derived types that override it call this first.
  void OnCreated() override {
    auto& state = State();
    if (!singleton_support::IsAbsent(state._instance)) {
      Destroy();
      return;
    }
    state._instance = static_cast<T*>(this);
    GetNode()->MarkPersistent();
  }

 private:
  struct StaticState {
    lumora::Ref<T> _instance;
  };
  static StaticState& State() { return singleton_support::PerRun<StaticState>(); }
};
