/*
 * Looks sounds up by scanning the list from its start, so an entry that repeats an earlier tag is
 * not reached.
 */
#include "audio/AudioComponentData.h"

const AudioComponent* AudioComponentData::GetAudioComponent(const std::string& name) const {
  for (const AudioComponent& entry : audioFiles) {
    if (entry.CustomTriggerTag == name) return &entry;
  }
  return nullptr;
}

std::string AudioComponentData::GetAudioNameTag(const std::string& name) const {
  const AudioComponent* entry = GetAudioComponent(name);
  return entry ? entry->CustomTriggerTag : std::string();
}
