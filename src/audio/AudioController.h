// AudioController: plays the tagged sounds of a sound list on one audio source, with a
// completion when a sound has had time to finish. Each screen that makes sounds holds one.
//
// A tag resolves when the list has an entry with that tag and the entry has a clip; a tag
// that does not resolve, or a sound layer that is off, plays nothing, and the completion
// then runs at once, so a caller that waits for a sound is never left waiting.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "audio/AudioComponentData.h"
#include "platform/runtime/Component.h"
#include "platform/services/audio/AudioSourceComponent.h"

class AudioController : public lumora::Component {
 public:
  // The sound list; null behaves as an empty list.
  std::shared_ptr<AudioComponentData> audioData;

  void TriggerAudio(const std::string& tag) { TriggerAudio(tag, nullptr); }
  // Cuts off what plays (see the .cpp), plays the sound once over the source's other
  // sounds at the source's volume, and runs `onComplete` after the clip's length.
  void TriggerAudio(const std::string& tag, std::function<void()> onComplete);
  // Plays the sound once at its entry's volume; the source's own volume is left alone.
  void PlayAudioByTag(const std::string& tag);
  void StopAudio() { StopAudio(nullptr); }
  void StopAudio(const std::function<void()>& onComplete);
  bool IsPlaying();
  // The clip's length in seconds; 0 when the tag does not resolve.
  float GetAudioLength(const std::string& tag) const;

  // The source the sounds play on: the node's own, added on first use.
  lumora::AudioSourceComponent* AudioSource();

 private:
  // The entry of `tag` when it has a clip.
  const AudioComponent* Resolve(const std::string& tag) const;

  lumora::Ref<lumora::AudioSourceComponent> _audioSource;
};
