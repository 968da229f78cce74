// AudioSourceComponent: an audio source carried by a node, the "audio source" that screens,
// buttons and the music manager play through.
//
// Thread: main thread only. Lifecycle: the source is made on first use from the Audio
// attached to the engine (Audio::Current()); while none is attached the component is
// silent: nothing plays and IsPlaying() is false. Disabling the component (or its node)
// stops what it plays, and nothing starts while it is disabled; it ends with the node.
// While the app is paused (its screen hidden) nothing plays either: a pause stops every
// sound, and a looping main clip (music) that played, or was asked to, starts again after.
// Timing: IsPlaying() reads the audio clock (the engine's unscaled time once the Audio is
// attached), so a clip "plays" for its length with or without a device.
// Ownership: clips are shared (see Audio.h); the component keeps its main clip alive.
#pragma once

#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <vector>

#include "platform/runtime/Component.h"
#include "platform/services/audio/Audio.h"

namespace lumora {

class AudioSourceComponent : public Component {
 public:
  // The node's source, added when it has none.
  static AudioSourceComponent* Of(Node* node);

  void SetClip(std::shared_ptr<AudioClip> clip);
  const std::shared_ptr<AudioClip>& Clip() const { return clip_; }

  // Starts the main clip from its beginning (looping when set).
  void Play();
  // Plays `clip` once over what plays, at this source's volume × `scale`.
  void PlayOneShot(const std::shared_ptr<AudioClip>& clip, float scale = 1);
  // Plays `clip` once at `volume`, leaving this source's volume as it is.
  void PlayOneShotAtVolume(const std::shared_ptr<AudioClip>& clip, float volume);
  void Stop();
  bool IsPlaying();
  // The volume of each sound that plays, oldest first (see AudioSource::Levels).
  std::vector<float> Levels();

  void SetVolume(float volume);
  float Volume() const { return volume_; }
  void SetLoop(bool loop);
  bool Loop() const { return loop_; }

  // Adds "clip" (the main clip's name, or null) and "playing".
  void DumpFields(nlohmann::json& node) const override;

 protected:
  void OnAppPause(bool paused) override;
  void OnEnabled() override;
  void OnDisabled() override;
  void OnDestroyed() override;

 private:
  // The source, made from the attached Audio on first need; null while there is none.
  AudioSource* Source();

  std::unique_ptr<AudioSource> source_;
  std::shared_ptr<AudioClip> clip_;
  float volume_ = 1;
  bool loop_ = false;
  bool playOnReturn_ = false;  // the looping main clip, stopped by the app's pause
};

}  // namespace lumora
