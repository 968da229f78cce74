// The synthesised clips decoded by the real mixer (dummy driver).
#include <gtest/gtest.h>

#include "audio/ClipSynth.h"
#include "audio/SoundLibrary.h"
#include "platform/services/audio/Audio.h"

namespace {

// Loads the synthesised clips through the library on an audio object without a device, compares
// each name and length with the samples it was made from, and follows the current library from
// none to set and back to none.
TEST(SoundLibrary, EveryClipDecodesAtItsLengthAndTheLibraryIsTheRunsUntilItGoes) {
  auto audio = lumora::Audio::Create(lumora::AudioDevice::None);
  ASSERT_TRUE(audio.ok()) << audio.message();
  auto library = SoundLibrary::Load(**audio);
  ASSERT_TRUE(library.ok()) << library.message();
  const auto clips = synth::MakeAppClips();
  EXPECT_EQ((*library)->Size(), clips.size());
  for (const auto& clip : clips) {
    SCOPED_TRACE(clip.name);
    auto loaded = (*library)->Find(clip.name);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->Name(), clip.name);
    EXPECT_NEAR(loaded->Length(), static_cast<double>(clip.samples.size()) / synth::kSampleRate,
                1e-4);
  }
  EXPECT_EQ((*library)->Find("nothing"), nullptr);

  EXPECT_EQ(SoundLibrary::Current(), nullptr);
  (*library)->MakeCurrent();
  EXPECT_EQ(SoundLibrary::Current(), library->get());
  // Destroying the library has to clear the current pointer, or Current() would hand out a dead
  // object.
  library->reset();
  EXPECT_EQ(SoundLibrary::Current(), nullptr);
}

}  // namespace
