// VideoPlayerDataManager: the playback coordinator. It turns a tap on a video item into
// playback: with downloads allowed a video always plays from its cached copy (the first
// tap downloads it, a later tap plays it); with downloads off a cached copy plays and
// otherwise the video streams, or the child is told that the device is offline. It sets
// up each item's state, keeps this run's favourites in step with the save data, and
// reports failed downloads with a toast and a sound.
//
// What it drives in other subsystems comes in as actions and references that the video
// scene sets (the player, the sounds, the opening of the video panel, the icon bar), so
// the coordinator knows none of them. A scene singleton; main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "cache/EFileType.h"
#include "catalogue/VideoCollection.h"
#include "common/GenericSingleton.h"
#include "platform/runtime/Node.h"
#include "platform/runtime/Task.h"
#include "platform/services/text/Translations.h"
#include "playback/VideoContentTypes.h"
#include "ui/UIViewController.h"

class ThumbnailHelper;

class VideoPlayerDataManager : public GenericSingleton<VideoPlayerDataManager> {
 public:
  // The player of the scene.
  struct Player {
    std::function<void(const std::string&)> SetVideoPath;
    std::function<bool()> IsPlaying;
    std::function<void()> Stop, Pause, Play, HideBuffer;
  };
  // Interface sounds and cues.
  struct Sounds {
    std::function<void(const std::string& tag)> PlayAudioByTag;
    std::function<void()> StopAudio;
    std::function<bool()> IsAudioPlaying;
    std::function<void()> PlayDownloadNotification, PlayNoInternetNotification, StopMusic;
  };
  using OpenVideoPanel =
      std::function<void(const std::string& videoUrl, const std::vector<VideoData>& relatedVideos,
                         const VideoData& currenVideoData, const std::string& groupname)>;

  static constexpr double kPlayDelay = 0.3;
  static constexpr double kSeekBlinkSeconds = 1.75;
  static constexpr float kOfflineToastSeconds = 4;
  static constexpr const char* kOfflineToast = lumora::text::TrNoop(
      "You are offline.\nCheck the internet connection to keep watching.");

  // Plays of this run; raised after each interstitial request of a play returns.
  static inline std::int32_t videoPlayCount = 0;
  // The content kind the scene browses.
  static inline VideoContentTypes ContentType = VideoContentTypes::Rhymes;

  Player mediaPlayer;
  Sounds AudioController;
  // VideoSystemPanel.ReadyVideoPlayer: opens the video panel over the gallery.
  OpenVideoPanel ReadyVideoPlayer;
  // The video panel's RefreshDownloadCache.
  std::function<void()> RefreshDownloadCache;
  // Before a video starts: the icon bar and the more-apps button go away.
  std::function<void()> OnVideoStarting;
  // Whether a new video may start (the screen-time limit); unset: always. A refused play
  // starts nothing and runs OnPlayRefused (the scene leaves the video panel).
  std::function<bool()> MayStartVideo;
  std::function<void()> OnPlayRefused;
  // The tap pacing of the particles; runs its argument (at once) when unset.
  std::function<void(std::function<void()>)> TapPacing;
  // The control bar's seek objects, hidden briefly on a streaming tap.
  std::vector<lumora::Ref<lumora::Node>> SeekObjects;
  // The ad front: an interstitial whose completion runs exactly once (at once when none
  // shows), and the banner.
  std::function<void(std::function<void()> onComplete)> ShowInterstitial;
  std::function<void()> ShowBanner;
  lumora::Ref<UIViewController> ViewController;
  std::vector<VideoData> FavoriteVideos;

  void VideoItemInitialize(const VideoData& videoData, ThumbnailHelper* thumbnail);
  void VideoItemOnClick(const VideoData* videoData, ThumbnailHelper* thumbnail,
                        std::function<void()> extraActionOnDownload,
                        std::function<void()> extrActionOnPlay, bool autoplayOnDownload,
                        bool sameWindow);
  void PlayVideo(const std::string& videoUrl);
  void PlayOfflineVideo(const VideoData& videoData, ThumbnailHelper* thumbnail,
                        const std::vector<VideoData>& containingVideoDatas, bool sameWindow);
  void AddFavoriteTag(const VideoData& vData);
  void RemoveFavoriteTag(const VideoData& vData);
  void CheckForError(EFailureReason error);

  bool IsFavorite(const std::string& videoUrl) const;
  // A play was asked for and has not started yet (the short wait after a tap).
  bool IsPlayPending() const { return playPending_; }
  void PlayAudio(const std::string& tag);
  void StopAudio();

 protected:
  void OnCreated() override;
  void OnDestroyed() override;

 private:
  void OnLocalDataAllowed(ThumbnailHelper* thumbnail, std::function<void()> extraActionOnDownload,
                          std::function<void()> extrActionOnPlay, bool sameWindow);
  void OnLocalDataNotAllowed(ThumbnailHelper* thumbnail, bool sameWindow);
  void Download(ThumbnailHelper* thumbnail, std::function<void()> extraActionOnDownload);
  // A download of `url` failed: the toast and sound (once), the partial file removed, and
  // every live item showing it back to needing a download.
  void DownloadFailed(const std::string& url, EFailureReason reason);
  void MarkAllNotDownloaded(const std::string& url);
  lumora::Task PlayAfterDelay(lumora::Ref<ThumbnailHelper> thumbnail,
                              std::function<void()> extrActionOnPlay, bool sameWindow);
  lumora::Task BlinkSeekObjects();
  bool SoundLayerOn() const;

  std::vector<lumora::Ref<ThumbnailHelper>> items_;
  bool playPending_ = false;
  std::uint64_t playSerial_ = 0;
  std::pair<std::string, std::uint64_t> lastFailure_;
};
