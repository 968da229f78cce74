// AudioComponentData: a sound list, made with the scenes and shared by the controllers
// that play from it. Tags match exactly (case-sensitive); the first entry with a tag wins.
#pragma once

#include <string>
#include <vector>

#include "audio/AudioComponent.h"

class AudioComponentData {
 public:
  std::vector<AudioComponent> audioFiles;

  // The first entry tagged `name`, or null. The pointer lives as long as `audioFiles`
  // is not changed.
  const AudioComponent* GetAudioComponent(const std::string& name) const;
  // That entry's tag, or "" when there is none.
  std::string GetAudioNameTag(const std::string& name) const;
};
