// BackgroundMusicManager: the persistent music player. It plays `bgAudioClip` on its own
// looping source in every scene but the splash, whenever the music layer is on; callers
// stop it while a video plays and start it again after. Each change of the active scene
// asks again (OnValueChange). Put it on a node of its own: the singleton base moves that
// node under the persistent container.
#pragma once

#include <memory>

#include "common/GenericSingleton.h"
#include "platform/runtime/Scene.h"
#include "platform/services/audio/AudioSourceComponent.h"

class BackgroundMusicManager : public GenericManager<BackgroundMusicManager> {
 public:
  lumora::Ref<lumora::AudioSourceComponent> audioSource;
  std::shared_ptr<lumora::AudioClip> bgAudioClip;

  // Starts the music unless the music layer is off, it already plays, or the splash
  // scene is active.
  void PlayAudio();
  void StopAudio();
  // Plays the music when the music layer is on, otherwise stops it.
  void OnValueChange();

 protected:
  void OnCreated() override;
  void OnEnabled() override;
  void OnDisabled() override;

 private:
  void OnActiveSceneChanged(lumora::Scene& previous, lumora::Scene& next);
};
