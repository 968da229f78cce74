// Shared plumbing of the singleton bases: type names and per-run static state.
//
// Thread: main thread (the bases' scene-graph work is main-thread only). The state of each
// base exists once per component type; it starts fresh for every Engine, so one process can
// host several runs (tests) while a run sees the state live as long as its engine.
#pragma once

#include <cstdint>
#include <string>
#include <typeinfo>

#include "platform/runtime/Component.h"
#include "platform/runtime/Engine.h"

namespace singleton_support {

// "Corvane.Common.GameInitializer": the type with its namespaces, joined by '.'.
template <typename T>
std::string FullTypeName() {
  std::string name = lumora::DemangledTypeName(typeid(T));
  std::string out;
  for (size_t i = 0; i < name.size(); ++i) {
    if (name.compare(i, 2, "::") == 0) {
      out += '.';
      ++i;
    } else {
      out += name[i];
    }
  }
  return out;
}

// "GameInitializer": the type without namespaces.
template <typename T>
std::string ShortTypeName() {
  std::string name = lumora::DemangledTypeName(typeid(T));
  auto pos = name.rfind("::");
  return pos == std::string::npos ? name : name.substr(pos + 2);
}

// The static state `State` of one base for one type, reset when a new Engine starts.
template <typename State>
State& PerRun() {
  static State state;
  static std::uint64_t generation = 0;
  if (generation != lumora::Engine::Generation()) {
    state = State{};
    generation = lumora::Engine::Generation();
  }
  return state;
}

// A reference counts as absent once its object is gone or its destruction has begun.
template <typename T>
bool IsAbsent(const lumora::Ref<T>& ref) {
  return ref == nullptr || ref->IsDestroying();
}

}  // namespace singleton_support
