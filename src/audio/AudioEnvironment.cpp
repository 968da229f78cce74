/*
 * Reads the save record and the engine afresh on each call, so a changed switch or scene counts
 * from the next query.
 */
#include "audio/AudioEnvironment.h"

#include "platform/runtime/Engine.h"
#include "storage/LocalDataManager.h"

bool AudioEnvironment::IsLayerOn(EAudioLayer layer) {
  const auto& toggles = LocalDataManager::Instance()->SaveData.AudioLayerToggle;
  auto found = toggles.find(layer);
  return found == toggles.end() || found->second;
}

bool AudioEnvironment::ActiveSceneIs(const std::string& name) {
  lumora::Engine* engine = lumora::Engine::Current();
  // With no current engine, no name matches.
  return engine && engine->ActiveScene().Name() == name;
}
