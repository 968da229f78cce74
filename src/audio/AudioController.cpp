#include "audio/AudioController.h"

#include <algorithm>

#include "audio/AudioEnvironment.h"
#include "platform/core/Log.h"
#include "platform/runtime/Node.h"
#include "platform/runtime/Tween.h"

const AudioComponent* AudioController::Resolve(const std::string& tag) const {
  if (!audioData) return nullptr;
  const AudioComponent* entry = audioData->GetAudioComponent(tag);
  // NOTE: an entry without a clip counts as missing, so its completion runs at once
  // instead of after a length of 0 in a later frame.
  return entry && entry->ClipToPlay ? entry : nullptr;
}

lumora::AudioSourceComponent* AudioController::AudioSource() {
  if (!_audioSource) _audioSource = lumora::AudioSourceComponent::Of(GetNode());
  return _audioSource.Get();
}

void AudioController::TriggerAudio(const std::string& tag, std::function<void()> onComplete) {
  lumora::Log::Info("audio1:" + tag);
  // Cut-off: with two or more tagged entries every trigger first stops what plays,
  // whether or not the new sound will play.
  if (audioData && audioData->audioFiles.size() > 1 &&
      std::any_of(audioData->audioFiles.begin() + 1, audioData->audioFiles.end(),
                  [](const AudioComponent& entry) { return !entry.CustomTriggerTag.empty(); })) {
    AudioSource()->Stop();
  }
  const AudioComponent* entry = Resolve(tag);
  if (!entry || !AudioEnvironment::IsLayerOn(EAudioLayer::Sound)) {
    if (onComplete) onComplete();
    return;
  }
  AudioSource()->PlayOneShot(entry->ClipToPlay);
  auto sequence = lumora::MakeSequence();
  sequence->AppendInterval(entry->ClipToPlay->Length());
  sequence->AppendCallback([done = std::move(onComplete)] {
    if (done) done();
  });
}

void AudioController::PlayAudioByTag(const std::string& tag) {
  lumora::Log::Info("audio2::" + tag);
  if (!AudioEnvironment::IsLayerOn(EAudioLayer::Sound)) return;
  if (AudioEnvironment::ActiveSceneIs(EScenes::TracingGame)) return;
  const AudioComponent* entry = Resolve(tag);
  if (!entry) return;
  AudioSource()->PlayOneShotAtVolume(entry->ClipToPlay, entry->Volume <= 0 ? 1 : entry->Volume);
}

void AudioController::StopAudio(const std::function<void()>& onComplete) {
  AudioSource()->Stop();
  if (onComplete) onComplete();
}

bool AudioController::IsPlaying() {
  return AudioSource()->IsPlaying();
}

float AudioController::GetAudioLength(const std::string& tag) const {
  const AudioComponent* entry = Resolve(tag);
  return entry ? static_cast<float>(entry->ClipToPlay->Length()) : 0.0f;
}
