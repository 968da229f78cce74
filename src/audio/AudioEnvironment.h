// AudioEnvironment: what the audio components read of the app around them: the save
// record's layer switches and the active scene. Main thread only.
#pragma once

#include <string>

#include "storage/LocalSaveData.h"
#include "ui/EScenes.h"

struct AudioEnvironment {
  // The save record's switch for `layer`; a switch the record lacks counts as on.
  static bool IsLayerOn(EAudioLayer layer);
  // True when `name` names the active scene.
  static bool ActiveSceneIs(const std::string& name);
  static bool ActiveSceneIs(EScenes scene) { return ActiveSceneIs(GetDescription(scene)); }
};
