// AudioEnvironment: what the audio components read of the app around them: the save
// record's layer switches, the active scene, and the media player's stop, which the
// playback folder (above this one) passes down through the scene wiring.
//
// Thread: main thread only. Lifecycle: one per run, fresh with every engine; until the
// wiring sets it there is no player to stop.
#pragma once

#include <functional>
#include <string>

#include "storage/LocalSaveData.h"
#include "ui/EScenes.h"

struct AudioEnvironment {
  // Stops the media player (the back button of the video scene); null: nothing to stop.
  std::function<void()> stopMediaPlayer;

  // This run's environment.
  static AudioEnvironment& Current();

  // The save record's switch for `layer`; a switch the record lacks counts as on.
  static bool IsLayerOn(EAudioLayer layer);
  // True when `name` names the active scene.
  static bool ActiveSceneIs(const std::string& name);
  static bool ActiveSceneIs(EScenes scene) { return ActiveSceneIs(GetDescription(scene)); }
};
