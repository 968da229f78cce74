// MediaPlayback: what the app asks of a video player, and the plain types it speaks in.
// MediaPlayer (libmpv) is the real one; NullMediaPlayback stands in when libmpv cannot
// start, and tests put their own behind the same interface.
//
// Thread: main thread only. Events are raised from inside Poll() (or whatever drives the
// implementation), never from another thread. Errors arrive as Error events; no call
// fails or throws. The surface a player returns is shared and stays valid for as long as
// its holder keeps it, also after the player is gone.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Url.h"

namespace lumora {

// Whether a player streams `source` over the network (an http or https address); any
// other source is a local path.
constexpr bool IsNetworkSource(std::string_view source) {
  return url::IsHttp(source);
}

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
  FrameTooLarge = 8,   // a video frame larger than the player allows; nothing was decoded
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

// Where a player puts its frames and where the UI reads them: shared, so either side may
// go first. `frame` is written and read on the main thread only (the player replaces it in
// Poll()); the box is written by whoever draws the frame and read by the player's render
// thread.
struct VideoSurface {
  VideoFrame frame;
  // The pixel size the frame is shown in. The player renders each frame to fit it, aspect
  // kept, so that nothing is converted at a size nobody sees; 0 x 0 means no box yet, and
  // the video's own size up to 1280 x 720.
  std::atomic<int> boxWidth{0};
  std::atomic<int> boxHeight{0};

  void SetBox(int width, int height) {
    boxWidth.store(width, std::memory_order_relaxed);
    boxHeight.store(height, std::memory_order_relaxed);
  }
};

enum class VideoOutput {
  None,    // decode without drawing
  Frames,  // render each new frame into the surface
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
  // Seconds of sound the null audio output holds before playback starts. libmpv's own
  // default (0.2 s) holds back the first drawn frame by as much.
  double nullAudioBufferSeconds = 0.02;
  // libmpv's lines from this level up go to the log ("error", "warn", "info", "v"). The
  // premature-end lines that help tell a broken stream from a finished one are errors.
  std::string mpvLogLevel = "warn";
  // Certificates that https sources are checked against; empty for the system's.
  std::string tlsCaFile;
  // The largest video frame a source may have, either way round (a portrait video may be
  // maxVideoHeight wide and maxVideoWidth tall). A larger one fails with FrameTooLarge
  // before a frame is decoded: decoding takes memory with the frame's area. 0 for no limit.
  int maxVideoWidth = 3840;
  int maxVideoHeight = 2160;
  // The libmpv to load at the first source (a soname or a path); empty for the one the
  // app was built against.
  std::string mpvLibrary;
};


class MediaPlayback {
 public:
  using EventHandler = std::function<void(const MediaEvent&)>;

  virtual ~MediaPlayback() = default;

  // Opens an absolute local path or an http(s) address and starts playing it; a source
  // replaces the open one.
  virtual void Open(std::string_view source) = 0;
  // The captions (a WebVTT file: an absolute path or an http(s) address) that the next
  // Open() shows in the frame, near the bottom; empty for none. Players that draw no
  // frames ignore them.
  virtual void SetCaptions(std::string_view captions) { (void)captions; }
  // The share of the frame's height, up from its bottom edge, that the captions keep clear
  // (for what the app lays over the picture there), at once and for later sources; 0 to
  // kMaxCaptionsClearance. Players that draw no frames ignore it.
  static constexpr double kMaxCaptionsClearance = 0.75;
  virtual void SetCaptionsClearance(double share) { (void)share; }
  virtual void Play() = 0;
  virtual void Pause() = 0;
  // Pauses and returns to the first frame.
  virtual void Stop() = 0;
  // Unloads the source; no event follows for it.
  virtual void Close() = 0;
  virtual void Seek(double seconds) = 0;
  virtual void SeekToFrame(int64_t frame) = 0;

  virtual bool IsOpen() const = 0;
  // Loaded, not paused and not at the end (a stream waiting for data counts as playing).
  virtual bool IsPlaying() const = 0;
  // Open and held by Pause() or Stop().
  virtual bool IsPaused() const = 0;
  // Open but with nothing to show yet, or waiting for data: the time a spinner shows.
  virtual bool IsBuffering() const = 0;
  // Position in seconds; during a seek, its target.
  virtual double Time() const = 0;
  // Duration in seconds, 0 until known.
  virtual double Duration() const = 0;

  // Sound: muting keeps the volume; volume 0 (silent) to 1 (full).
  virtual void SetMuted(bool muted) = 0;
  virtual bool IsMuted() const = 0;
  virtual void SetVolume(double volume) = 0;
  virtual double Volume() const = 0;

  // Replaces the previous handler. A handler may call any method, Open() included, but
  // must not destroy the player.
  virtual void SetEventHandler(EventHandler handler) = 0;
  // Where frames are drawn; null when this player draws none.
  virtual std::shared_ptr<VideoSurface> Surface() const = 0;
};

// Every operation does nothing and no event ever comes; nothing plays.
class NullMediaPlayback : public MediaPlayback {
 public:
  void Open(std::string_view) override {}
  void Play() override {}
  void Pause() override {}
  void Stop() override {}
  void Close() override {}
  void Seek(double) override {}
  void SeekToFrame(int64_t) override {}
  bool IsOpen() const override { return false; }
  bool IsPlaying() const override { return false; }
  bool IsPaused() const override { return false; }
  bool IsBuffering() const override { return false; }
  double Time() const override { return 0; }
  double Duration() const override { return 0; }
  void SetMuted(bool) override {}
  bool IsMuted() const override { return false; }
  void SetVolume(double) override {}
  double Volume() const override { return 1; }
  void SetEventHandler(EventHandler) override {}
  std::shared_ptr<VideoSurface> Surface() const override { return nullptr; }
};

}  // namespace lumora
