/*
 * Creates the data holder on first request and returns the same one while it exists. Its node sits
 * under a persistent "SingletonObjects" container, which is reused if found.
 */
#include "common/GameDataHolder.h"

#include <exception>

#include "common/SingletonSupport.h"
#include "platform/core/Log.h"
#include "platform/runtime/Engine.h"

namespace {
struct HolderState {
  lumora::Ref<GameDataHolder> holder;
};
}  // namespace

GameDataHolder* GameDataHolder::Instance() {
  auto& state = singleton_support::PerRun<HolderState>();
  if (!singleton_support::IsAbsent(state.holder)) return state.holder.Get();
  try {
    lumora::Engine& engine = lumora::Engine::Get();
    lumora::Node* container = engine.FindNode("SingletonObjects");
    if (!container) container = lumora::Node::Create("SingletonObjects");
    container->MarkPersistent();
    lumora::Node* child = lumora::Node::Create("_GameData_Deserialize");
    state.holder = child->AddComponent<GameDataHolder>();
    child->SetParent(container);
  } catch (const std::exception&) {
    lumora::Log::Error("______Unable to create Game json object Exception");
    // The reference may already be set when a later step throws; clearing it lets the next call
    // try again.
    state.holder.Reset();
  }
  return state.holder.Get();
}
