// SoundLibrary: the app's clips by name, synthesised at start (ClipSynth) and decoded by
// the app's Audio. The app makes one per run and makes it current; scenes fill their
// sound lists and the music manager from it.
//
// Thread: main thread only. The synthesis runs on a thread of its own ("sound-synth")
// from Load() on, so that the first frame does not wait for it; the first Find() or
// Size() waits for it if it is still running, then has the mixer decode the clips.
// Ownership: the library holds its clips; Find() shares them; `audio` must outlive it.
// Errors: a clip the mixer cannot decode is logged and left out.
#pragma once

#include <cstdint>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <vector>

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
  size_t Size() const;

 private:
  struct Wav {
    std::string name;
    std::vector<std::uint8_t> bytes;
  };
  SoundLibrary() = default;
  // Decodes the synthesised clips the first time they are asked for.
  void Ready() const;

  lumora::Audio* audio_ = nullptr;
  mutable std::future<std::vector<Wav>> synthesis_;
  mutable std::map<std::string, std::shared_ptr<lumora::AudioClip>> clips_;
};
