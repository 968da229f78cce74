#include "playback/VideoResume.h"

#include <nlohmann/json.hpp>

#include "platform/services/files/FileSystem.h"
#include "storage/GameConstants.h"
#include "storage/Profiles.h"

using VideoLeave = VideoPlayerManager::VideoLeave;

void VideoResume::OnCreated() {
  positions_ = ResumePositions::Load(lumora::files::Join(
      lumora::files::DataDir(), ProfileFile(GameConstants::RESUME_POSITIONS_FILE, ActiveProfileId())));
}

void VideoResume::Watch(VideoPlayerManager& player) {
  if (player_) {
    player_->OnVideoOpened.Remove(this, &VideoResume::OnOpened);
    player_->OnVideoLeaving.Remove(this, &VideoResume::OnLeaving);
  }
  player_ = &player;
  player.OnVideoOpened.Add(this, &VideoResume::OnOpened);
  player.OnVideoLeaving.Add(this, &VideoResume::OnLeaving);
}

void VideoResume::OnDestroyed() {
  if (!player_) return;
  player_->OnVideoOpened.Remove(this, &VideoResume::OnOpened);
  player_->OnVideoLeaving.Remove(this, &VideoResume::OnLeaving);
}

lumora::MediaPlayback* VideoResume::Media() const {
  return player_ ? player_->mediaPlayer : nullptr;
}

// --- Opening ---

void VideoResume::OnOpened() {
  pendingSeek_.reset();
  startSeconds_ = 0;
  SetResumed(false);
  const std::string& source = player_->mediaURL;
  openUrl_ = host_->VideoUrlOf(source);
  if (openUrl_.empty()) return;
  pendingSeek_ = positions_.Find(openUrl_);
  ApplyPendingSeek();
}

void VideoResume::OnUpdate() {
  if (pendingSeek_) ApplyPendingSeek();
}

void VideoResume::ApplyPendingSeek() {
  lumora::MediaPlayback* media = Media();
  if (!media || !media->IsOpen()) return;
  const double duration = media->Duration();
  if (!(duration > 0)) return;
  const double place = *pendingSeek_;
  pendingSeek_.reset();
  // The video is shorter than it was when its place was kept: it starts from 0.
  if (!ResumePositions::IsWorthKeeping(place, duration)) {
    positions_.Forget(openUrl_);
    return;
  }
  startSeconds_ = place;
  player_->Seek(static_cast<float>(place / duration));
  SetResumed(true);
}

void VideoResume::SeekToStart() {
  if (!player_ || pendingSeek_) return;  // the kept place is taken once the duration is known
  const double duration = Media()->Duration();
  player_->Seek(duration > 0 ? static_cast<float>(startSeconds_ / duration) : 0.f);
}

void VideoResume::StartFromBeginning() {
  if (!player_ || openUrl_.empty()) return;
  pendingSeek_.reset();
  startSeconds_ = 0;
  positions_.Forget(openUrl_);
  SetResumed(false);
  player_->Seek(0);
  player_->Play();
}

void VideoResume::SetResumed(bool resumed) {
  if (resumed_ == resumed) return;
  resumed_ = resumed;
  OnResumedChanged.Invoke(resumed);
}

// --- Leaving ---

void VideoResume::OnLeaving(VideoLeave how) {
  if (openUrl_.empty()) return;
  if (how == VideoLeave::Finished) {
    positions_.Forget(openUrl_);
    openUrl_.clear();
    pendingSeek_.reset();
    SetResumed(false);
    return;
  }
  Record(Tracking::Stop);
}

void VideoResume::Record(Tracking tracking) {
  if (openUrl_.empty()) return;
  lumora::MediaPlayback* media = Media();
  // Left before the player reached the kept place: the child never saw it move, so it stays.
  if (media && !pendingSeek_) positions_.Leave(openUrl_, media->Time(), media->Duration());
  if (tracking == Tracking::Keep) return;
  openUrl_.clear();
  pendingSeek_.reset();
  SetResumed(false);
}

// NOTE: a phone may end a backgrounded app without another word: the place is kept now,
// and the video is still followed when the app comes back.
void VideoResume::OnAppPause(bool paused) {
  if (paused) Record(Tracking::Keep);
}

void VideoResume::OnAppQuit() {
  Record(Tracking::Stop);
}

void VideoResume::OnDisabled() {
  Record(Tracking::Stop);
}

void VideoResume::DumpFields(nlohmann::json& node) const {
  node["resumed"] = resumed_;
  node["resumedFrom"] = startSeconds_;
  node["keptPositions"] = positions_.Entries().size();
}
