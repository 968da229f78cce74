// The app's synthesised clips, measured: they are heard, never clip, start and end in
// silence (no click), and the music loop's ends meet. Each clip is also written as a WAV
// under the build folder's "sounds" so that a person can listen to it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "audio/ClipSynth.h"
#include "audio/SoundNames.h"
#include "platform/services/files/FileSystem.h"

namespace {

struct Measure {
  float peak = 0;
  float rms = 0;
  float largestStep = 0;  // between neighbouring samples
  float seamStep = 0;     // from the last sample back to the first
  double seconds = 0;
};

Measure MeasureClip(const std::vector<float>& s) {
  Measure m;
  double sum = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    m.peak = std::max(m.peak, std::fabs(s[i]));
    sum += static_cast<double>(s[i]) * s[i];
    if (i > 0) m.largestStep = std::max(m.largestStep, std::fabs(s[i] - s[i - 1]));
  }
  m.rms = static_cast<float>(std::sqrt(sum / static_cast<double>(std::max<size_t>(s.size(), 1))));
  if (!s.empty()) m.seamStep = std::fabs(s.front() - s.back());
  m.seconds = static_cast<double>(s.size()) / synth::kSampleRate;
  return m;
}

TEST(ClipSynth, EveryClipIsHeardNeverClipsAndHasNoClickAtItsEnds) {
  const auto clips = synth::MakeAppClips();
  const std::string folder = std::string(LUMORA_BUILD_DIR) + "/sounds";
  std::filesystem::create_directories(folder);

  std::vector<std::string> names;
  for (const auto& clip : clips) {
    SCOPED_TRACE(clip.name);
    names.push_back(clip.name);
    const Measure m = MeasureClip(clip.samples);
    std::printf("%-24s %6.2f s  peak %.3f  rms %.3f  largest step %.3f  seam %.5f\n",
                clip.name.c_str(), m.seconds, m.peak, m.rms, m.largestStep, m.seamStep);
    EXPECT_GT(m.rms, 0.02f) << "too quiet to hear";
    EXPECT_LE(m.peak, synth::kSoundPeak + 1e-4f);
    EXPECT_LT(m.peak, 0.9f) << "no headroom";
    // A click is a jump far beyond what the sound's own motion makes.
    EXPECT_LT(m.largestStep, 0.3f);
    if (clip.loops) {
      EXPECT_GE(m.seconds, 8);
      EXPECT_LE(m.seconds, 16);
      EXPECT_LE(m.peak, synth::kMusicPeak + 1e-4f) << "the music must sit under the sounds";
      // The loop's seam is no larger a step than the music makes anywhere else.
      EXPECT_LE(m.seamStep, m.largestStep);
      EXPECT_LT(m.seamStep, 0.02f);
    } else {
      EXPECT_LT(std::fabs(clip.samples.front()), 1e-3f);
      EXPECT_LT(std::fabs(clip.samples.back()), 1e-3f);
      EXPECT_LT(m.seconds, 2) << "an interface sound should be short";
    }
    const auto wav = synth::EncodeWav(clip.samples);
    EXPECT_EQ(wav.size(), 44 + clip.samples.size() * 2);
    EXPECT_TRUE(lumora::files::WriteFileAtomic(folder + "/" + clip.name + ".wav",
                                               std::string(wav.begin(), wav.end())));
  }
  std::sort(names.begin(), names.end());
  std::vector<std::string> expected = {SoundNames::OnClick,  SoundNames::OnArrow,
                                       SoundNames::OnNoInternetConnection, SoundNames::Rhymes,
                                       SoundNames::Drag,     SoundNames::OnDownload,
                                       SoundNames::OnBreakTime, SoundNames::BackgroundMusic};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names, expected);
}

TEST(ClipSynth, TheSameClipsEveryRunAndAValidWavHeader) {
  const auto first = synth::MakeAppClips();
  const auto second = synth::MakeAppClips();
  ASSERT_EQ(first.size(), second.size());
  for (size_t i = 0; i < first.size(); ++i)
    EXPECT_EQ(first[i].samples, second[i].samples) << first[i].name;

  const auto wav = synth::EncodeWav({0.0f, 1.0f, -1.0f, 2.0f});
  ASSERT_EQ(wav.size(), 52u);
  EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
  EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 16), "WAVEfmt ");
  auto at16 = [&](size_t i) { return static_cast<int16_t>(wav[i] | (wav[i + 1] << 8)); };
  EXPECT_EQ(at16(22), 1);      // mono
  EXPECT_EQ(at16(34), 16);     // bits
  EXPECT_EQ(at16(46), 32767);  // 1.0
  EXPECT_EQ(at16(48), -32767);
  EXPECT_EQ(at16(50), 32767) << "out-of-range samples are clamped";
}

}  // namespace
