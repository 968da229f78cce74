#include "audio/ClipSynth.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "audio/SoundNames.h"

namespace synth {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kTableSize = 4096;

// One period of a sine, with one extra entry so that interpolation never wraps.
const std::array<float, kTableSize + 1> kSineTable = [] {
  std::array<float, kTableSize + 1> t{};
  for (int i = 0; i <= kTableSize; ++i)
    t[i] = static_cast<float>(std::sin(2 * kPi * i / kTableSize));
  return t;
}();

// Sine of `phase` in turns, 0 <= phase < 1.
inline float Sine(float phase) {
  const float position = phase * kTableSize;
  const int i = std::min(static_cast<int>(position), kTableSize - 1);
  const float f = position - static_cast<float>(i);
  return kSineTable[i] + (kSineTable[i + 1] - kSineTable[i]) * f;
}
inline float Sine(double phase) {
  return Sine(static_cast<float>(phase));
}

// Moves `phase` on by `step` (0 <= step < 1) and keeps it in 0..1.
inline void Turn(double& phase, double step) {
  phase += step;
  if (phase >= 1) phase -= 1;
}

// A raised-cosine ramp from 0 to 1 over 0..1: no corner where it starts or ends.
inline float Smooth(float x) {
  if (x <= 0) return 0;
  if (x >= 1) return 1;
  // 0.5 - 0.5 cos(pi x), with cos(pi x) = sin(2 pi (x / 2 + 1/4)).
  return 0.5f - 0.5f * Sine(x * 0.5 + 0.25);
}

int Samples(double seconds) {
  return static_cast<int>(std::lround(seconds * kSampleRate));
}

struct Partial {
  double ratio;  // of the fundamental
  float amplitude;
  float decay;  // seconds for the partial to fall to 1/e; 0 = no decay
};

// A note: partials over a pitch that glides from `hz` to `endHz` (exponentially), shaped
// by a smooth attack, each partial's decay and a smooth release that ends at silence.
struct Note {
  double hz = 440;
  double endHz = 0;  // 0: no glide
  double seconds = 0.5;
  double attack = 0.005;
  double release = 0.05;
  float gain = 1;
  float vibratoHz = 0;
  float vibratoDepth = 0;  // fraction of the pitch
  std::vector<Partial> partials = {{1, 1, 0}};
};

// Soft timbres: a sine-like music box with a quiet octave, and a rounder voice.
std::vector<Partial> Bell(float ring) {
  return {{1, 1.0f, ring}, {2, 0.28f, ring * 0.45f}, {3, 0.08f, ring * 0.25f},
          {4.16, 0.04f, ring * 0.15f}};
}
std::vector<Partial> Voice() {
  return {{1, 1.0f, 0}, {2, 0.18f, 0}, {3, 0.05f, 0}};
}

// Adds `note` into `out` from sample `start`; with `wrap` the samples past the end go on
// at the start (the loop), otherwise the buffer grows.
void AddNote(std::vector<float>& out, int start, const Note& note, bool wrap = false) {
  const int count = Samples(note.seconds);
  const int size = static_cast<int>(out.size());
  // A wrapped note starts inside the loop and is never longer than it.
  if (count <= 0 || (wrap && (start >= size || count > size))) return;
  if (!wrap && size < start + count) out.resize(start + count, 0.0f);

  // The fundamental's pitch at every sample, in turns a sample.
  const double first = note.hz / kSampleRate;
  std::vector<float> step(count, static_cast<float>(first));
  float highest = step[0];
  if (note.endHz > 0 || note.vibratoDepth > 0) {
    const double glide = note.endHz > 0 ? std::exp(std::log(note.endHz / note.hz) / count) : 1;
    double gliding = first;
    double vibratoPhase = 0;
    const double vibratoStep = note.vibratoHz / kSampleRate;
    for (int i = 0; i < count; ++i) {
      double now = gliding;
      if (note.vibratoDepth > 0) {
        now *= 1 + note.vibratoDepth * Sine(vibratoPhase);
        Turn(vibratoPhase, vibratoStep);
      }
      step[i] = static_cast<float>(now);
      highest = std::max(highest, step[i]);
      gliding *= glide;
    }
  }

  // Each partial in turn, until it has died away.
  std::vector<float> sum(count, 0.0f);
  for (const Partial& partial : note.partials) {
    const auto ratio = static_cast<float>(partial.ratio);
    // Partials above the audible band would fold back as harsh tones; leave them out.
    if (highest * ratio >= 0.45f) continue;
    const float fall = partial.decay > 0 ? std::exp(-1.0f / (partial.decay * kSampleRate)) : 1.0f;
    float level = partial.amplitude;
    float phase = 0;
    for (int i = 0; i < count && level > 1e-5f; ++i) {
      sum[i] += level * Sine(phase);
      phase += step[i] * ratio;
      if (phase >= 1) phase -= 1;
      level *= fall;
    }
  }

  const float attackSamples = static_cast<float>(std::max(1, Samples(note.attack)));
  const float releaseSamples = static_cast<float>(std::max(1, Samples(note.release)));
  for (int i = 0; i < count; ++i) {
    const auto fromEnd = static_cast<float>(count - 1 - i);
    const float envelope = (i < attackSamples ? Smooth(i / attackSamples) : 1.0f) *
                           (fromEnd < releaseSamples ? Smooth(fromEnd / releaseSamples) : 1.0f);
    int at = start + i;
    if (wrap && at >= size) at -= size;
    out[at] += note.gain * envelope * sum[i];
  }
}

// Seeded white noise through a band-pass filter whose centre glides from `lowHz` to
// `highHz`: a soft swish.
void AddSwish(std::vector<float>& out, int start, double seconds, double lowHz, double highHz,
              float gain, std::uint32_t seed) {
  const int count = Samples(seconds);
  if (static_cast<int>(out.size()) < start + count) out.resize(start + count, 0.0f);
  std::uint32_t state = seed ? seed : 1;
  float low = 0, band = 0, soft = 0;
  const float q = 0.35f;  // wide band: airy, not whistling
  // A gentle low-pass after the band-pass keeps the hiss of the highest octaves out.
  const auto smoothing = static_cast<float>(1 - std::exp(-2 * kPi * 4500.0 / kSampleRate));
  for (int i = 0; i < count; ++i) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    const float white = static_cast<float>(state) / 2147483648.0f - 1.0f;
    const double x = static_cast<double>(i) / count;
    const double hz = lowHz * std::pow(highHz / lowHz, x);
    const float f = static_cast<float>(2 * std::sin(kPi * hz / kSampleRate));
    // State-variable filter, band-pass output.
    low += f * band;
    const float high = white - low - q * band;
    band += f * high;
    // Rises over the first third, falls smoothly to silence.
    const float envelope = Smooth(static_cast<float>(x * 3)) * Smooth(static_cast<float>((1 - x) * 1.5));
    soft += (band - soft) * smoothing;
    out[start + i] += gain * envelope * soft;
  }
}

void Normalize(std::vector<float>& samples, float peak) {
  float most = 0;
  for (float s : samples)
    most = std::max(most, std::fabs(s));
  if (most <= 0) return;
  const float scale = peak / most;
  for (float& s : samples)
    s *= scale;
}

// Quiet room after a one-shot, so the mixer never cuts its last sample.
void Pad(std::vector<float>& samples, double seconds) {
  samples.resize(samples.size() + Samples(seconds), 0.0f);
}

SynthClip Finish(const char* name, std::vector<float> samples, float peak) {
  Normalize(samples, peak);
  return {name, std::move(samples), false};
}

double NoteHz(int midi) {
  return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

// --- The clips ---

// A short bright chirp: a quick upward glide with a touch of octave.
SynthClip Click() {
  std::vector<float> out;
  Note chirp;
  chirp.hz = 1100;
  chirp.endHz = 1900;
  chirp.seconds = 0.07;
  chirp.attack = 0.003;
  chirp.release = 0.045;
  chirp.partials = {{1, 1.0f, 0.05f}, {2, 0.15f, 0.03f}};
  AddNote(out, 0, chirp);
  Pad(out, 0.01);
  return Finish(SoundNames::OnClick, std::move(out), kSoundPeak);
}

// A swish with a rising tone under it.
SynthClip Arrow() {
  std::vector<float> out;
  AddSwish(out, 0, 0.24, 700, 3200, 1.0f, 0x5eed1u);
  Normalize(out, 0.35f);
  Note rise;
  rise.hz = NoteHz(72);  // C5 up to G5
  rise.endHz = NoteHz(79);
  rise.seconds = 0.2;
  rise.attack = 0.02;
  rise.release = 0.08;
  rise.gain = 0.45f;
  rise.partials = Voice();
  AddNote(out, Samples(0.02), rise);
  Pad(out, 0.01);
  return Finish(SoundNames::OnArrow, std::move(out), kSoundPeak);
}

// A gentle falling "uh-oh": two soft notes a minor third apart, the second sinking.
SynthClip NoInternet() {
  std::vector<float> out;
  Note uh;
  uh.hz = NoteHz(76);  // E5
  uh.seconds = 0.2;
  uh.attack = 0.02;
  uh.release = 0.07;
  uh.vibratoHz = 5;
  uh.vibratoDepth = 0.004f;
  uh.partials = Voice();
  AddNote(out, 0, uh);
  Note oh = uh;
  oh.hz = NoteHz(73);  // C#5, sinking a little to C5
  oh.endHz = NoteHz(72);
  oh.seconds = 0.42;
  oh.release = 0.18;
  AddNote(out, Samples(0.24), oh);
  Pad(out, 0.01);
  return Finish(SoundNames::OnNoInternetConnection, std::move(out), kSoundPeak * 0.9f);
}

// Bells one after another, each left to ring.
std::vector<float> Arpeggio(const std::vector<int>& notes, double spacing, double ring,
                            float decay) {
  std::vector<float> out;
  for (size_t i = 0; i < notes.size(); ++i) {
    Note bell;
    bell.hz = NoteHz(notes[i]);
    bell.seconds = ring;
    bell.attack = 0.004;
    bell.release = ring * 0.4;
    bell.gain = 1.0f - 0.08f * static_cast<float>(i);
    bell.partials = Bell(decay);
    AddNote(out, Samples(spacing * static_cast<double>(i)), bell);
  }
  Pad(out, 0.01);
  return out;
}

SynthClip Rhymes() {
  // C5 E5 G5 C6.
  return Finish(SoundNames::Rhymes, Arpeggio({72, 76, 79, 84}, 0.13, 0.8, 0.3f), kSoundPeak);
}

SynthClip Download() {
  // A rising chime: G5 C6 E6.
  return Finish(SoundNames::OnDownload, Arpeggio({79, 84, 88}, 0.1, 0.7, 0.25f), kSoundPeak);
}

// Time for a break: a slow, low lullaby fall (G5 E5 C5) on soft bells, quieter than the
// other sounds.
SynthClip BreakTime() {
  std::vector<float> out;
  const int notes[] = {79, 76, 72};
  for (int i = 0; i < 3; ++i) {
    Note bell;
    bell.hz = NoteHz(notes[i]);
    bell.seconds = 1.0;
    bell.attack = 0.04;
    bell.release = 0.5;
    bell.gain = 1.0f - 0.1f * static_cast<float>(i);
    bell.partials = {{1, 1.0f, 0.6f}, {2, 0.12f, 0.3f}};
    AddNote(out, Samples(0.34 * i), bell);
  }
  Pad(out, 0.01);
  return Finish(SoundNames::OnBreakTime, std::move(out), kSoundPeak * 0.7f);
}

// A sparkle of high blips on a pentatonic scale, at seeded places.
SynthClip Drag() {
  std::vector<float> out(Samples(0.45), 0.0f);
  const int scale[] = {84, 86, 88, 91, 93, 96};  // C6 D6 E6 G6 A6 C7
  std::uint32_t state = 0xd2a9u;
  auto next = [&state] {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  };
  for (int i = 0; i < 7; ++i) {
    Note blip;
    blip.hz = NoteHz(scale[next() % 6]);
    blip.seconds = 0.09;
    blip.attack = 0.003;
    blip.release = 0.06;
    blip.gain = 0.6f + 0.4f * static_cast<float>(next() % 100) / 100.0f;
    blip.partials = {{1, 1.0f, 0.04f}, {2, 0.1f, 0.02f}};
    const int at = Samples(0.05 * i) + static_cast<int>(next() % 600);
    AddNote(out, at, blip);
  }
  Pad(out, 0.01);
  return Finish(SoundNames::Drag, std::move(out), kSoundPeak * 0.8f);
}

// The background loop: a music-box nursery tune (the traditional "twinkle" melody) over a
// soft bass and a quiet pad, 32 beats at 126 beats a minute.
SynthClip Music() {
  constexpr int kBeat = 21000;  // samples: 60 / 126 s, exactly
  constexpr int kBeats = 32;
  std::vector<float> out(static_cast<size_t>(kBeat) * kBeats, 0.0f);
  const double beat = static_cast<double>(kBeat) / kSampleRate;

  // MIDI notes and their beats; C5 = 72.
  struct Step {
    int note;
    int beats;
  };
  const Step melody[] = {
      {72, 1}, {72, 1}, {79, 1}, {79, 1}, {81, 1}, {81, 1}, {79, 2},  // C C G G A A G
      {77, 1}, {77, 1}, {76, 1}, {76, 1}, {74, 1}, {74, 1}, {72, 2},  // F F E E D D C
      {79, 1}, {79, 1}, {77, 1}, {77, 1}, {76, 1}, {76, 1}, {74, 2},  // G G F F E E D
      {77, 1}, {77, 1}, {76, 1}, {76, 1}, {74, 1}, {74, 1}, {72, 2},  // F F E E D D C
  };
  int at = 0;
  for (const Step& step : melody) {
    Note note;
    note.hz = NoteHz(step.note);
    note.seconds = beat * step.beats + 0.6;
    note.attack = 0.006;
    note.release = 0.25;
    note.gain = 0.55f;
    note.partials = Bell(0.35f * static_cast<float>(step.beats));
    AddNote(out, at * kBeat, note, /*wrap=*/true);
    at += step.beats;
  }

  // One chord every two beats: bass root and a quiet third and fifth.
  const int chords[16] = {48, 48, 53, 48, 53, 48, 43, 48, 48, 53, 48, 43, 53, 48, 43, 48};
  for (int i = 0; i < 16; ++i) {
    const int root = chords[i];
    Note bass;
    bass.hz = NoteHz(root);
    bass.seconds = beat * 2 + 0.3;
    bass.attack = 0.03;
    bass.release = 0.35;
    bass.gain = 0.32f;
    bass.partials = {{1, 1.0f, 0.9f}, {2, 0.2f, 0.5f}};
    AddNote(out, i * 2 * kBeat, bass, true);
    for (int interval : {16, 19}) {  // the major third and the fifth, an octave up
      Note pad;
      pad.hz = NoteHz(root + interval);
      pad.seconds = beat * 2 + 0.2;
      pad.attack = 0.12;
      pad.release = 0.4;
      pad.gain = 0.07f;
      pad.partials = {{1, 1.0f, 0}};
      AddNote(out, i * 2 * kBeat, pad, true);
    }
  }
  Normalize(out, kMusicPeak);
  return {SoundNames::BackgroundMusic, std::move(out), true};
}

// Writes `bytes` little-endian bytes of `value` at `at`; returns the next position.
size_t PutLe(std::vector<std::uint8_t>& out, size_t at, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i)
    out[at + i] = static_cast<std::uint8_t>((value >> (8 * i)) & 0xff);
  return at + bytes;
}

size_t PutTag(std::vector<std::uint8_t>& out, size_t at, const char (&four)[5]) {
  for (int i = 0; i < 4; ++i)
    out[at + i] = static_cast<std::uint8_t>(four[i]);
  return at + 4;
}

}  // namespace

std::vector<SynthClip> MakeAppClips() {
  std::vector<SynthClip> clips;
  clips.push_back(Click());
  clips.push_back(Arrow());
  clips.push_back(NoInternet());
  clips.push_back(Rhymes());
  clips.push_back(Drag());
  clips.push_back(Download());
  clips.push_back(BreakTime());
  clips.push_back(Music());
  return clips;
}

std::vector<std::uint8_t> EncodeWav(const std::vector<float>& samples, int sampleRate) {
  const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
  const auto rate = static_cast<std::uint32_t>(sampleRate);
  std::vector<std::uint8_t> out(44 + static_cast<size_t>(dataBytes));
  size_t at = PutTag(out, 0, "RIFF");
  at = PutLe(out, at, 36 + dataBytes, 4);
  at = PutTag(out, at, "WAVE");
  at = PutTag(out, at, "fmt ");
  at = PutLe(out, at, 16, 4);        // format chunk size
  at = PutLe(out, at, 1, 2);         // PCM
  at = PutLe(out, at, 1, 2);         // mono
  at = PutLe(out, at, rate, 4);      // frames a second
  at = PutLe(out, at, rate * 2, 4);  // bytes a second
  at = PutLe(out, at, 2, 2);         // bytes a frame
  at = PutLe(out, at, 16, 2);        // bits a sample
  at = PutTag(out, at, "data");
  at = PutLe(out, at, dataBytes, 4);
  for (float s : samples) {
    const float scaled = std::clamp(s, -1.0f, 1.0f) * 32767.0f;
    const auto value = static_cast<std::int16_t>(scaled + (scaled >= 0 ? 0.5f : -0.5f));
    at = PutLe(out, at, static_cast<std::uint16_t>(value), 2);
  }
  return out;
}

}  // namespace synth
