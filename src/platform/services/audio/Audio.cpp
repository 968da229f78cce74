#include "platform/services/audio/Audio.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/core/Log.h"

namespace lumora {

namespace {

constexpr const char* kLogTag = "audio";
constexpr int kFirstChannels = 16;
constexpr int kMostChannels = 256;

bool gMixerOpen = false;
// The Audio attached to an engine (AttachTo) and that engine's generation.
Audio* gAttached = nullptr;
Engine* gAttachedEngine = nullptr;
std::uint64_t gAttachedGeneration = 0;

double SteadySeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

int MixVolume(float volume) {
  return static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

// NOTE: on a machine with no sound card ALSA's library prints its own error lines on
// standard error while SDL (and then the video player) probes it. The app falls back to
// silence and logs that once, so ALSA is told to keep quiet. It is loaded by name, as SDL
// loads it, and stays loaded so that the handler stays in force; without it nothing changes.
void QuietAlsa() {
  static const bool quieted = [] {
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!alsa) return false;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"));
    return set && set(&IgnoreAlsaError) == 0;
  }();
  (void)quieted;
}

bool OpenMixer() {
  QuietAlsa();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) == 0) return true;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  return false;
}

}  // namespace

// What the Audio object, its clips and its sources share; closes the mixer when the
// last of them is gone.
struct AudioCore {
  bool hasDevice = false;
  int frequency = 0;
  int channels = 0;
  int bytesPerSample = 0;
  std::function<double()> clock = SteadySeconds;
  std::vector<uint64_t> channelOwner;  // the voice each mixer channel plays, 0 for none
  std::vector<AudioSource*> sources;   // every live source; each removes itself
  uint64_t nextVoice = 1;
  float masterVolume = 1;

  ~AudioCore() {
    Mix_HaltChannel(-1);
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    gMixerOpen = false;
  }

  double Now() const { return clock(); }

  // Starts `chunk` on a free channel, growing the mixer's channels when all are busy
  // (up to a limit, then the oldest sound gives way). Returns the channel or -1.
  int Start(Mix_Chunk* chunk, int loops, uint64_t voice) {
    int channel = Mix_PlayChannel(-1, chunk, loops);
    while (channel < 0 && static_cast<int>(channelOwner.size()) < kMostChannels) {
      channelOwner.resize(std::min<size_t>(channelOwner.size() * 2, kMostChannels), 0);
      Mix_AllocateChannels(static_cast<int>(channelOwner.size()));
      channel = Mix_PlayChannel(-1, chunk, loops);
    }
    if (channel < 0) {
      int oldest = Mix_GroupOldest(-1);
      if (oldest >= 0) channel = Mix_PlayChannel(oldest, chunk, loops);
    }
    if (channel < 0) {
      Log::Write(LogLevel::Warning, kLogTag, std::string("cannot play a sound: ") + Mix_GetError());
      return -1;
    }
    channelOwner[channel] = voice;
    return channel;
  }

  bool Owns(int channel, uint64_t voice) const {
    return channel >= 0 && channel < static_cast<int>(channelOwner.size()) &&
           channelOwner[channel] == voice;
  }
};

// --- Audio ---

Result<std::unique_ptr<Audio>> Audio::Create(AudioDevice device) {
  if (gMixerOpen) return Error{"the audio mixer is already open"};
  auto core = std::make_shared<AudioCore>();
  // The core's end closes the mixer, so mark it open before anything can fail.
  gMixerOpen = true;

  bool opened = false;
  if (device == AudioDevice::Default) {
    opened = OpenMixer();
    if (!opened) {
      Log::Write(LogLevel::Warning, kLogTag,
                 std::string("no audio device, playing silently: ") + SDL_GetError());
    }
  }
  const char* driver = opened ? SDL_GetCurrentAudioDriver() : nullptr;
  core->hasDevice = opened && driver && std::string(driver) != "dummy";
  if (!opened) {
    // Above any environment setting, and only for this opening.
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    opened = OpenMixer();
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    if (!opened) return Error{std::string("cannot open the audio mixer: ") + SDL_GetError()};
  }
  Mix_Init(MIX_INIT_MP3 | MIX_INIT_OGG);

  Uint16 format = 0;
  if (Mix_QuerySpec(&core->frequency, &format, &core->channels) == 0) {
    return Error{std::string("the audio mixer has no format: ") + Mix_GetError()};
  }
  core->bytesPerSample = SDL_AUDIO_BITSIZE(format) / 8;
  core->channelOwner.assign(kFirstChannels, 0);
  Mix_AllocateChannels(kFirstChannels);
  Mix_MasterVolume(MIX_MAX_VOLUME);
  return std::unique_ptr<Audio>(new Audio(std::move(core)));
}

Audio::~Audio() {
  if (gAttached == this) gAttached = nullptr;
}

Audio* Audio::Current() {
  if (!gAttached || Engine::Current() != gAttachedEngine ||
      Engine::Generation() != gAttachedGeneration) {
    return nullptr;
  }
  return gAttached;
}

bool Audio::HasDevice() const {
  return core_->hasDevice;
}

void Audio::SetMasterVolume(float volume) {
  core_->masterVolume = std::clamp(volume, 0.0f, 1.0f);
  Mix_MasterVolume(MixVolume(core_->masterVolume));
}

float Audio::MasterVolume() const {
  return core_->masterVolume;
}

Result<std::shared_ptr<AudioClip>> Audio::LoadClip(const std::string& path) {
  Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
  if (!chunk) return Error{"cannot load the sound " + path + ": " + Mix_GetError()};
  return std::shared_ptr<AudioClip>(new AudioClip(core_, chunk, path));
}

Result<std::shared_ptr<AudioClip>> Audio::LoadClip(const void* data, size_t size,
                                                   const std::string& name) {
  if (!data || size == 0 || size > static_cast<size_t>(INT32_MAX)) {
    return Error{"cannot load the sound " + name + ": no data"};
  }
  SDL_RWops* stream = SDL_RWFromConstMem(data, static_cast<int>(size));
  Mix_Chunk* chunk = stream ? Mix_LoadWAV_RW(stream, 1) : nullptr;
  if (!chunk) return Error{"cannot load the sound " + name + ": " + Mix_GetError()};
  return std::shared_ptr<AudioClip>(new AudioClip(core_, chunk, name));
}

std::unique_ptr<AudioSource> Audio::CreateSource() {
  return std::unique_ptr<AudioSource>(new AudioSource(core_));
}

void Audio::SetClock(std::function<double()> now) {
  core_->clock = now ? std::move(now) : std::function<double()>(SteadySeconds);
}

void Audio::AttachTo(Engine& engine) {
  const std::uint64_t generation = Engine::Generation();
  Engine* attached = &engine;
  // Once the engine is gone the clock carries on from the engine's last time, so that
  // sounds that were playing still end after their length.
  struct Last {
    double engineTime = 0;
    double steady = SteadySeconds();
  };
  auto last = std::make_shared<Last>();
  core_->clock = [attached, generation, last] {
    if (Engine::Current() == attached && Engine::Generation() == generation) {
      last->engineTime = attached->UnscaledTime();
      last->steady = SteadySeconds();
      return last->engineTime;
    }
    return last->engineTime + (SteadySeconds() - last->steady);
  };
  hook_ = FrameHook(engine, [this] { Poll(); });
  gAttached = this;
  gAttachedEngine = &engine;
  gAttachedGeneration = generation;
}

void Audio::Poll() {
  // Forgetting ended voices lets go of their clips, which may be the last references.
  for (AudioSource* source : core_->sources)
    source->Prune();
}

// --- AudioClip ---

AudioClip::AudioClip(std::shared_ptr<AudioCore> core, Mix_Chunk* chunk, std::string name)
    : core_(std::move(core)), chunk_(chunk), name_(std::move(name)) {
  const double bytesPerSecond =
      static_cast<double>(core_->frequency) * core_->channels * core_->bytesPerSample;
  if (bytesPerSecond > 0) length_ = chunk_->alen / bytesPerSecond;
}

AudioClip::~AudioClip() {
  // The mixer may still be reading the samples.
  for (int channel = 0; channel < static_cast<int>(core_->channelOwner.size()); ++channel) {
    if (Mix_GetChunk(channel) == chunk_) {
      Mix_HaltChannel(channel);
      core_->channelOwner[channel] = 0;
    }
  }
  Mix_FreeChunk(chunk_);
}

// --- AudioSource ---

AudioSource::AudioSource(std::shared_ptr<AudioCore> core) : core_(std::move(core)) {
  core_->sources.push_back(this);
}

AudioSource::~AudioSource() {
  Stop();
  std::erase(core_->sources, this);
}

void AudioSource::Play() {
  if (!enabled_ || !clip_) return;
  for (const Voice& voice : voices_) {
    if (voice.main) Halt(voice);
  }
  std::erase_if(voices_, [](const Voice& voice) { return voice.main; });
  Start(clip_, loop_, /*main=*/true, 1);
}

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& clip, float scale) {
  if (!enabled_ || !clip) return;
  Prune();
  Start(clip, /*loop=*/false, /*main=*/false, scale);
}

void AudioSource::PlayOneShotAtVolume(const std::shared_ptr<AudioClip>& clip, float volume) {
  if (!enabled_ || !clip) return;
  Prune();
  Start(clip, /*loop=*/false, /*main=*/false, std::clamp(volume, 0.0f, 1.0f), /*absolute=*/true);
}

void AudioSource::Start(const std::shared_ptr<AudioClip>& clip, bool loop, bool main, float scale,
                        bool absolute) {
  const uint64_t id = core_->nextVoice++;
  const int channel = core_->Start(clip->chunk_, loop ? -1 : 0, id);
  Voice voice{id, channel, clip, core_->Now(), loop, main, scale, absolute};
  if (channel >= 0) Mix_Volume(channel, MixVolume(voice.Level(volume_)));
  // A voice is kept even when the mixer had no channel, so that the playing state stays
  // what the caller asked for.
  voices_.push_back(std::move(voice));
}

void AudioSource::Halt(const Voice& voice) {
  if (!core_->Owns(voice.channel, voice.id)) return;
  Mix_HaltChannel(voice.channel);
  core_->channelOwner[voice.channel] = 0;
}

void AudioSource::Stop() {
  for (const Voice& voice : voices_)
    Halt(voice);
  voices_.clear();
}

void AudioSource::Prune() {
  const double now = core_->Now();
  std::erase_if(voices_, [&](const Voice& voice) {
    const bool ended = !voice.loop && now - voice.started >= voice.clip->Length();
    // The channel is left to finish on its own: halting it here could cut off the last
    // buffered samples of a sound that ends now.
    if (ended && core_->Owns(voice.channel, voice.id)) core_->channelOwner[voice.channel] = 0;
    return ended;
  });
}

bool AudioSource::IsPlaying() {
  Prune();
  return !voices_.empty();
}

std::vector<float> AudioSource::Levels() {
  Prune();
  std::vector<float> levels;
  for (const Voice& voice : voices_)
    levels.push_back(voice.Level(volume_));
  return levels;
}

void AudioSource::SetVolume(float volume) {
  volume_ = std::clamp(volume, 0.0f, 1.0f);
  for (const Voice& voice : voices_) {
    if (core_->Owns(voice.channel, voice.id)) {
      Mix_Volume(voice.channel, MixVolume(voice.Level(volume_)));
    }
  }
}

void AudioSource::SetEnabled(bool enabled) {
  enabled_ = enabled;
  if (!enabled) Stop();
}

}  // namespace lumora
