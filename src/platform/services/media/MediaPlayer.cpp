#include "platform/services/media/MediaPlayer.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <clocale>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include "platform/core/Log.h"
#include "platform/core/NumberRange.h"
#include "platform/core/ThreadName.h"
#include "platform/services/files/FileSystem.h"
#include "platform/services/media/MpvLibrary.h"
#include "platform/services/settings/Settings.h"

namespace lumora {

namespace {

constexpr const char* kLogTag = "media";

// An end this much before the duration is not the end: frame and audio timestamps of a
// complete file stop within a frame or two of it.
constexpr double kEndTolerance = 0.5;

constexpr const char* kSystemCaFile = "/etc/ssl/certs/ca-certificates.crt";

enum PropertyId : uint64_t {
  kPause = 1,
  kEofReached,
  kTimePos,
  kDuration,
  kFps,
  kPausedForCache,
  kDisplayWidth,
  kDisplayHeight,
};

// The box a frame is fitted into when nobody has said where it is shown: never enlarged.
constexpr int64_t kFallbackSize[2] = {1280, 720};

// The hook that runs once a source is opened and before its decoders are made.
constexpr uint64_t kPreloadedHook = 1;

// Frames are never made larger than this on a side, whatever the video or the box says.
constexpr int64_t kMaxFrameSide = 16384;

std::string FormatSeconds(double seconds) {
  char buffer[64];
  auto [end, ec] =
      std::to_chars(buffer, buffer + sizeof buffer, seconds, std::chars_format::fixed, 6);
  return ec == std::errc() ? std::string(buffer, end) : std::string("0");
}

MediaErrorCode CodeFromMpvError(int error) {
  switch (error) {
    case MPV_ERROR_LOADING_FAILED:
      return MediaErrorCode::LoadingFailed;
    case MPV_ERROR_UNKNOWN_FORMAT:
      return MediaErrorCode::UnknownFormat;
    case MPV_ERROR_NOTHING_TO_PLAY:
      return MediaErrorCode::NothingToPlay;
    default:
      return MediaErrorCode::PlaybackFailed;
  }
}

// libmpv's sub-pos for a share of the frame's height kept clear under the captions: where
// their lowest line sits, in whole percent of the frame's height from its top (this libmpv
// takes no fractions). It applies as each frame is drawn, so a paused picture moves its
// words too, unlike the margins, which only captions decoded later take.
std::string CaptionsPosition(double share) {
  const double clamped =
      std::isfinite(share) ? std::clamp(share, 0.0, MediaPlayback::kMaxCaptionsClearance) : 0.0;
  return std::to_string(static_cast<int>(std::lround(100 * (1 - clamped))));
}

// Lines by which libmpv (or the demuxers under it) tells that the data ran out before
// the container said it would. libmpv itself still reports an ordinary end of file.
bool SaysPrematureEnd(std::string_view text) {
  return text.find("prematurely") != std::string_view::npos ||
         text.find("partial file") != std::string_view::npos;
}

}  // namespace

const char* MediaErrorName(MediaErrorCode code) {
  switch (code) {
    case MediaErrorCode::None:
      return "none";
    case MediaErrorCode::InvalidSource:
      return "invalid_source";
    case MediaErrorCode::NotFound:
      return "not_found";
    case MediaErrorCode::LoadingFailed:
      return "loading_failed";
    case MediaErrorCode::UnknownFormat:
      return "unknown_format";
    case MediaErrorCode::NothingToPlay:
      return "nothing_to_play";
    case MediaErrorCode::EndedEarly:
      return "ended_early";
    case MediaErrorCode::PlaybackFailed:
      return "playback_failed";
    case MediaErrorCode::FrameTooLarge:
      return "frame_too_large";
  }
  return "unknown";
}

MediaPlayerOptions MediaOptionsFromSettings(bool appAudioHasDevice) {
  const Settings& settings = Settings::Global();
  MediaPlayerOptions options;
  options.networkTimeoutSeconds = settings.GetFloat(setting::kMediaNetworkTimeout);
  options.video = settings.GetString(setting::kMediaVideoOutput) == "none" ? VideoOutput::None
                                                                           : VideoOutput::Frames;
  const std::string audio = settings.GetString(setting::kMediaAudioOutput);
  const bool device = audio == "device" || (audio == "auto" && appAudioHasDevice);
  options.audio = device ? AudioOutput::Device : AudioOutput::None;
  const auto side = [&](const char* name) {
    return static_cast<int>(std::clamp<int64_t>(settings.GetInt(name), 0, kMaxFrameSide * 4));
  };
  options.maxVideoWidth = side("MEDIA_MAX_VIDEO_WIDTH");
  options.maxVideoHeight = side("MEDIA_MAX_VIDEO_HEIGHT");
  return options;
}

// Shared with libmpv's callbacks and the render thread, which may only signal.
struct MediaPlayer::Wakeup {
  std::mutex mutex;
  std::condition_variable cv;
  bool signalled = false;

  void Signal() {
    {
      std::lock_guard lock(mutex);
      signalled = true;
    }
    cv.notify_one();
  }
  static void OnEvents(void* self) { static_cast<Wakeup*>(self)->Signal(); }
};

// Renders each frame libmpv announces into a back buffer on its own thread and hands the
// finished one over under a lock held only for a swap. Three buffers rotate (back, ready,
// the surface's), so the sizes settle and nothing is allocated per frame.
class MediaPlayer::RenderThread {
 public:
  RenderThread(const MpvLibrary* api, mpv_render_context* render,
               std::shared_ptr<VideoSurface> surface, std::shared_ptr<Wakeup> wakeup)
      : api_(api), render_(render), surface_(std::move(surface)), wakeup_(std::move(wakeup)) {
    thread_ = std::thread([this] {
      NameThisThread("media-render");
      Run();
    });
  }
  ~RenderThread() { Stop(); }

  void Stop() {
    {
      std::lock_guard lock(mutex_);
      quit_ = true;
    }
    cv_.notify_one();
    if (thread_.joinable()) thread_.join();
  }

  // libmpv's render update callback: any thread, must not block.
  static void OnUpdate(void* self) {
    auto* thread = static_cast<RenderThread*>(self);
    {
      std::lock_guard lock(thread->mutex_);
      thread->update_ = true;
    }
    thread->cv_.notify_one();
  }

  // Main thread: swaps the newest finished frame into `front`; false when there is none.
  bool Take(VideoFrame& front) {
    std::lock_guard lock(mutex_);
    if (!readyNew_) return false;
    std::swap(front, ready_);
    readyNew_ = false;
    return true;
  }
  bool HasFrame() {
    std::lock_guard lock(mutex_);
    return readyNew_;
  }

  // Main thread: forgets a finished frame that nobody has taken yet.
  void Discard() {
    std::lock_guard lock(mutex_);
    readyNew_ = false;
  }

  // Main thread: the video's display size, from libmpv's property events.
  void SetVideoSize(int64_t width, int64_t height) {
    {
      std::lock_guard lock(mutex_);
      videoWidth_ = width;
      videoHeight_ = height;
    }
    cv_.notify_one();
  }

 private:
  void Run() {
    NameThisThread("media-render");
    for (;;) {
      {
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [this] { return update_ || quit_; });
        if (quit_) return;
        update_ = false;
      }
      if (!(api_->render_context_update(render_) & MPV_RENDER_UPDATE_FRAME)) continue;
      if (!Render()) continue;
      {
        std::lock_guard lock(mutex_);
        std::swap(back_, ready_);
        ready_.serial = ++serial_;
        readyNew_ = true;
      }
      wakeup_->Signal();
    }
  }

  // The video's display size fitted into the surface's box, aspect kept. Until the size is
  // known, the whole box, or kFallbackSize without one: libmpv letterboxes the picture
  // into whatever it is given.
  // NOTE: the size comes from the main thread. Asking libmpv for it here would wait for
  // its core, which waits for this very frame before it goes on: 0.2 s lost on every first
  // frame.
  void FrameSize(int& width, int& height) {
    int64_t w = 0;
    int64_t h = 0;
    {
      std::lock_guard lock(mutex_);
      w = videoWidth_;
      h = videoHeight_;
    }
    const int boxW = surface_->boxWidth.load(std::memory_order_relaxed);
    const int boxH = surface_->boxHeight.load(std::memory_order_relaxed);
    const bool known = w > 0 && h > 0;
    const bool box = boxW > 0 && boxH > 0;
    const int64_t fitW = box ? boxW : kFallbackSize[0];
    const int64_t fitH = box ? boxH : kFallbackSize[1];
    if (known) {
      double scale = std::min(static_cast<double>(fitW) / static_cast<double>(w),
                              static_cast<double>(fitH) / static_cast<double>(h));
      if (!box) scale = std::min(scale, 1.0);
      w = std::llround(static_cast<double>(w) * scale);
      h = std::llround(static_cast<double>(h) * scale);
    } else {
      w = fitW;
      h = fitH;
    }
    width = static_cast<int>(std::clamp<int64_t>(w, 1, kMaxFrameSide));
    height = static_cast<int>(std::clamp<int64_t>(h, 1, kMaxFrameSide));
  }

  bool Render() {
    int width = 0;
    int height = 0;
    FrameSize(width, height);
    if (width != back_.width || height != back_.height) {
      back_.width = width;
      back_.height = height;
      back_.stride = (width * 4 + 63) / 64 * 64;
      back_.pixels.assign(static_cast<size_t>(back_.stride) * height, 0);
    }
    int size[2] = {width, height};
    size_t stride = static_cast<size_t>(back_.stride);
    char format[] = "bgr0";
    int block = 0;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_SW_SIZE, size},
        {MPV_RENDER_PARAM_SW_FORMAT, format},
        {MPV_RENDER_PARAM_SW_STRIDE, &stride},
        {MPV_RENDER_PARAM_SW_POINTER, back_.pixels.data()},
        // Frames are shown as soon as they are ready; the frame loop paces the screen.
        {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &block},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    if (int err = api_->render_context_render(render_, params); err < 0) {
      Log::Write(LogLevel::Warning, kLogTag,
                 std::string("libmpv could not render a frame: ") + api_->error_string(err));
      return false;
    }
    return true;
  }

  const MpvLibrary* api_;
  mpv_render_context* render_;
  std::shared_ptr<VideoSurface> surface_;
  std::shared_ptr<Wakeup> wakeup_;
  std::thread thread_;

  std::mutex mutex_;
  std::condition_variable cv_;
  bool update_ = false;
  bool quit_ = false;
  bool readyNew_ = false;
  int64_t videoWidth_ = 0;
  int64_t videoHeight_ = 0;
  VideoFrame back_;   // the render thread's own
  VideoFrame ready_;  // under the lock
  uint64_t serial_ = 0;
};

Result<std::unique_ptr<MediaPlayer>> MediaPlayer::Create(const MediaPlayerOptions& options) {
  std::unique_ptr<MediaPlayer> player(new MediaPlayer(options));
  if (Status status = player->Init(); !status) return status.error();
  return player;
}

MediaPlayer::MediaPlayer(const MediaPlayerOptions& options)
    : options_(options), wakeup_(std::make_shared<Wakeup>()) {}

MediaPlayer::~MediaPlayer() {
  // The render thread stops first; the render context, whose callback reaches the thread,
  // goes next, and before the handle it was made from.
  if (renderThread_) renderThread_->Stop();
  if (render_) api_->render_context_free(render_);
  renderThread_.reset();
  if (mpv_) api_->terminate_destroy(mpv_);
}

Status MediaPlayer::Init() {
  if (options_.video == VideoOutput::Frames) surface_ = std::make_shared<VideoSurface>();
  return Success();
}

Status MediaPlayer::Start() {
  // libmpv refuses to start under a locale whose decimal separator is not a dot.
  std::setlocale(LC_NUMERIC, "C");
  auto library = LoadMpvLibrary(options_.mpvLibrary.empty() ? kMpvLibrary : options_.mpvLibrary);
  if (!library) return library.error();
  api_ = *library;
  mpv_ = api_->create();
  if (!mpv_) return Error{"libmpv could not create a player"};

  const std::string timeout = FormatSeconds(std::max(0.1, options_.networkTimeoutSeconds));
  const std::pair<const char*, std::string> settings[] = {
      {"config", "no"},
      {"terminal", "no"},
      {"load-scripts", "no"},
      {"ytdl", "no"},
      {"idle", "yes"},
      // At the end the last frame stays and the source stays loaded, so Stop() and
      // Play() work after it; the end itself is read from "eof-reached".
      {"keep-open", "yes"},
      {"input-default-bindings", "no"},
      {"input-vo-keyboard", "no"},
      // No built-in scripts: each would be waited for before the first load.
      {"osc", "no"},
      {"load-stats-overlay", "no"},
      {"load-osd-console", "no"},
      {"load-auto-profiles", "no"},
      // Only the source asked for is read, never files found beside it.
      {"sub-auto", "no"},
      {"audio-file-auto", "no"},
      {"cover-art-auto", "no"},
      {"network-timeout", timeout},
      // A dropped connection is retried with growing pauses; give up once the next
      // pause would pass the time-out, so a server gone for good ends the source.
      {"stream-lavf-o", "reconnect_delay_max=" + timeout},
      {"audio-fallback-to-null", "yes"},
      {"audio-client-name", "lumora"},
      {"hwdec", "no"},
      // A few decoder threads are enough for the app's videos; libmpv's default is one
      // per core, each with its own frame buffers.
      {"vd-lavc-threads", std::to_string(DecoderThreads())},
      // The read-ahead of a stream is bounded by bytes as well as by seconds: libmpv's
      // default keeps up to 150 MB ahead and 50 MB behind.
      {"demuxer-max-bytes", "32MiB"},
      {"demuxer-max-back-bytes", "8MiB"},
      {"vo", options_.video == VideoOutput::Frames ? "libmpv" : "null"},
      // Captions: large, round, white letters with a dark rim in the lower part of the
      // picture, sized against a 720-line frame and scaled with it; lifted by
      // SetCaptionsClearance() above what the app lays over the video.
      {"sub-font", "Comic Neue"},
      {"sub-bold", "yes"},
      {"sub-font-size", "72"},
      {"sub-color", "#FFFFFFFF"},
      {"sub-border-color", "#E6301E5A"},
      {"sub-border-size", "4"},
      {"sub-shadow-offset", "2"},
      {"sub-shadow-color", "#80000000"},
      {"sub-margin-y", "0"},
      {"sub-pos", CaptionsPosition(kDefaultCaptionsClearance)},
      {"sub-scale-with-window", "yes"},
      {"sub-visibility", "yes"},
  };
  for (const auto& [name, value] : settings) {
    if (api_->set_option_string(mpv_, name, value.c_str()) < 0) {
      Log::Write(LogLevel::Warning, kLogTag, std::string("libmpv ignores the option ") + name);
    }
  }
  if (options_.audio == AudioOutput::None) api_->set_option_string(mpv_, "ao", "null");
  // Also for a device that falls back to the null output.
  const std::string nullBuffer = FormatSeconds(std::clamp(options_.nullAudioBufferSeconds, 0.0, 2.0));
  api_->set_option_string(mpv_, "ao-null-buffer", nullBuffer.c_str());
  // libmpv accepts any certificate unless told otherwise; a player that cannot be told
  // would stream over unchecked connections, so it does not start.
  if (int err = api_->set_option_string(mpv_, "tls-verify", "yes"); err < 0) {
    return Error{std::string("libmpv cannot verify TLS certificates: ") + api_->error_string(err)};
  }
  std::string caFile = options_.tlsCaFile;
  std::error_code ec;
  if (caFile.empty() && std::filesystem::exists(kSystemCaFile, ec)) caFile = kSystemCaFile;
  if (!caFile.empty() && api_->set_option_string(mpv_, "tls-ca-file", caFile.c_str()) < 0) {
    Log::Write(LogLevel::Warning, kLogTag, "libmpv ignores the option tls-ca-file");
  }

  if (int err = api_->initialize(mpv_); err < 0) {
    return Error{std::string("libmpv could not start: ") + api_->error_string(err)};
  }
  api_->request_log_messages(mpv_, options_.mpvLogLevel.c_str());
  api_->observe_property(mpv_, kPause, "pause", MPV_FORMAT_FLAG);
  api_->observe_property(mpv_, kEofReached, "eof-reached", MPV_FORMAT_FLAG);
  api_->observe_property(mpv_, kTimePos, "time-pos", MPV_FORMAT_DOUBLE);
  api_->observe_property(mpv_, kDuration, "duration", MPV_FORMAT_DOUBLE);
  api_->observe_property(mpv_, kFps, "container-fps", MPV_FORMAT_DOUBLE);
  api_->observe_property(mpv_, kPausedForCache, "paused-for-cache", MPV_FORMAT_FLAG);
  api_->observe_property(mpv_, kDisplayWidth, "dwidth", MPV_FORMAT_INT64);
  api_->observe_property(mpv_, kDisplayHeight, "dheight", MPV_FORMAT_INT64);
  if (int err = api_->hook_add(mpv_, kPreloadedHook, "on_preloaded", 0); err < 0) {
    return Error{std::string("libmpv cannot check a video's size: ") + api_->error_string(err)};
  }
  api_->set_wakeup_callback(mpv_, &Wakeup::OnEvents, wakeup_.get());

  if (options_.video == VideoOutput::Frames) {
    char apiType[] = MPV_RENDER_API_TYPE_SW;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_API_TYPE, apiType},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    if (int err = api_->render_context_create(&render_, mpv_, params); err < 0) {
      render_ = nullptr;
      return Error{std::string("libmpv could not make a software renderer: ") +
                   api_->error_string(err)};
    }
    renderThread_ = std::make_unique<RenderThread>(api_, render_, surface_, wakeup_);
    api_->render_context_set_update_callback(render_, &RenderThread::OnUpdate, renderThread_.get());
  }
  SetMuted(muted_);
  SetVolume(volume_);
  return Success();
}

int MediaPlayer::DecoderThreads() {
  const unsigned cores = std::thread::hardware_concurrency();
  return static_cast<int>(std::clamp(cores / 2, 1u, 4u));
}

// --- Commands ---

void MediaPlayer::Command(std::initializer_list<const char*> args) {
  std::vector<const char*> argv(args);
  argv.push_back(nullptr);
  if (int err = api_->command(mpv_, argv.data()); err < 0) {
    Log::Write(LogLevel::Warning, kLogTag,
               std::string("libmpv refused ") + argv[0] + ": " + api_->error_string(err));
  }
}

void MediaPlayer::Open(std::string_view source) {
  if (state_ != State::Closed) Close();
  ClearFrame();
  source_ = files::PathFromFileUrl(source);
  deferredError_.reset();
  paused_ = false;
  eofReached_ = false;
  firstFrameRaised_ = false;
  prematureEnd_ = false;
  seekPending_ = false;
  pausedForCache_ = false;
  pendingSeek_.reset();
  time_ = 0;
  duration_ = 0;
  fps_ = 0;

  openCaptions_ = std::move(captions_);
  captions_.clear();
  const bool network = IsNetworkSource(source_);
  std::error_code ec;
  if (!network && !std::filesystem::path(source_).is_absolute()) {
    deferredError_ = MediaEvent{MediaEventType::Error, MediaErrorCode::InvalidSource,
                                "not an absolute path or an http(s) address: " + source_};
    return;
  }
  if (!network && !std::filesystem::is_regular_file(source_, ec)) {
    deferredError_ =
        MediaEvent{MediaEventType::Error, MediaErrorCode::NotFound, "no such file: " + source_};
    return;
  }

  // libmpv starts with the first source, not with the player: an app that is only browsing
  // holds none of its threads and buffers.
  if (!mpv_) {
    if (Status started = Start(); !started) {
      if (mpv_) api_->terminate_destroy(mpv_);
      mpv_ = nullptr;
      renderThread_.reset();
      deferredError_ =
          MediaEvent{MediaEventType::Error, MediaErrorCode::PlaybackFailed, started.message()};
      return;
    }
  }
  int no = 0;
  api_->set_property(mpv_, "pause", MPV_FORMAT_FLAG, &no);
  state_ = State::Loading;
  Command({"loadfile", source_.c_str(), "replace"});
  // "replace" leaves the new source as the playlist's only entry.
  entry_ = 0;
  api_->get_property(mpv_, "playlist/0/id", MPV_FORMAT_INT64, &entry_);
  UpdateActivity();
}

void MediaPlayer::SetCaptions(std::string_view captions) {
  captions_ = files::PathFromFileUrl(captions);
  // Only what Open() would take: an absolute path or an http(s) address.
  if (!IsNetworkSource(captions_) && !std::filesystem::path(captions_).is_absolute())
    captions_.clear();
}

void MediaPlayer::SetCaptionsClearance(double share) {
  if (!mpv_) return;
  const std::string position = CaptionsPosition(share);
  if (position == captionsPosition_) return;
  captionsPosition_ = position;
  if (api_->set_property_string(mpv_, "sub-pos", position.c_str()) < 0)
    Log::Write(LogLevel::Warning, kLogTag, "libmpv ignores the captions' place " + position);
}

bool MediaPlayer::HasCaptions() const {
  if (state_ == State::Closed) return false;
  char* sid = api_->get_property_string(mpv_, "sid");
  const bool selected = sid && std::string(sid) != "no" && std::string(sid) != "auto";
  if (sid) api_->free(sid);
  return selected;
}

void MediaPlayer::Play() {
  if (state_ == State::Closed) return;
  if (state_ == State::Ended) Seek(0);
  paused_ = false;
  int no = 0;
  api_->set_property(mpv_, "pause", MPV_FORMAT_FLAG, &no);
  UpdateActivity();
}

void MediaPlayer::Pause() {
  if (state_ == State::Closed) return;
  paused_ = true;
  int yes = 1;
  api_->set_property(mpv_, "pause", MPV_FORMAT_FLAG, &yes);
  UpdateActivity();
}

void MediaPlayer::Stop() {
  Pause();
  Seek(0);
}

void MediaPlayer::Close() {
  if (state_ == State::Closed && !deferredError_) return;
  if (state_ != State::Closed) Command({"stop"});
  state_ = State::Closed;
  deferredError_.reset();
  seekPending_ = false;
  pendingSeek_.reset();
  eofReached_ = false;
  time_ = 0;
  duration_ = 0;
  ClearFrame();
  UpdateActivity();
}

void MediaPlayer::ClearFrame() {
  if (!surface_) return;
  // The buffers stay for the next source; only the picture goes.
  surface_->frame.serial = 0;
  if (renderThread_) renderThread_->Discard();
}

void MediaPlayer::Seek(double seconds) {
  if (state_ == State::Closed) return;
  seconds = std::max(0.0, seconds);
  if (duration_ > 0) seconds = std::min(seconds, duration_);
  if (state_ == State::Loading) {
    pendingSeek_ = seconds;
    return;
  }
  const std::string target = FormatSeconds(seconds);
  Command({"seek", target.c_str(), "absolute+exact"});
  seekPending_ = true;
  seekTarget_ = seconds;
  if (state_ == State::Ended) {
    state_ = State::Loaded;
    eofReached_ = false;
  }
  UpdateActivity();
}

void MediaPlayer::SeekToFrame(int64_t frame) {
  if (frame <= 0 || fps_ <= 0) {
    if (frame <= 0) Seek(0);
    return;
  }
  // A precise seek shows the first frame at or after its target; aiming a quarter frame
  // early keeps timestamp rounding from skipping to the next one.
  Seek((static_cast<double>(frame) - 0.25) / fps_);
}

bool MediaPlayer::IsPlaying() const {
  return state_ == State::Loaded && !paused_ && !eofReached_;
}

bool MediaPlayer::IsBuffering() const {
  if (state_ == State::Loading) return true;
  return state_ == State::Loaded && (!firstFrameRaised_ || pausedForCache_);
}

void MediaPlayer::SetMuted(bool muted) {
  muted_ = muted;
  if (!mpv_) return;  // applied when libmpv starts
  int flag = muted ? 1 : 0;
  api_->set_property(mpv_, "mute", MPV_FORMAT_FLAG, &flag);
}

void MediaPlayer::SetVolume(double volume) {
  volume_ = std::isfinite(volume) ? std::clamp(volume, 0.0, 1.0) : 1.0;
  if (!mpv_) return;
  double percent = volume_ * 100;
  api_->set_property(mpv_, "volume", MPV_FORMAT_DOUBLE, &percent);
}

double MediaPlayer::Time() const {
  if (state_ == State::Closed) return 0;
  if (seekPending_) return seekTarget_;
  if (pendingSeek_) return *pendingSeek_;
  return time_;
}

// --- Events ---

void MediaPlayer::Poll() {
  if (deferredError_) {
    MediaEvent event = std::move(*deferredError_);
    deferredError_.reset();
    Raise(std::move(event));
  }
  while (mpv_) {
    mpv_event* event = api_->wait_event(mpv_, 0);
    if (event->event_id == MPV_EVENT_NONE) break;
    HandleEvent(*event);
  }
  if (renderThread_) TakeFrame();
  UpdateActivity();
}

void MediaPlayer::WaitForActivity(double timeoutSeconds) {
  if (deferredError_ || (renderThread_ && renderThread_->HasFrame())) return;
  std::unique_lock lock(wakeup_->mutex);
  wakeup_->cv.wait_for(lock, SecondsToDuration(timeoutSeconds),
                       [&] { return wakeup_->signalled; });
  wakeup_->signalled = false;
}

void MediaPlayer::HandleEvent(const mpv_event& event) {
  switch (event.event_id) {
    case MPV_EVENT_START_FILE:
      running_ = static_cast<const mpv_event_start_file*>(event.data)->playlist_entry_id;
      break;
    case MPV_EVENT_FILE_LOADED:
      if (!IsCurrent() || state_ != State::Loading) break;
      state_ = State::Loaded;
      // Added once the file is loaded, as its own track; a file that cannot be read
      // leaves the video playing without words (libmpv logs why).
      if (!openCaptions_.empty()) Command({"sub-add", openCaptions_.c_str(), "select"});
      Raise({MediaEventType::Started, MediaErrorCode::None, {}});
      if (pendingSeek_) {
        double target = *pendingSeek_;
        pendingSeek_.reset();
        Seek(target);
      }
      break;
    case MPV_EVENT_PLAYBACK_RESTART:
      if (!IsCurrent() || state_ == State::Loading) break;
      if (seekPending_) {
        // The observed position may trail this event; read the landed one now so that
        // Time() never shows the position from before the seek.
        double landed = 0;
        if (api_->get_property(mpv_, "time-pos", MPV_FORMAT_DOUBLE, &landed) >= 0) time_ = landed;
        seekPending_ = false;
      }
      // Rendered frames raise the first-frame event when drawn; a source without video
      // has nothing to draw, and is ready once playback starts.
      if (!firstFrameRaised_ && (!render_ || !HasVideoTrack())) {
        firstFrameRaised_ = true;
        Raise({MediaEventType::FirstFrameReady, MediaErrorCode::None, {}});
      }
      break;
    case MPV_EVENT_END_FILE:
      HandleEndFile(event);
      break;
    case MPV_EVENT_HOOK:
      HandlePreloaded(event);
      break;
    case MPV_EVENT_LOG_MESSAGE:
      HandleLogMessage(event);
      break;
    case MPV_EVENT_PROPERTY_CHANGE:
      HandleProperty(event);
      break;
    default:
      break;
  }
}

void MediaPlayer::HandleEndFile(const mpv_event& event) {
  const auto* end = static_cast<const mpv_event_end_file*>(event.data);
  if (end->playlist_entry_id != entry_ || state_ == State::Closed) return;
  if (end->reason == MPV_END_FILE_REASON_REDIRECT) {
    // A playlist hands over to its first entry, which stands for this source from now on.
    if (end->playlist_insert_num_entries > 0) entry_ = end->playlist_insert_id;
    return;
  }
  if (end->reason == MPV_END_FILE_REASON_ERROR) {
    // libmpv has unloaded the source.
    state_ = State::Closed;
    UpdateActivity();
    RaiseError(CodeFromMpvError(end->error),
               std::string("cannot play ") + source_ + ": " + api_->error_string(end->error));
  } else if (end->reason == MPV_END_FILE_REASON_EOF) {
    // keep-open keeps a finished source loaded, so this only comes for sources that
    // cannot be held open (a stream that failed before showing anything).
    eofReached_ = true;
    CheckEnd();
  }
}

void MediaPlayer::HandlePreloaded(const mpv_event& event) {
  const auto* hook = static_cast<const mpv_event_hook*>(event.data);
  std::optional<std::string> refusal;
  if (IsCurrent() && state_ == State::Loading) refusal = OversizedVideo();
  // Stopped before libmpv goes on to make the decoders.
  if (refusal) {
    Command({"stop"});
    state_ = State::Closed;
  }
  api_->hook_continue(mpv_, hook->id);
  if (!refusal) return;
  UpdateActivity();
  RaiseError(MediaErrorCode::FrameTooLarge, *refusal);
}

std::optional<std::string> MediaPlayer::OversizedVideo() const {
  const int64_t limitLong = std::max(options_.maxVideoWidth, options_.maxVideoHeight);
  const int64_t limitShort = std::min(options_.maxVideoWidth, options_.maxVideoHeight);
  if (limitShort <= 0) return std::nullopt;
  int64_t count = 0;
  api_->get_property(mpv_, "track-list/count", MPV_FORMAT_INT64, &count);
  for (int64_t i = 0; i < count; ++i) {
    const std::string track = "track-list/" + std::to_string(i) + "/";
    char* type = api_->get_property_string(mpv_, (track + "type").c_str());
    const bool video = type && std::string_view(type) == "video";
    api_->free(type);
    if (!video) continue;
    int64_t w = 0;
    int64_t h = 0;
    api_->get_property(mpv_, (track + "demux-w").c_str(), MPV_FORMAT_INT64, &w);
    api_->get_property(mpv_, (track + "demux-h").c_str(), MPV_FORMAT_INT64, &h);
    if (std::max(w, h) <= limitLong && std::min(w, h) <= limitShort) continue;
    return "the video's frames are " + std::to_string(w) + "x" + std::to_string(h) +
           ", larger than " + std::to_string(options_.maxVideoWidth) + "x" +
           std::to_string(options_.maxVideoHeight) + ": " + source_;
  }
  return std::nullopt;
}

void MediaPlayer::HandleLogMessage(const mpv_event& event) {
  const auto* message = static_cast<const mpv_event_log_message*>(event.data);
  std::string_view text = message->text ? message->text : "";
  while (!text.empty() && text.back() == '\n')
    text.remove_suffix(1);
  if (state_ != State::Closed && SaysPrematureEnd(text)) prematureEnd_ = true;
  const LogLevel level = message->log_level <= MPV_LOG_LEVEL_ERROR  ? LogLevel::Error
                         : message->log_level <= MPV_LOG_LEVEL_WARN ? LogLevel::Warning
                                                                    : LogLevel::Info;
  Log::Write(level, "mpv", std::string(message->prefix) + ": " + std::string(text));
}

void MediaPlayer::HandleProperty(const mpv_event& event) {
  const auto* property = static_cast<const mpv_event_property*>(event.data);
  const bool present = property->format != MPV_FORMAT_NONE && property->data;
  switch (event.reply_userdata) {
    case kPause:
      if (present) paused_ = *static_cast<int*>(property->data) != 0;
      break;
    case kEofReached:
      eofReached_ = present && *static_cast<int*>(property->data) != 0;
      if (eofReached_) CheckEnd();
      break;
    case kTimePos:
      if (present && state_ != State::Closed) time_ = *static_cast<double*>(property->data);
      break;
    case kDuration:
      if (present && state_ != State::Closed) duration_ = *static_cast<double*>(property->data);
      break;
    case kFps:
      if (present && state_ != State::Closed) fps_ = *static_cast<double*>(property->data);
      break;
    case kPausedForCache:
      pausedForCache_ = present && *static_cast<int*>(property->data) != 0;
      break;
    case kDisplayWidth:
      displayWidth_ = present ? *static_cast<int64_t*>(property->data) : 0;
      if (renderThread_) renderThread_->SetVideoSize(displayWidth_, displayHeight_);
      break;
    case kDisplayHeight:
      displayHeight_ = present ? *static_cast<int64_t*>(property->data) : 0;
      if (renderThread_) renderThread_->SetVideoSize(displayWidth_, displayHeight_);
      break;
    default:
      break;
  }
}

void MediaPlayer::CheckEnd() {
  if (state_ != State::Loaded && state_ != State::Loading) return;
  if (!IsCurrent()) return;
  state_ = State::Ended;
  seekPending_ = false;
  // The position is read now: its last change notice can come after the end's on a loaded
  // machine, and a stale one would call a whole clip cut short.
  double position = 0;
  if (api_->get_property(mpv_, "time-pos", MPV_FORMAT_DOUBLE, &position) >= 0) time_ = position;
  // The position decides when the duration is known: a dropped connection that libmpv
  // re-established logs the same premature-end line yet delivers the whole stream.
  const bool early = duration_ > 0 ? time_ + kEndTolerance < duration_ : prematureEnd_;
  if (early) {
    RaiseError(MediaErrorCode::EndedEarly, "the stream ended at " + FormatSeconds(time_) +
                                               " s of " + FormatSeconds(duration_) +
                                               " s: " + source_);
    return;
  }
  Raise({MediaEventType::FinishedPlaying, MediaErrorCode::None, {}});
}

void MediaPlayer::TakeFrame() {
  if (!renderThread_->Take(surface_->frame)) return;
  if (state_ == State::Loaded && IsCurrent() && !firstFrameRaised_) {
    firstFrameRaised_ = true;
    Raise({MediaEventType::FirstFrameReady, MediaErrorCode::None, {}});
  }
}

bool MediaPlayer::HasVideoTrack() const {
  // The selected track itself: "vid" may still read as the option's "auto".
  char* id = api_->get_property_string(mpv_, "current-tracks/video/id");
  const bool has = id != nullptr;
  api_->free(id);
  return has;
}

void MediaPlayer::Raise(MediaEvent event) {
  // A copy, so that a handler may replace itself.
  EventHandler handler = handler_;
  if (handler) handler(event);
}

void MediaPlayer::RaiseError(MediaErrorCode code, std::string message) {
  Log::Write(LogLevel::Error, kLogTag, message);
  Raise({MediaEventType::Error, code, std::move(message)});
}

void MediaPlayer::UpdateActivity() {
  const bool running = state_ == State::Loading || IsPlaying();
  if (running && !activity_) activity_.emplace();
  if (!running) activity_.reset();
}

}  // namespace lumora
