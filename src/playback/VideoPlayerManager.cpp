#include "playback/VideoPlayerManager.h"

#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "cache/FileManager.h"
#include "common/SingletonSupport.h"
#include "platform/core/Log.h"
#include "platform/runtime/Node.h"
#include "platform/services/audio/Audio.h"
#include "platform/services/media/MediaPlayer.h"
#include "platform/ui/Button.h"
#include "playback/ScreenTimeWatcher.h"
#include "playback/VideoCaptions.h"
#include "storage/LocalDataManager.h"

namespace {

struct ManagerState {
  lumora::Ref<VideoPlayerManager> instance;
};

ManagerState& State() {
  return singleton_support::PerRun<ManagerState>();
}

// The real player, polled by the engine; the null one when libmpv cannot start.
std::unique_ptr<lumora::MediaPlayback> CreatePlayer(lumora::Engine& engine, bool audioDevice) {
  // The app's audio has a device (never in a headless run): the video's sound goes there too.
  const lumora::Audio* audio = lumora::Audio::Current();
  audioDevice = audioDevice || (audio && audio->HasDevice());
  auto created = lumora::MediaPlayer::Create(lumora::MediaOptionsFromSettings(audioDevice));
  if (!created) {
    lumora::Log::Error("no video player: " + created.message());
    return std::make_unique<lumora::NullMediaPlayback>();
  }
  (*created)->PollEachFrame(engine);
  return std::move(*created);
}

}  // namespace

VideoPlayerManager::VideoPlayerManager(std::unique_ptr<lumora::MediaPlayback> media)
    : ownedPlayer_(std::move(media)) {}

VideoPlayerManager::~VideoPlayerManager() = default;

VideoPlayerManager* VideoPlayerManager::Instance() {
  auto& instance = State().instance;
  if (singleton_support::IsAbsent(instance)) return nullptr;
  return instance.Get();
}

// --- Set-up ---

void VideoPlayerManager::OnCreated() {
  auto& instance = State().instance;
  if (singleton_support::IsAbsent(instance)) instance = this;
  if (!ownedPlayer_) ownedPlayer_ = CreatePlayer(GetEngine(), audioDeviceAvailable_);
  mediaPlayer = ownedPlayer_.get();
  onEndReached.Add(this, &VideoPlayerManager::OnEndReached);
  onPrepared.Add(this, &VideoPlayerManager::OnPrepared);
}

void VideoPlayerManager::OnFirstActive() {
  lumora::Ref<VideoPlayerManager> self(this);
  mediaPlayer->SetEventHandler([self](const lumora::MediaEvent& event) {
    if (!self) return;
    switch (event.type) {
      case lumora::MediaEventType::Started:
        self->onPlayerStarted.Invoke();
        break;
      case lumora::MediaEventType::FirstFrameReady:
        self->onPrepared.Invoke();
        break;
      case lumora::MediaEventType::FinishedPlaying:
        self->onEndReached.Invoke();
        break;
      case lumora::MediaEventType::Error:
        self->OnMediaError(event);
        break;
    }
  });
  // The seek happens on release only: a value change while dragging moves nothing.
  if (slider) {
    boundSlider_ = slider;
    slider->onPointerDown.Add(this, &VideoPlayerManager::OnSliderDown);
    slider->onPointerUp.Add(this, &VideoPlayerManager::OnSliderUp);
  }
  if (pauseButton) {
    if (auto* button = pauseButton->GetComponent<lumora::ui::Button>()) {
      boundPauseButton_ = pauseButton;
      button->onClick.Add(this, &VideoPlayerManager::TogglePlayPause);
    }
  }
}

void VideoPlayerManager::OnDestroyed() {
  if (boundSlider_) {
    boundSlider_->onPointerDown.Remove(this, &VideoPlayerManager::OnSliderDown);
    boundSlider_->onPointerUp.Remove(this, &VideoPlayerManager::OnSliderUp);
  }
  if (boundPauseButton_) {
    if (auto* button = boundPauseButton_->GetComponent<lumora::ui::Button>()) {
      button->onClick.Remove(this, &VideoPlayerManager::TogglePlayPause);
    }
  }
  mediaPlayer->SetEventHandler(nullptr);
}

void VideoPlayerManager::OnAppPause(bool paused) {
  if (paused && mediaPlayer->IsOpen() && !mediaPlayer->IsPaused()) Pause();
}

// --- IPlayer ---

bool VideoPlayerManager::IsPlayableSource(const std::string& source) {
  return lumora::IsNetworkSource(source) || FileManager::IsCacheFile(source, EFileType::Video) ||
         FileManager::IsLibraryFile(source);
}

void VideoPlayerManager::SetVideoPath(const std::string& caller) {
  OnVideoLeaving.Invoke(VideoLeave::Left);
  if (!IsPlayableSource(caller)) {
    // Neither streamed nor cached: a catalogue entry must never open (or, on its error,
    // delete) an arbitrary file.
    lumora::Log::Error("refusing to play " + caller + ": not an http(s) address or a cached video");
    mediaPlayer->Close();
    mediaURL.clear();
    ToggleBuffer(false);
    TogglePause(false);
    return;
  }
  // The times of the video before (an autoplay or a step) never show over the new one.
  ResetTimeVariables();
  ToggleBuffer(true);
  mediaPlayer->SetCaptions(VideoCaptions::SourceFor(caller));
  mediaPlayer->Open(caller);
  onPlayerStarted.Invoke();
  Play();
  mediaURL = caller;
  OnVideoOpened.Invoke();
}

void VideoPlayerManager::Play() {
  OnPlayStarting.Invoke();
  // The sound layer's switch covers video sounds too.
  const auto& layers = LocalDataManager::Instance()->SaveData.AudioLayerToggle;
  auto sound = layers.find(EAudioLayer::Sound);
  mediaPlayer->SetMuted(sound != layers.end() && !sound->second);
  mediaPlayer->Play();
  TogglePause(true);
}

// NOTE: the pause button stays while paused, so that its click can resume.
void VideoPlayerManager::Pause() {
  mediaPlayer->Pause();
}

void VideoPlayerManager::Stop() {
  OnVideoLeaving.Invoke(VideoLeave::Left);
  // The player's stop returns to the first frame.
  mediaPlayer->Stop();
  TogglePause(false);
}

bool VideoPlayerManager::IsVideoPlaying() {
  return mediaPlayer->IsPlaying();
}

void VideoPlayerManager::SetMediaEndReached(Action action) {
  onEndReached.Add(std::move(action));
}

void VideoPlayerManager::SetPlayerStartedAction(Action action) {
  onPlayerStarted.Add(std::move(action));
}

void VideoPlayerManager::SetPrepared(Action action) {
  onPrepared.Add(std::move(action));
}

void VideoPlayerManager::Seek(float sliderPos) {
  const double duration = mediaPlayer->Duration();
  // Before the duration is known there is nothing to seek within.
  if (!(duration > 0) || !std::isfinite(sliderPos)) return;
  mediaPlayer->Seek(duration * std::clamp(static_cast<double>(sliderPos), 0.0, 1.0));
}

void VideoPlayerManager::EmptyPath() {
  OnVideoLeaving.Invoke(VideoLeave::Left);
  mediaPlayer->Close();
  ToggleBuffer(false);
}

std::string VideoPlayerManager::CurrentTime() {
  return GetTimeFromSeconds(mediaPlayer->Time());
}

std::string VideoPlayerManager::GetTotalSeconds() {
  return GetTimeFromSeconds(mediaPlayer->Duration());
}

double VideoPlayerManager::GetSliderValue() {
  const double duration = mediaPlayer->Duration();
  if (!(duration > 0)) return 0;
  return std::clamp(mediaPlayer->Time() / duration, 0.0, 1.0);
}

// --- Controls ---

void VideoPlayerManager::TogglePause(bool shouldShow) {
  if (!pauseButton) return;
  pauseButton->SetActive(shouldShow);
  if (auto* button = pauseButton->GetComponent<lumora::ui::Button>()) {
    button->interactable = shouldShow;
  }
}

void VideoPlayerManager::TogglePlayPause() {
  if (mediaPlayer->IsPaused()) {
    Play();
  } else if (mediaPlayer->IsOpen()) {
    Pause();
  }
}

void VideoPlayerManager::ToggleBuffer(bool show) {
  if (bufferPanel) bufferPanel->SetActive(show);
}

void VideoPlayerManager::MoveSlider(float obj) {
  if (slider) slider->SetValueWithoutNotify(obj);
}

void VideoPlayerManager::OnPointerDown() {
  Pause();
}

void VideoPlayerManager::OnPointerUp(lumora::ui::Slider& released) {
  Seek(released.Value());
  Play();
}

void VideoPlayerManager::OnSliderDown() {
  OnPointerDown();
}

void VideoPlayerManager::OnSliderUp() {
  if (boundSlider_) OnPointerUp(*boundSlider_);
}

void VideoPlayerManager::ResetTimeVariables() {
  MoveSlider(0);
  const std::string zero = GetTimeFromSeconds(0);
  if (currentTimeText) currentTimeText->SetText(zero);
  if (totalTimeText) totalTimeText->SetText(zero);
  OnTimeReset.Invoke();
}

void VideoPlayerManager::BackVideoList() {
  GetEngine().ReleaseUnusedAssets();
  // A panel that is hidden already has nothing to leave: its back would pop another view.
  if (videoPanel && videoPanel->IsActiveAndEnabled() && videoPanel->IsPanelActive) {
    videoPanel->PressBack();
  }
}

void VideoPlayerManager::SetMute(bool muted) {
  mediaPlayer->SetMuted(muted);
}

void VideoPlayerManager::SetVolume(float volume) {
  mediaPlayer->SetVolume(volume);
}

std::string VideoPlayerManager::GetTimeFromSeconds(double seconds) {
  if (!(seconds > 0) || !std::isfinite(seconds)) return "00:00";
  // Rounded to the millisecond first; the parts are then cut, not rounded again.
  const double wholeSeconds = std::floor(std::round(seconds * 1000) / 1000);
  const auto withinHour = static_cast<int>(std::fmod(wholeSeconds, 3600.0));
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d", withinHour / 60, withinHour % 60);
  return text;
}

void VideoPlayerManager::DumpFields(nlohmann::json& node) const {
  node["mediaURL"] = mediaURL;
  node["playing"] = mediaPlayer && mediaPlayer->IsPlaying();
}

// --- Player events ---

void VideoPlayerManager::OnPrepared() {
  MoveSlider(0);
  ToggleBuffer(false);
}

void VideoPlayerManager::OnEndReached() {
  OnVideoLeaving.Invoke(VideoLeave::Finished);
  // Read now: a change made while the video played counts.
  if (LocalDataManager::Instance()->SaveData.Autoplay &&
      (!screenTime || screenTime->MayStartVideo())) {
    OnJumpToVideoBy.Invoke(1);
  } else {
    BackVideoList();
  }
}

void VideoPlayerManager::OnMediaError(const lumora::MediaEvent& event) {
  lumora::Log::Error(std::string("video error ") + std::to_string(static_cast<int>(event.code)) +
                     " (" + lumora::MediaErrorName(event.code) + ")");
  ToggleBuffer(false);
  // Only the cache's own copy goes, so that the next play downloads or streams it again; a
  // stream has no local file, and no other file is ever touched.
  if (FileManager::IsCacheFile(mediaURL, EFileType::Video)) {
    FileManager::RemoveSingleFile(mediaURL);
    OnCopyDeleted.Invoke(mediaURL);
  }
  OnPlayFailed.Invoke();
}
