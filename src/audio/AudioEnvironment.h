// AudioEnvironment: what the audio components read of the app around them. The save
// record's layer switches, the scene names and the media player live in higher folders,
// so the scene wiring passes them down here once per run (scenes/SceneAudio). Until it
// does, every layer is on, no scene is special and there is no player to stop.
//
// Thread: main thread only. Lifecycle: one per run, fresh with every engine.
#pragma once

#include <functional>
#include <string>

#include "audio/EAudioLayer.h"

struct AudioEnvironment {
  // Whether a layer is on; null counts every layer as on.
  std::function<bool(EAudioLayer)> isLayerOn;
  // The splash scene: the music stays off there.
  std::string splashScene;
  // The tracing game: tagged sounds played at their own volume stay silent there.
  std::string tracingScene;
  // The learning wheel: a tap's pacing ends at once there.
  std::string learningWheelScene;
  // Stops the media player (the back button of the video scene); null: nothing to stop.
  std::function<void()> stopMediaPlayer;

  // This run's environment.
  static AudioEnvironment& Current();

  static bool IsLayerOn(EAudioLayer layer);
  // True when `name` is set and names the active scene.
  static bool ActiveSceneIs(const std::string& name);
};
