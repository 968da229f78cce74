#include "playback/ScreenTimeWatcher.h"

#include <nlohmann/json.hpp>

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

void ScreenTimeWatcher::OnUpdate() {
  ScreenTime& time = Time();
  time.MoveTo(LocalDayOf(clock()));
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
