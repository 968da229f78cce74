// MediaPlayer: one video player per video surface, over the libmpv client API.
//
// Thread: main thread only. libmpv decodes on its own threads; nothing of its reaches the
// caller except through Poll(), which drains libmpv's events and raises this player's
// events from inside the call. Call Poll() once per frame in the input phase, or let
// PollEachFrame() hook it into the engine; between
// calls the playing flag, time and duration are cached values, so reading them is free.
//
// Lifecycle: Create() makes the libmpv handle; Open() loads a source with automatic start
// and replaces any open one; Close() unloads it. The handle lives until the object dies.
//
// Events, in order for a good source: Started (the source was opened), FirstFrameReady
// (the first frame is decoded, or drawn into Frame() when frames are rendered),
// FinishedPlaying (the real end was reached; never after Stop() or Close()). Instead of
// any of them a source can raise Error with a code; a source that ends short of its
// duration (a truncated file, a connection dropped for good) raises Error, not
// FinishedPlaying. Every source ends in FinishedPlaying or Error: a missing file, an
// unreachable server or a stalled stream time out after the network time-out.
//
// Ownership: Frame() refers into the player and stays valid until the next Poll().
// Errors: Create() returns an error when libmpv cannot start; every later failure arrives
// as an Error event.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/IoActivity.h"
#include "platform/core/Result.h"
#include "platform/services/FrameHook.h"

struct mpv_handle;
struct mpv_render_context;
struct mpv_event;

namespace lumora {

// libmpv's software renderer takes its fast path for 64-byte aligned rows.
template <typename T, size_t Alignment>
struct AlignedAllocator {
  using value_type = T;
  template <typename U>
  struct rebind {
    using other = AlignedAllocator<U, Alignment>;
  };
  AlignedAllocator() = default;
  template <typename U>
  AlignedAllocator(const AlignedAllocator<U, Alignment>&) {}
  T* allocate(size_t n) {
    return static_cast<T*>(::operator new(n * sizeof(T), std::align_val_t(Alignment)));
  }
  void deallocate(T* p, size_t) { ::operator delete(p, std::align_val_t(Alignment)); }
  bool operator==(const AlignedAllocator&) const { return true; }
};

enum class MediaEventType { Started, FirstFrameReady, FinishedPlaying, Error };

enum class MediaErrorCode {
  None = 0,
  InvalidSource = 1,   // not an absolute path nor an http(s) address
  NotFound = 2,        // a local file that does not exist
  LoadingFailed = 3,   // unreadable file, HTTP error status, refused or timed-out connection
  UnknownFormat = 4,   // no demuxer recognises the data
  NothingToPlay = 5,   // no audio or video track
  EndedEarly = 6,      // the stream ended before its duration: truncated or dropped
  PlaybackFailed = 7,  // any other libmpv failure
};

const char* MediaErrorName(MediaErrorCode code);

struct MediaEvent {
  MediaEventType type;
  MediaErrorCode code = MediaErrorCode::None;  // set for Error
  std::string message;                         // human-readable detail for Error
};

// A CPU frame in libmpv's "bgr0" layout: per pixel the bytes B, G, R, unused; on a
// little-endian machine that is SDL's XRGB8888. Rows are `stride` bytes apart.
struct VideoFrame {
  std::vector<uint8_t, AlignedAllocator<uint8_t, 64>> pixels;
  int width = 0;
  int height = 0;
  int stride = 0;
  uint64_t serial = 0;  // increases with every new frame; 0 until the first one
};

enum class VideoOutput {
  None,    // decode without drawing (headless)
  Frames,  // render each new frame into Frame()
};

// The app passes Device when its own audio has a device (Audio::HasDevice()).
enum class AudioOutput {
  None,    // decode, play nothing (headless, or the app has no audio device)
  Device,  // the system's default device; a missing device falls back to none
};

struct MediaPlayerOptions {
  VideoOutput video = VideoOutput::None;
  AudioOutput audio = AudioOutput::None;
  // How long a network read may stall before the source fails. Tests keep it short.
  double networkTimeoutSeconds = 10;
  // libmpv's lines from this level up go to the log ("error", "warn", "info", "v"). The
  // premature-end lines that help tell a broken stream from a finished one are errors.
  std::string mpvLogLevel = "warn";
  // Certificates that https sources are checked against; empty for the system's.
  std::string tlsCaFile;
};

class MediaPlayer {
 public:
  using EventHandler = std::function<void(const MediaEvent&)>;

  static Result<std::unique_ptr<MediaPlayer>> Create(const MediaPlayerOptions& options = {});
  ~MediaPlayer();
  MediaPlayer(const MediaPlayer&) = delete;
  MediaPlayer& operator=(const MediaPlayer&) = delete;

  // Opens an absolute local path or an http(s) address and starts playing it.
  void Open(std::string_view source);
  void Play();
  void Pause();
  // Pauses and returns to the first frame.
  void Stop();
  // Unloads the source; no event follows for it.
  void Close();
  void Seek(double seconds);
  void SeekToFrame(int64_t frame);

  bool IsOpen() const { return state_ != State::Closed; }
  // Loaded, not paused and not at the end (a stream waiting for data counts as playing).
  bool IsPlaying() const;
  bool IsSeeking() const { return seekPending_; }
  // Position in seconds; during a seek, its target.
  double Time() const;
  // Duration in seconds, 0 until known.
  double Duration() const { return duration_; }
  const std::string& Source() const { return source_; }

  // Called from inside Poll(). Replaces the previous handler. A handler may call any
  // method of the player, Open() included, but must not destroy it.
  void SetEventHandler(EventHandler handler) { handler_ = std::move(handler); }

  // Drains libmpv's events and, with VideoOutput::Frames, renders a new frame if one is
  // due. Never blocks.
  void Poll();
  // Calls Poll() in every frame's input phase of `engine` from now on, until this player
  // or the engine goes.
  void PollEachFrame(Engine& engine) {
    hook_ = FrameHook(engine, [this] { Poll(); });
  }
  // Blocks until libmpv has something for Poll(), or the time-out passes. For tools and
  // tests that run without a frame loop.
  void WaitForActivity(double timeoutSeconds);

  const VideoFrame& Frame() const { return frame_; }

 private:
  enum class State { Closed, Loading, Loaded, Ended };

  explicit MediaPlayer(const MediaPlayerOptions& options);
  Status Init();
  void HandleEvent(const mpv_event& event);
  void HandleEndFile(const mpv_event& event);
  void HandleLogMessage(const mpv_event& event);
  void HandleProperty(const mpv_event& event);
  void CheckEnd();
  void RenderFrame();
  bool HasVideoTrack() const;
  void Raise(MediaEvent event);
  void RaiseError(MediaErrorCode code, std::string message);
  void Command(std::initializer_list<const char*> args);
  void UpdateActivity();
  // Whether libmpv's file now under way is the one this player opened last.
  bool IsCurrent() const { return state_ != State::Closed && entry_ > 0 && running_ == entry_; }

  MediaPlayerOptions options_;
  mpv_handle* mpv_ = nullptr;
  mpv_render_context* render_ = nullptr;
  EventHandler handler_;

  State state_ = State::Closed;
  std::string source_;
  // libmpv's playlist entry ids of the source opened last and of the file it runs now;
  // they tell the events of the newest source from those of the ones it replaced.
  int64_t entry_ = 0;
  int64_t running_ = 0;
  bool paused_ = false;
  bool eofReached_ = false;
  bool firstFrameRaised_ = false;
  bool prematureEnd_ = false;
  bool seekPending_ = false;
  double seekTarget_ = 0;
  std::optional<double> pendingSeek_;  // asked for before the source was loaded
  double time_ = 0;
  double duration_ = 0;
  double fps_ = 0;
  std::optional<MediaEvent> deferredError_;  // raised on the next Poll()

  VideoFrame frame_;
  std::optional<IoActivity::Scope> activity_;

  struct Wakeup;
  std::shared_ptr<Wakeup> wakeup_;
  FrameHook hook_;
};

}  // namespace lumora
