// VideoPlayerManager: the app's one video player, a component of the video scene. It owns
// the media player (a null one, where nothing plays, when libmpv cannot start), opens
// videos by cache path or by http(s) address, fans the player's events out to the
// handlers registered through IPlayer, and keeps the slider, the pause button and the
// buffering panel in step. At the end of a video it steps to the next one when the saved
// Autoplay is on and otherwise leaves the video panel.
//
// Whatever it reaches above its own folder comes through what the scene connects: the
// video panel as a plain panel (its back), the step to the next video as OnJumpToVideoBy,
// the coordinator's download cue as OnPlayStarting.
//
// Sources: an http(s) address streams; a local path (plain or "file://") plays only when
// it is the file cache's own video file, and only such a file is deleted after a media
// error. Anything else is refused like a source that cannot be read.
//
// Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/runtime/Component.h"
#include "platform/runtime/Event.h"
#include "platform/services/media/MediaPlayback.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Slider.h"
#include "platform/ui/VideoImage.h"
#include "playback/IPlayer.h"
#include "playback/VideoContentTypes.h"
#include "ui/UIPanel.h"

class ScreenTimeWatcher;

class VideoPlayerManager : public lumora::Component, public IPlayer {
 public:
  // The media player comes from the settings (and the app's audio device) when created.
  VideoPlayerManager() = default;
  // Plays through `media` (tests, tools).
  explicit VideoPlayerManager(std::unique_ptr<lumora::MediaPlayback> media);
  ~VideoPlayerManager() override;

  // The instance created first, while it exists; a later one takes its place after that.
  static VideoPlayerManager* Instance();
  // Video sound goes to the system's device when the app's audio (Audio::Current()) has
  // one, or when this is set before the video scene is built (setting MEDIA_AUDIO_OUTPUT
  // "auto"); a headless run has neither.
  static void SetAudioDeviceAvailable(bool available) { audioDeviceAvailable_ = available; }

  // --- Set by the scene, before the component first becomes active (the slider and the
  // pause button are bound then) ---
  lumora::Ref<lumora::ui::Slider> slider;         // the seek slider, 0 to 1
  lumora::Ref<UIPanel> videoPanel;                // left by BackVideoList
  lumora::Ref<lumora::Node> pauseButton;          // a node with a Button; toggles play and pause
  lumora::Ref<lumora::Node> bufferPanel;          // the buffering indicator
  lumora::Ref<lumora::ui::Text> currentTimeText;  // optional: reset by ResetTimeVariables
  lumora::Ref<lumora::ui::Text> totalTimeText;    // optional: reset by ResetTimeVariables

  VideoContentTypes currentContentType = VideoContentTypes::Rhymes;
  // The path or address last opened.
  std::string mediaURL;
  // The player this component owns, for as long as it lives.
  lumora::MediaPlayback* mediaPlayer = nullptr;

  lumora::Event<> onEndReached, onPlayerStarted, onPrepared;
  // At the end of a video with autoplay on, with the step +1: the video panel's
  // JumpToVideoBy.
  lumora::Event<int> OnJumpToVideoBy;
  // The scene's screen-time count: once its limit is reached autoplay does not step on at
  // the end of a video, and the video panel is left as with autoplay off. None: no limit.
  lumora::Ref<ScreenTimeWatcher> screenTime;
  // Before every Play(): the coordinator stops its download cue.
  lumora::Event<> OnPlayStarting;
  // After ResetTimeVariables, for time labels the seek bar keeps itself.
  lumora::Event<> OnTimeReset;
  // The open video is about to be replaced, stopped or closed (Left; raised also when
  // nothing is open), or it has just played to its end (Finished, before autoplay or back).
  enum class VideoLeave { Left, Finished };
  lumora::Event<VideoLeave> OnVideoLeaving;
  // A video has been opened and started; mediaURL names it.
  lumora::Event<> OnVideoOpened;
  // The open video failed to play (after its cached copy, if any, has been removed).
  lumora::Event<> OnPlayFailed;
  // A play error deleted the cache's copy at this path (plain or "file://"), just before
  // OnPlayFailed: the video it held is no longer on the device.
  lumora::Event<const std::string&> OnCopyDeleted;

  // --- IPlayer ---
  void SetVideoPath(const std::string& caller) override;
  void Play() override;
  void Pause() override;
  void Stop() override;
  bool IsVideoPlaying() override;
  void SetMediaEndReached(Action onEndReached) override;
  void SetPlayerStartedAction(Action onPrepared) override;
  void SetPrepared(Action onPrepared) override;
  void Seek(float sliderPos) override;
  void EmptyPath() override;
  std::string CurrentTime() override;
  std::string GetTotalSeconds() override;
  double GetSliderValue() override;

  // --- Controls ---
  // Shows the pause button and makes it usable, or hides it and makes it unusable.
  void TogglePause(bool shouldShow);
  // The pause button's click: pauses a playing video, resumes a paused one.
  void TogglePlayPause();
  void ToggleBuffer(bool show);
  void MoveSlider(float obj);
  // The slider's pointer: held, the video pauses; released, it seeks once and plays.
  void OnPointerDown();
  void OnPointerUp(lumora::ui::Slider& slider);
  // Slider at 0, both times at "00:00" (a new video is about to open).
  void ResetTimeVariables();
  // Releases unused assets, then leaves the video panel if it is shown.
  void BackVideoList();

  // Shows this player's frames in `image` (the video panel's picture); nothing is drawn
  // there without a player that renders frames.
  void ShowVideoIn(lumora::ui::VideoImage& image) { image.SetSurface(mediaPlayer->Surface()); }

  // Sound: the sound layer's switch reaches video sounds through SetMute.
  void SetMute(bool muted);
  void SetVolume(float volume);

  // "MM:SS" of a time rounded to the millisecond: minutes within the hour, then seconds;
  // 3725 gives "02:05". A negative or not-a-number time gives "00:00".
  static std::string GetTimeFromSeconds(double seconds);

  void DumpFields(nlohmann::json& node) const override;

 protected:
  void OnCreated() override;
  void OnFirstActive() override;
  void OnDestroyed() override;
  // Hidden, a playing video pauses; it stays paused when the app comes back, so the child
  // sees where they were and the play button.
  void OnAppPause(bool paused) override;

 private:
  void OnEndReached();
  void OnPrepared();
  void OnMediaError(const lumora::MediaEvent& event);
  void OnSliderDown();
  void OnSliderUp();
  // Whether the player may open `source`: an http(s) address or a cache video file.
  static bool IsPlayableSource(const std::string& source);

  std::unique_ptr<lumora::MediaPlayback> ownedPlayer_;
  lumora::Ref<lumora::ui::Slider> boundSlider_;
  lumora::Ref<lumora::Node> boundPauseButton_;
  static inline bool audioDeviceAvailable_ = false;
};
