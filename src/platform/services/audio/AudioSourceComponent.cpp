/*
 * Keeps a node's clip, volume and loop settings and passes playback on to an AudioSource that
 * Source() makes when something first has to play. Setters store the value here and forward it if
 * the source exists, so settings made earlier reach it on creation. Play requests first check that
 * the component is enabled and the app is not paused. A pause stops the source, and playOnReturn_
 * carries looping playback over to the return.
 */
#include "platform/services/audio/AudioSourceComponent.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <utility>

#include "platform/runtime/Engine.h"
#include "platform/runtime/Node.h"

namespace lumora {

AudioSourceComponent* AudioSourceComponent::Of(Node* node) {
  if (!node) return nullptr;
  if (auto* found = node->GetComponent<AudioSourceComponent>()) return found;
  return node->AddComponent<AudioSourceComponent>();
}

AudioSource* AudioSourceComponent::Source() {
  if (source_) return source_.get();
  Audio* audio = Audio::Current();
  if (!audio) return nullptr;
  source_ = audio->CreateSource();
  source_->SetClip(clip_);
  source_->SetVolume(volume_);
  source_->SetLoop(loop_);
  source_->SetEnabled(IsActiveAndEnabled());
  return source_.get();
}

void AudioSourceComponent::SetClip(std::shared_ptr<AudioClip> clip) {
  clip_ = std::move(clip);
  if (source_) source_->SetClip(clip_);
}

void AudioSourceComponent::Play() {
  if (!IsActiveAndEnabled()) return;
  if (GetEngine().AppPaused()) {
    // A looping clip waits for the return; a one-time clip is dropped, and also cancels a restart
    // already pending.
    playOnReturn_ = loop_;
    return;
  }
  if (AudioSource* source = Source()) source->Play();
}

void AudioSourceComponent::PlayOneShot(const std::shared_ptr<AudioClip>& clip, float scale) {
  if (!IsActiveAndEnabled() || GetEngine().AppPaused()) return;
  if (AudioSource* source = Source()) source->PlayOneShot(clip, scale);
}

void AudioSourceComponent::PlayOneShotAtVolume(const std::shared_ptr<AudioClip>& clip,
                                               float volume) {
  if (!IsActiveAndEnabled() || GetEngine().AppPaused()) return;
  if (AudioSource* source = Source()) source->PlayOneShotAtVolume(clip, volume);
}

void AudioSourceComponent::Stop() {
  playOnReturn_ = false;
  if (source_) source_->Stop();
}

void AudioSourceComponent::OnAppPause(bool paused) {
  if (paused) {
    // Read before Stop(), which ends the voices and clears playOnReturn_; the flag is set only
    // afterwards.
    const bool music = loop_ && IsPlaying();
    Stop();
    playOnReturn_ = music;
    return;
  }
  // Cleared before Play(), which may set it again if the engine still counts as paused.
  if (!std::exchange(playOnReturn_, false)) return;
  Play();
}

bool AudioSourceComponent::IsPlaying() {
  return source_ && source_->IsPlaying();
}

std::vector<float> AudioSourceComponent::Levels() {
  return source_ ? source_->Levels() : std::vector<float>{};
}

void AudioSourceComponent::SetVolume(float volume) {
  volume_ = std::clamp(volume, 0.0f, 1.0f);
  if (source_) source_->SetVolume(volume_);
}

void AudioSourceComponent::SetLoop(bool loop) {
  loop_ = loop;
  if (source_) source_->SetLoop(loop);
}

void AudioSourceComponent::DumpFields(nlohmann::json& node) const {
  node["clip"] = clip_ ? nlohmann::json(clip_->Name()) : nlohmann::json(nullptr);
  // Asking also forgets ended voices, so a dump may release their clips.
  node["playing"] = source_ && source_->IsPlaying();
}

void AudioSourceComponent::OnEnabled() {
  if (source_) source_->SetEnabled(true);
}

void AudioSourceComponent::OnDisabled() {
  if (source_) source_->SetEnabled(false);
}

void AudioSourceComponent::OnDestroyed() {
  source_.reset();
}

}  // namespace lumora
