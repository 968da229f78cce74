#include "audio/SceneAudio.h"

#include "audio/AudioEnvironment.h"
#include "audio/BackgroundMusicManager.h"
#include "audio/SoundLibrary.h"
#include "audio/SoundNames.h"

namespace scenes {
namespace {

// The drag sparkle's sound plays under the others.
constexpr float kDragVolume = 0.5f;

std::shared_ptr<lumora::AudioClip> Clip(const char* name) {
  SoundLibrary* library = SoundLibrary::Current();
  return library ? library->Find(name) : nullptr;
}

}  // namespace

std::shared_ptr<AudioComponentData> AppSoundList() {
  auto list = std::make_shared<AudioComponentData>();
  for (const char* tag :
       {SoundNames::OnClick, SoundNames::OnArrow, SoundNames::OnNoInternetConnection,
        SoundNames::Rhymes, SoundNames::Drag, SoundNames::OnDownload, SoundNames::OnBreakTime}) {
    AudioComponent entry;
    entry.CustomTriggerTag = tag;
    entry.ClipToPlay = Clip(tag);
    if (tag == SoundNames::Drag) entry.Volume = kDragVolume;
    list->audioFiles.push_back(std::move(entry));
  }
  return list;
}

BackgroundMusicManager* StartBackgroundMusic() {
  // Found, or made on a node of its own, which the singleton base keeps across scenes.
  BackgroundMusicManager* manager = BackgroundMusicManager::Instance();
  if (!manager->bgAudioClip) manager->bgAudioClip = Clip(SoundNames::BackgroundMusic);
  manager->PlayAudio();
  return manager;
}

}  // namespace scenes
