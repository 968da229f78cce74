#include "playback/ScreenTimeWatcher.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/core/Log.h"

ScreenTime& ScreenTimeWatcher::Time() {
  if (!time_) {
    time_ = std::make_unique<ScreenTime>();
    time_->MoveTo(LocalDayOf(clock()));
  }
  return *time_;
}

bool ScreenTimeWatcher::IsWatching() const {
  if (!player || !player->mediaPlayer) return false;
  const lumora::MediaPlayback& media = *player->mediaPlayer;
  return media.IsPlaying() && !media.IsBuffering();
}

namespace {

// How far back a position may read before it counts as a seek back: the player's reported
// time may step back a little around a frame.
constexpr double kSeekBackSlack = 0.5;

}  // namespace

bool ScreenTimeWatcher::EndLengthenedVideo() {
  if (!Time().IsLimitReached()) {
    limitSeen_ = false;
    return false;
  }
  const bool watching = IsWatching();
  const double position = watching ? player->mediaPlayer->Time() : 0;
  if (!limitSeen_) {
    limitSeen_ = true;
    limitVideo_ = watching ? player->mediaURL : std::string();
    furthest_ = watching ? position : -1;
    return false;
  }
  if (!watching) return false;
  const bool sameVideo = furthest_ >= 0 && player->mediaURL == limitVideo_;
  if (sameVideo && position >= furthest_ - kSeekBackSlack) {
    furthest_ = std::max(furthest_, position);
    return false;
  }
  lumora::Log::Info("screen time: the limit is reached; stopping a video played past it");
  player->Stop();
  player->BackVideoList();
  return true;
}

void ScreenTimeWatcher::OnUpdate() {
  ScreenTime& time = Time();
  time.MoveTo(LocalDayOf(clock()));
  if (player && player->mediaPlayer) EndLengthenedVideo();
  const bool watching = IsWatching();
  if (watching) time.AddWatched(GetEngine().UnscaledDeltaTime());
  // A pause or the end of a video keeps the count even if the app is killed next.
  if (wasWatching_ && !watching) time.SaveIfChanged();
  wasWatching_ = watching;
}

void ScreenTimeWatcher::OnAppPause(bool paused) {
  if (paused && time_) time_->SaveIfChanged();
}

void ScreenTimeWatcher::OnAppQuit() {
  GenericSingleton::OnAppQuit();
  if (time_) time_->SaveIfChanged();
}

// NOTE: only a count not yet written is written here: a test's store may be closed before
// its scene goes, and an unchanged record must not open another one.
void ScreenTimeWatcher::OnDestroyed() {
  GenericSingleton::OnDestroyed();
  if (time_) time_->SaveIfChanged();
}

void ScreenTimeWatcher::DumpFields(nlohmann::json& node) const {
  if (!time_) return;
  node["limitMinutes"] = time_->LimitMinutes();
  node["day"] = time_->Day();
  node["watchedSeconds"] = time_->WatchedSeconds();
  node["limitReached"] = time_->IsLimitReached();
}
