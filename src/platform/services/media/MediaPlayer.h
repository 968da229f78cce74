// MediaPlayer: one video player per video surface, over the libmpv client API.
//
// Thread: main thread only. libmpv decodes on its own threads; nothing of its reaches the
// caller except through Poll(), which drains libmpv's events and raises this player's
// events from inside the call. Call Poll() once per frame in the input phase, or let
// PollEachFrame() hook it into the engine; between
// calls the playing flag, time and duration are cached values, so reading them is free.
//
// Lifecycle: Create() makes the player; the first Open() loads libmpv (dlopen, once per
// process: MpvLibrary.h) and starts it (its handle, its threads, at most a few decoder
// threads), so a player that never plays costs nothing, not even libmpv's libraries.
// Open() loads a source with automatic start and replaces any open one; Close() unloads
// it. The handle lives until the object dies.
//
// Events, in order for a good source: Started (the source was opened), FirstFrameReady
// (the first frame is decoded, or rendered into the surface when frames are rendered),
// FinishedPlaying (the real end was reached; never after Stop() or Close()). Instead of
// any of them a source can raise Error with a code; a source that ends short of its
// duration (a truncated file, a connection dropped for good) raises Error, not
// FinishedPlaying. Every source ends in FinishedPlaying or Error: a missing file, an
// unreachable server or a stalled stream time out after the network time-out.
//
// Frames: with VideoOutput::Frames a render thread of the player converts each new frame
// to "bgr0" at the size it is shown (the video fitted into the surface's box; without a
// box, its own size up to 1280x720), off the frame loop, and Poll() swaps the finished one
// into the surface; no frame is allocated while the size stays. The first frame of a
// source comes before libmpv has said the video's size: it fills the box (1280x720 without
// one), letterboxed by libmpv. A source whose video frames are larger than the options allow
// raises Error (FrameTooLarge) instead of Started, before anything is decoded.
//
// Ownership: Frame() refers into the surface and stays valid until the next Poll().
// Errors: every failure arrives as an Error event, libmpv missing or failing to start
// included (PlaybackFailed, raised by the next Poll() after the Open()).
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
#include "platform/services/media/MediaPlayback.h"
#include "platform/core/Result.h"
#include "platform/services/FrameHook.h"

struct mpv_handle;
struct mpv_render_context;
struct mpv_event;

namespace lumora {

struct MpvLibrary;

// The options the settings MEDIA_NETWORK_TIMEOUT, MEDIA_VIDEO_OUTPUT and
// MEDIA_AUDIO_OUTPUT give. With "auto" sound goes to the device only when the app's own
// audio has one (`appAudioHasDevice`, Audio::HasDevice()), so a headless run plays none.
MediaPlayerOptions MediaOptionsFromSettings(bool appAudioHasDevice);

class MediaPlayer : public MediaPlayback {
 public:
  static Result<std::unique_ptr<MediaPlayer>> Create(const MediaPlayerOptions& options = {});
  ~MediaPlayer() override;
  MediaPlayer(const MediaPlayer&) = delete;
  MediaPlayer& operator=(const MediaPlayer&) = delete;

  // A "file://" form of an absolute path opens that path.
  void Open(std::string_view source) override;
  void SetCaptions(std::string_view captions) override;
  void SetCaptionsClearance(double share) override;
  // Before the app says: above the bottom quarter of the frame.
  static constexpr double kDefaultCaptionsClearance = 0.28;
  // The captions track's state: whether libmpv has one selected for the open source.
  bool HasCaptions() const;
  void Play() override;
  void Pause() override;
  void Stop() override;
  void Close() override;
  void Seek(double seconds) override;
  void SeekToFrame(int64_t frame) override;

  bool IsOpen() const override { return state_ != State::Closed; }
  bool IsPlaying() const override;
  bool IsPaused() const override { return state_ != State::Closed && paused_; }
  bool IsBuffering() const override;
  bool IsSeeking() const { return seekPending_; }
  double Time() const override;
  double Duration() const override { return duration_; }
  const std::string& Source() const { return source_; }

  void SetMuted(bool muted) override;
  bool IsMuted() const override { return muted_; }
  void SetVolume(double volume) override;
  double Volume() const override { return volume_; }

  // Called from inside Poll().
  void SetEventHandler(EventHandler handler) override { handler_ = std::move(handler); }
  // Null with VideoOutput::None.
  std::shared_ptr<VideoSurface> Surface() const override { return surface_; }

  // Drains libmpv's events and, with VideoOutput::Frames, takes the newest frame that the
  // render thread has finished. Never blocks.
  void Poll();
  // Calls Poll() in every frame's input phase of `engine` from now on, until this player
  // or the engine goes.
  void PollEachFrame(Engine& engine) {
    hook_ = FrameHook(engine, [this] { Poll(); });
  }
  // Blocks until libmpv has something for Poll(), or the time-out passes. For tools and
  // tests that run without a frame loop.
  void WaitForActivity(double timeoutSeconds);

  // The newest frame of the open source; serial 0 before its first frame, after Close()
  // and with VideoOutput::None.
  const VideoFrame& Frame() const { return surface_ ? surface_->frame : noFrame_; }

 private:
  enum class State { Closed, Loading, Loaded, Ended };
  struct Wakeup;
  class RenderThread;

  explicit MediaPlayer(const MediaPlayerOptions& options);
  Status Init();
  // Starts libmpv (the first Open).
  Status Start();
  static int DecoderThreads();
  void HandleEvent(const mpv_event& event);
  void HandleEndFile(const mpv_event& event);
  // The check of a source's video size, once it is open and before anything is decoded.
  void HandlePreloaded(const mpv_event& event);
  // Why the open source's video is refused, or absent when it may play.
  std::optional<std::string> OversizedVideo() const;
  void HandleLogMessage(const mpv_event& event);
  void HandleProperty(const mpv_event& event);
  void CheckEnd();
  void TakeFrame();
  // Open() and Close() leave no picture of the previous source in the surface.
  void ClearFrame();
  bool HasVideoTrack() const;
  void Raise(MediaEvent event);
  void RaiseError(MediaErrorCode code, std::string message);
  void Command(std::initializer_list<const char*> args);
  void UpdateActivity();
  // Whether libmpv's file now under way is the one this player opened last.
  bool IsCurrent() const { return state_ != State::Closed && entry_ > 0 && running_ == entry_; }

  MediaPlayerOptions options_;
  const MpvLibrary* api_ = nullptr;  // loaded by the first Start()
  mpv_handle* mpv_ = nullptr;
  mpv_render_context* render_ = nullptr;
  EventHandler handler_;

  State state_ = State::Closed;
  std::string source_;
  std::string captions_;  // for the next Open()
  std::string openCaptions_;  // of the open source
  std::string captionsPosition_;  // libmpv's sub-pos, as last set
  // libmpv's playlist entry ids of the source opened last and of the file it runs now;
  // they tell the events of the newest source from those of the ones it replaced.
  int64_t entry_ = 0;
  int64_t running_ = 0;
  bool paused_ = false;
  bool eofReached_ = false;
  bool pausedForCache_ = false;
  bool firstFrameRaised_ = false;
  bool prematureEnd_ = false;
  bool seekPending_ = false;
  bool muted_ = false;
  double volume_ = 1;
  double seekTarget_ = 0;
  std::optional<double> pendingSeek_;  // asked for before the source was loaded
  double time_ = 0;
  double duration_ = 0;
  double fps_ = 0;
  int64_t displayWidth_ = 0;
  int64_t displayHeight_ = 0;
  std::optional<MediaEvent> deferredError_;  // raised on the next Poll()

  std::shared_ptr<VideoSurface> surface_;
  VideoFrame noFrame_;
  std::optional<IoActivity::Scope> activity_;

  std::shared_ptr<Wakeup> wakeup_;
  std::unique_ptr<RenderThread> renderThread_;
  FrameHook hook_;
};

}  // namespace lumora
