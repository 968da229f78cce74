// VideoPlayerDataManager: the playback coordinator. It turns a tap on a video item into
// playback: with downloads allowed a video always plays from its cached copy (the first
// tap downloads it, a later tap plays it); with downloads off a cached copy plays and
// otherwise the video streams, or the child is told that the device is offline. It sets
// up each item's state, keeps this run's favourites in step with the save data, and
// reports failed downloads with a toast and a sound.
//
// What it drives around it (the player, the sounds, the opening of the video panel, the
// icon bar, the ads) it reaches through its Host, which the video scene connects; the
// video panel and the screen-time watcher of its own folder it calls directly. A scene
// singleton; main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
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

class ScreenTimeWatcher;
class ThumbnailHelper;
class VideoPanel;

class VideoPlayerDataManager : public GenericSingleton<VideoPlayerDataManager> {
 public:
  // What the coordinator drives in the scene around it; implemented in src/scenes/.
  class Host {
   public:
    virtual ~Host() = default;
    // --- The scene's player ---
    virtual void SetVideoPath(const std::string& path) = 0;
    virtual void StopPlayer() = 0;
    virtual void PausePlayer() = 0;
    virtual void PlayPlayer() = 0;
    virtual void HideBuffer() = 0;
    // --- Interface sounds and cues ---
    virtual void PlayAudioByTag(const std::string& tag) = 0;
    virtual void StopAudio() = 0;
    virtual bool IsAudioPlaying() = 0;
    virtual void PlayDownloadNotification() = 0;
    virtual void PlayNoInternetNotification() = 0;
    virtual void StopMusic() = 0;
    // --- The scene ---
    // VideoSystemPanel.ReadyVideoPlayer: opens the video panel over the gallery.
    virtual void ReadyVideoPlayer(const std::string& videoUrl,
                                  const std::vector<VideoData>& relatedVideos,
                                  const VideoData& currenVideoData,
                                  const std::string& groupname) = 0;
    // Before a video starts: the icon bar and the more-apps button go away.
    virtual void OnVideoStarting() = 0;
    // The tap pacing of the particles: runs `play` (at once or after the effect).
    virtual void TapPacing(std::function<void()> play) = 0;
    // --- The ads ---
    // An interstitial whose completion runs exactly once (at once when none shows).
    virtual void ShowInterstitial(std::function<void()> onComplete) = 0;
    virtual void ShowBanner() = 0;
  };

  static constexpr double kPlayDelay = 0.3;
  static constexpr double kSeekBlinkSeconds = 1.75;
  static constexpr float kOfflineToastSeconds = 4;
  static constexpr const char* kOfflineToast =
      lumora::text::TrNoop("You are offline.\nCheck the internet connection to keep watching.");
  static constexpr const char* kUnplayableToast =
      lumora::text::TrNoop("This video cannot play now.\nTry another one!");

  // Plays of this run; raised after each interstitial request of a play returns.
  static inline std::int32_t videoPlayCount = 0;
  // The content kind the scene browses.
  static inline VideoContentTypes ContentType = VideoContentTypes::Rhymes;

  // The video panel: its download list follows each finished download, and a play the
  // screen-time limit refuses leaves it.
  lumora::Ref<VideoPanel> videoPanel;
  // True while a video is open in the scene's panel (none: never).
  bool IsVideoPanelOpened() const;
  // The screen-time limit; none: every video may start. A refused play starts nothing.
  lumora::Ref<ScreenTimeWatcher> screenTime;
  // The control bar's seek objects, hidden briefly on a streaming tap.
  std::vector<lumora::Ref<lumora::Node>> SeekObjects;
  lumora::Ref<UIViewController> ViewController;
  std::vector<VideoData> FavoriteVideos;

  void VideoItemInitialize(const VideoData& videoData, ThumbnailHelper* thumbnail);
  void VideoItemOnClick(const VideoData* videoData, ThumbnailHelper* thumbnail,
                        std::function<void()> extraActionOnDownload,
                        std::function<void()> extrActionOnPlay, bool autoplayOnDownload,
                        bool sameWindow);
  void PlayVideo(const std::string& videoUrl);
  // The open video cannot play: the offline cue's sound and a toast, not a silent black panel.
  void TellVideoUnavailable();
  void PlayOfflineVideo(const VideoData& videoData, ThumbnailHelper* thumbnail,
                        const std::vector<VideoData>& containingVideoDatas, bool sameWindow);
  void AddFavoriteTag(const VideoData& vData);
  void RemoveFavoriteTag(const VideoData& vData);
  void CheckForError(EFailureReason error);

  bool IsFavorite(const std::string& videoUrl) const;
  // A play was asked for and has not started yet (the short wait after a tap).
  bool IsPlayPending() const { return playPending_; }
  // Until connected the coordinator plays, sounds and opens nothing.
  void Connect(std::unique_ptr<Host> host) { host_ = std::move(host); }
  // The connected host, for a test that watches it (null until connected).
  std::unique_ptr<Host> TakeHost() { return std::move(host_); }
  // Whether a new video may start now (the screen-time limit).
  bool MayStartVideo() const;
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
  // Every item of `url` shows it cached.
  void MarkAllDownloaded(const std::string& url);
  lumora::Task PlayAfterDelay(lumora::Ref<ThumbnailHelper> thumbnail,
                              std::function<void()> extrActionOnPlay, bool sameWindow);
  lumora::Task BlinkSeekObjects();
  bool SoundLayerOn() const;

  std::unique_ptr<Host> host_;
  std::vector<lumora::Ref<ThumbnailHelper>> items_;
  bool playPending_ = false;
  std::uint64_t playSerial_ = 0;
  std::pair<std::string, std::uint64_t> lastFailure_;
};
