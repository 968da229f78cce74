/*
 * Synthesises each app clip, encodes it as WAV and has the mixer decode it into a map by name. The
 * global gCurrent only points at the library in use and does not own it.
 */
#include "audio/SoundLibrary.h"

#include "audio/ClipSynth.h"

namespace {
SoundLibrary* gCurrent = nullptr;
}  // namespace

lumora::Result<std::unique_ptr<SoundLibrary>> SoundLibrary::Load(lumora::Audio& audio) {
  std::unique_ptr<SoundLibrary> library(new SoundLibrary());
  for (const synth::SynthClip& clip : synth::MakeAppClips()) {
    const std::vector<std::uint8_t> wav = synth::EncodeWav(clip.samples);
    auto loaded = audio.LoadClip(wav.data(), wav.size(), clip.name);
    if (!loaded) return lumora::Error{loaded.message()};
    library->clips_[clip.name] = std::move(*loaded);
  }
  return library;
}

SoundLibrary::~SoundLibrary() {
  // Another library may have become current since, and its pointer must stay.
  if (gCurrent == this) gCurrent = nullptr;
}

SoundLibrary* SoundLibrary::Current() {
  return gCurrent;
}

void SoundLibrary::MakeCurrent() {
  gCurrent = this;
}

std::shared_ptr<lumora::AudioClip> SoundLibrary::Find(const std::string& name) const {
  auto found = clips_.find(name);
  return found == clips_.end() ? nullptr : found->second;
}
