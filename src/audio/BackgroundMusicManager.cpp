/*
 * Keeps one looping source in step with the music switch. While enabled it listens for scene
 * changes, and each change goes through OnValueChange, which starts or stops the source from the
 * switch's present state.
 */
#include "audio/BackgroundMusicManager.h"

#include "audio/AudioEnvironment.h"
#include "platform/runtime/Engine.h"

void BackgroundMusicManager::OnCreated() {
  GenericManager::OnCreated();
  audioSource = lumora::AudioSourceComponent::Of(GetNode());
  // The music is one clip played round and round.
  audioSource->SetLoop(true);
}

void BackgroundMusicManager::OnEnabled() {
  GetEngine().ActiveSceneChanged().Add(this, &BackgroundMusicManager::OnActiveSceneChanged);
}

void BackgroundMusicManager::OnDisabled() {
  // Pairs with the Add in OnEnabled, so a disabled manager hears no scene changes.
  GetEngine().ActiveSceneChanged().Remove(this, &BackgroundMusicManager::OnActiveSceneChanged);
}

void BackgroundMusicManager::OnActiveSceneChanged(lumora::Scene&, lumora::Scene&) {
  OnValueChange();
}

void BackgroundMusicManager::PlayAudio() {
  if (!AudioEnvironment::IsLayerOn(EAudioLayer::Music) || !audioSource) return;
  // Leaves a running loop alone, so a scene change does not send the music back to its beginning.
  if (audioSource->IsPlaying()) return;
  if (AudioEnvironment::ActiveSceneIs(EScenes::Splash)) return;
  audioSource->SetClip(bgAudioClip);
  audioSource->Play();
}

void BackgroundMusicManager::StopAudio() {
  if (audioSource) audioSource->Stop();
}

void BackgroundMusicManager::OnValueChange() {
  if (AudioEnvironment::IsLayerOn(EAudioLayer::Music)) {
    PlayAudio();
  } else {
    StopAudio();
  }
}
