// ClipSynth: the app's sounds and music, made in code at start (the app ships no sound
// files). A small synthesizer: sine partials read from a table (gliding in pitch when
// asked), soft envelopes that start and end at silence, a seeded noise source through a
// band-pass filter, and a mono 16-bit WAV writer.
//
// Levels: every interface sound peaks at kSoundPeak and the music at kMusicPeak, well
// below. The music is rendered on a circle: whatever rings past its end continues at its
// start, so the loop has no seam. Deterministic: the same clips every run.
//
// Thread: any (pure functions). Errors: none; the output is always a valid WAV.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace synth {

inline constexpr int kSampleRate = 44100;
inline constexpr float kSoundPeak = 0.6f;
inline constexpr float kMusicPeak = 0.22f;

struct SynthClip {
  std::string name;
  std::vector<float> samples;  // mono, -1..1, kSampleRate per second
  bool loops = false;
};

// Every clip of the app: the interface sounds and the background loop.
std::vector<SynthClip> MakeAppClips();

// A mono 16-bit PCM WAV file of `samples` (clamped to -1..1).
std::vector<std::uint8_t> EncodeWav(const std::vector<float>& samples, int sampleRate = kSampleRate);

}  // namespace synth
