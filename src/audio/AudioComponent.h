// AudioComponent: one entry of a sound list, a tagged clip.
#pragma once

#include <memory>
#include <string>

#include "storage/LocalSaveData.h"
#include "platform/services/audio/Audio.h"

struct AudioComponent {
  std::string CustomTriggerTag;
  bool PlayOnAwake = true;  // not read by playback
  bool DoLoop = true;       // not read by playback
  // Not read by playback: every tagged sound is gated by the sound layer.
  EAudioLayer AudioLayer = EAudioLayer::Sound;
  std::shared_ptr<lumora::AudioClip> ClipToPlay;
  // Read by AudioController::PlayAudioByTag only; 0 or less counts as 1.
  float Volume = 1;
};
