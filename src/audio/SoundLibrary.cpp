/*
 * Synthesises the app's clips on a worker thread and decodes them on first use. Load starts the
 * work and returns at once; Ready, which Find and Size both call, collects the result, so the
 * first of those calls can block. The clips cross between the threads only through the future, so
 * clips_ needs no lock.
 */
#include "audio/SoundLibrary.h"

#include "audio/ClipSynth.h"
#include "platform/core/Log.h"
#include "platform/core/ThreadName.h"

namespace {
SoundLibrary* gCurrent = nullptr;
}  // namespace

lumora::Result<std::unique_ptr<SoundLibrary>> SoundLibrary::Load(lumora::Audio& audio) {
  std::unique_ptr<SoundLibrary> library(new SoundLibrary());
  library->audio_ = &audio;
  library->synthesis_ = std::async(std::launch::async, [] {
    lumora::NameThisThread("sound-synth");
    std::vector<Wav> wavs;
    for (const synth::SynthClip& clip : synth::MakeAppClips())
      wavs.push_back({clip.name, synth::EncodeWav(clip.samples)});
    return wavs;
  });
  return library;
}

void SoundLibrary::Ready() const {
  // get() leaves the future invalid, so the clips are decoded once and later calls return here.
  if (!synthesis_.valid()) return;
  for (const Wav& wav : synthesis_.get()) {
    auto loaded = audio_->LoadClip(wav.bytes.data(), wav.bytes.size(), wav.name);
    if (!loaded) {
      lumora::Log::Error("the sound " + wav.name + " cannot be decoded: " + loaded.message());
      continue;
    }
    clips_[wav.name] = std::move(*loaded);
  }
}

size_t SoundLibrary::Size() const {
  Ready();
  return clips_.size();
}

SoundLibrary::~SoundLibrary() {
  if (gCurrent == this) gCurrent = nullptr;
}

SoundLibrary* SoundLibrary::Current() {
  return gCurrent;
}

void SoundLibrary::MakeCurrent() {
  gCurrent = this;
}

std::shared_ptr<lumora::AudioClip> SoundLibrary::Find(const std::string& name) const {
  Ready();
  auto found = clips_.find(name);
  return found == clips_.end() ? nullptr : found->second;
}
