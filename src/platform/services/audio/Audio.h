// Audio: interface sounds and music over SDL2_mixer.
//
// Thread: main thread only (SDL_mixer mixes on its own thread; nothing of it reaches the
// caller). Lifecycle: one Audio at a time opens the mixer; clips and sources keep it open
// until the last of them is gone, so they may outlive the Audio object. Call Poll() once
// per frame, or AttachTo() the engine: it forgets voices whose clip has ended and lets go
// of their clips.
//
// Timing: whether a source plays is read from the audio clock (SetClock(); real
// monotonic time by default), as "started less than the clip's length ago, or looping".
// With a real device that is what is heard; with no device (headless, CI) the mixer runs
// on SDL's dummy driver and every call behaves the same, so a clip "plays" for its length
// on whatever clock the app runs.
//
// Ownership: LoadClip() returns shared clips; a clip stops where it plays when the last
// reference goes. CreateSource() returns a source owned by the caller. Current() is the
// Audio attached to the current engine (the app's one), a plain pointer valid until that
// Audio or engine goes; components that play sounds reach the device through it.
// Volume: every sound is heard at its source's volume (or the volume it was started with)
// times the master volume.
// Errors: Create() and LoadClip() return an error; everything else cannot fail.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Result.h"
#include "platform/services/FrameHook.h"

struct Mix_Chunk;

namespace lumora {

class AudioSource;
struct AudioCore;

enum class AudioDevice {
  Default,  // the system's default output; falls back to none when there is no device
  None,     // headless: SDL's dummy driver, nothing is heard
};

// A decoded sound (WAV, MP3 or OGG).
class AudioClip {
 public:
  ~AudioClip();
  AudioClip(const AudioClip&) = delete;
  AudioClip& operator=(const AudioClip&) = delete;

  double Length() const { return length_; }
  const std::string& Name() const { return name_; }

 private:
  friend class Audio;
  friend class AudioSource;
  AudioClip(std::shared_ptr<AudioCore> core, Mix_Chunk* chunk, std::string name);

  std::shared_ptr<AudioCore> core_;
  Mix_Chunk* chunk_;
  std::string name_;
  double length_ = 0;
};

class Audio {
 public:
  static Result<std::unique_ptr<Audio>> Create(AudioDevice device = AudioDevice::Default);
  ~Audio();
  Audio(const Audio&) = delete;
  Audio& operator=(const Audio&) = delete;

  // The Audio attached to the current engine, or null when none is.
  static Audio* Current();

  // False when running without a device (asked for, or none was found, or SDL's dummy
  // driver was chosen). The media player sends its sound to the device only when true.
  bool HasDevice() const;

  // 0..1 over everything this mixer plays; 1 at start.
  void SetMasterVolume(float volume);
  float MasterVolume() const;

  Result<std::shared_ptr<AudioClip>> LoadClip(const std::string& path);
  // `name` only labels the clip in logs.
  Result<std::shared_ptr<AudioClip>> LoadClip(const void* data, size_t size,
                                              const std::string& name = "memory");

  std::unique_ptr<AudioSource> CreateSource();

  // The clock that times playback, in seconds; the app passes its frame clock.
  void SetClock(std::function<double()> now);

  void Poll();
  // Times playback on `engine`'s unscaled time and polls in its input phase, until this
  // object or the engine goes; then playback is timed on the real clock again. Attach
  // before playing: a voice already playing was timed on the previous clock.
  void AttachTo(Engine& engine);

 private:
  explicit Audio(std::shared_ptr<AudioCore> core) : core_(std::move(core)) {}
  std::shared_ptr<AudioCore> core_;
  FrameHook hook_;
};

// Plays clips: one main clip with Play() (restarting it, looping when set; background
// music is a looping source), and any number of overlapping PlayOneShot() sounds.
class AudioSource {
 public:
  ~AudioSource();
  AudioSource(const AudioSource&) = delete;
  AudioSource& operator=(const AudioSource&) = delete;

  void SetClip(std::shared_ptr<AudioClip> clip) { clip_ = std::move(clip); }
  const std::shared_ptr<AudioClip>& Clip() const { return clip_; }

  // Starts the clip from its beginning, replacing the main clip if it plays; sounds
  // started by PlayOneShot() go on. Nothing happens without a clip or while disabled.
  void Play();
  // Plays `clip` once over whatever plays already, at this source's volume × `scale`.
  void PlayOneShot(const std::shared_ptr<AudioClip>& clip, float scale = 1);
  // The same at `volume` (0..1) whatever this source's volume; SetVolume() leaves it be.
  void PlayOneShotAtVolume(const std::shared_ptr<AudioClip>& clip, float volume);
  // Stops everything this source plays.
  void Stop();
  bool IsPlaying();
  // The volume of each sound that plays, oldest first, before the master volume.
  std::vector<float> Levels();

  // 0..1, applied at once to what plays.
  void SetVolume(float volume);
  float Volume() const { return volume_; }
  // Takes effect at the next Play().
  void SetLoop(bool loop) { loop_ = loop; }
  bool Loop() const { return loop_; }
  // A disabled source is silent: disabling stops it, and Play() does nothing.
  void SetEnabled(bool enabled);
  bool Enabled() const { return enabled_; }

 private:
  friend class Audio;
  friend struct AudioCore;
  explicit AudioSource(std::shared_ptr<AudioCore> core);

  struct Voice {
    uint64_t id;
    int channel;
    std::shared_ptr<AudioClip> clip;
    double started;
    bool loop;
    bool main;      // started by Play()
    float scale;    // of the source's volume, or the volume itself when `absolute`
    bool absolute;
    float Level(float sourceVolume) const { return absolute ? scale : sourceVolume * scale; }
  };
  void Start(const std::shared_ptr<AudioClip>& clip, bool loop, bool main, float scale,
             bool absolute = false);
  void Halt(const Voice& voice);
  void Prune();

  std::shared_ptr<AudioCore> core_;
  std::shared_ptr<AudioClip> clip_;
  std::vector<Voice> voices_;
  float volume_ = 1;
  bool loop_ = false;
  bool enabled_ = true;
};

}  // namespace lumora
