// Watches what the playback coordinator drives in its scene: CoordinatorSpy::On puts the
// spy in front of the coordinator's host. Each call goes to the replacement a test set for
// it, or else on to the scene's host (none: nothing happens, and questions answer no).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "playback/VideoPlayerDataManager.h"

namespace lumora::test {

// Only the calls with a matching member ending in With can be replaced; the rest always go on to
// the scene's host. TapPacing and ShowInterstitial carry a callback, and without a host they run
// it at once, so the flow waiting on it still continues.
class CoordinatorSpy final : public VideoPlayerDataManager::Host {
 public:
  using Host = VideoPlayerDataManager::Host;

  // The spy now connected to `coordinator`, in front of its host; it lives as long as the
  // coordinator keeps it.
  static CoordinatorSpy& On(VideoPlayerDataManager& coordinator) {
    // TakeHost hands over ownership of the present host, which may be none; the spy then owns it.
    auto spy = std::make_unique<CoordinatorSpy>(coordinator.TakeHost());
    // Taken before the move below, which empties `spy` but leaves the object itself in place, so
    // the reference stays good.
    CoordinatorSpy& ref = *spy;
    coordinator.Connect(std::move(spy));
    return ref;
  }
  explicit CoordinatorSpy(std::unique_ptr<Host> real) : real_(std::move(real)) {}

  // An empty function means the call is passed on. Each is looked at when its call comes, so a
  // test can set or clear one after connecting.
  std::function<void(const std::string&)> SetVideoPathWith;
  std::function<void()> PausePlayerWith, PlayPlayerWith;
  std::function<void(const std::string&)> PlayAudioByTagWith;
  std::function<void()> PlayDownloadNotificationWith, PlayNoInternetNotificationWith;
  std::function<void(const std::string&, const std::vector<VideoData>&, const VideoData&,
                     const std::string&)>
      ReadyVideoPlayerWith;
  std::function<void(std::function<void()>)> ShowInterstitialWith;
  std::function<void()> ShowBannerWith;

  void SetVideoPath(const std::string& path) override {
    // Returning here keeps the call from also reaching the scene's host; a replacement that wants
    // both has to do the host's part itself.
    if (SetVideoPathWith) return SetVideoPathWith(path);
    if (real_) real_->SetVideoPath(path);
  }
  void StopPlayer() override {
    if (real_) real_->StopPlayer();
  }
  void PausePlayer() override {
    if (PausePlayerWith) return PausePlayerWith();
    if (real_) real_->PausePlayer();
  }
  void PlayPlayer() override {
    if (PlayPlayerWith) return PlayPlayerWith();
    if (real_) real_->PlayPlayer();
  }
  void HideBuffer() override {
    if (real_) real_->HideBuffer();
  }
  void PlayAudioByTag(const std::string& tag) override {
    if (PlayAudioByTagWith) return PlayAudioByTagWith(tag);
    if (real_) real_->PlayAudioByTag(tag);
  }
  void StopAudio() override {
    if (real_) real_->StopAudio();
  }
  // With no host the left side is already false, so nothing is called and the answer is no.
  bool IsAudioPlaying() override { return real_ && real_->IsAudioPlaying(); }
  void PlayDownloadNotification() override {
    if (PlayDownloadNotificationWith) return PlayDownloadNotificationWith();
    if (real_) real_->PlayDownloadNotification();
  }
  void PlayNoInternetNotification() override {
    if (PlayNoInternetNotificationWith) return PlayNoInternetNotificationWith();
    if (real_) real_->PlayNoInternetNotification();
  }
  void StopMusic() override {
    if (real_) real_->StopMusic();
  }
  void ReadyVideoPlayer(const std::string& url, const std::vector<VideoData>& related,
                        const VideoData& video, const std::string& group) override {
    if (ReadyVideoPlayerWith) return ReadyVideoPlayerWith(url, related, video, group);
    if (real_) real_->ReadyVideoPlayer(url, related, video, group);
  }
  void OnVideoStarting() override {
    if (real_) real_->OnVideoStarting();
  }
  void TapPacing(std::function<void()> play) override {
    if (real_) return real_->TapPacing(std::move(play));
    // Calling an empty std::function throws, hence the check.
    if (play) play();
  }
  // A replacement receives `done` and decides when to run it: at once, later, or not at all, which
  // holds the flow at the moment the interstitial would be showing.
  void ShowInterstitial(std::function<void()> done) override {
    if (ShowInterstitialWith) return ShowInterstitialWith(std::move(done));
    if (real_) return real_->ShowInterstitial(std::move(done));
    if (done) done();
  }
  void ShowBanner() override {
    if (ShowBannerWith) return ShowBannerWith();
    if (real_) real_->ShowBanner();
  }

 private:
  // May be null, so each forwarding call checks it first.
  std::unique_ptr<Host> real_;
};

}  // namespace lumora::test
