// SoundLibrary: the app's clips by name, synthesised at start (ClipSynth) and decoded by
// the app's Audio. The app makes one per run and makes it current; scenes fill their
// sound lists and the music manager from it.
//
// Thread: main thread only. Ownership: the library holds its clips; Find() shares them.
// Errors: Load() fails only when the mixer cannot decode a clip.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/core/Result.h"
#include "platform/services/audio/Audio.h"

class SoundLibrary {
 public:
  static lumora::Result<std::unique_ptr<SoundLibrary>> Load(lumora::Audio& audio);
  ~SoundLibrary();
  SoundLibrary(const SoundLibrary&) = delete;
  SoundLibrary& operator=(const SoundLibrary&) = delete;

  // The library of this run, or null; MakeCurrent() sets it until this library goes.
  static SoundLibrary* Current();
  void MakeCurrent();

  // The clip named `name` (SoundNames), or null.
  std::shared_ptr<lumora::AudioClip> Find(const std::string& name) const;
  size_t Size() const { return clips_.size(); }

 private:
  SoundLibrary() = default;
  std::map<std::string, std::shared_ptr<lumora::AudioClip>> clips_;
};
