// VideoPanel: the full-screen panel in which a video plays. Under the video runs the
// filmstrip, the videos of the same group, with the current one highlighted; a tap on an
// item plays it in place. Next, previous and the end of a video (with autoplay) step
// through the group, or through its downloaded videos only when downloads are on. Back
// stops the video, hides the banner and gives the gallery back.
//
// The panel reaches the rest of the video scene only through `links`, which the scene
// fills in: the coordinator's plays and favourites, the filmstrip items (items of the
// browsing subsystem), the player, the music and the gallery around it. An absent link is
// skipped.
//
// The filmstrip item template is the scene's: its child at position 1 is the frame that
// the highlight colours, and a descendant named "Title" carries the title text.
//
// Positions: the panel rests at the anchored position it was created with; hidden, it sits
// two canvas heights below it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/VideoCollection.h"
#include "platform/runtime/Event.h"
#include "platform/runtime/Task.h"
#include "playback/DownloadedVideos.h"
#include "playback/FilmStripController.h"
#include "playback/VideoControls.h"
#include "playback/VideoPanelSignals.h"
#include "ui/UIPanel.h"
#include "ui/UIScrollable.h"

// What the panel hands a filmstrip item when it binds it.
struct FilmstripItemBinding {
  VideoData video;
  bool isDownloaded = false;
  bool isFavorite = false;
  // The item's favourite toggle changed.
  std::function<void(bool)> onFavoriteToggle;
  // The coordinator's extra actions of a filmstrip tap: after a download, before a play.
  std::function<void()> onDownload;
  std::function<void()> onPlay;
};

class VideoPanel : public UIPanel {
 public:
  static constexpr double kNavigationLockSeconds = 0.5;
  static constexpr float kScrollSeconds = 3;
  static constexpr float kStyleSeconds = 0.3f;
  static constexpr double kHideDelay = 0.5;
  static constexpr float kHideMoveSeconds = 0.3f;
  static constexpr const char* kArrowSound = "OnArrow";
  static constexpr const char* kLayerName = "video";

  struct Links {
    // --- The coordinator ---
    std::function<void(const std::string& pathOrUrl)> PlayVideo;
    // A play from the local copy, with no item and in this window.
    std::function<void(const VideoData& video, const std::vector<VideoData>& group)>
        PlayOfflineVideo;
    std::function<bool(const VideoData& video)> IsFavorite;
    std::function<void(const VideoData& video, bool favorite)> SetFavorite;
    std::function<std::string()> FilmstripTemplate;
    std::function<lumora::Ref<VideoControls>()> GetControls;
    std::function<lumora::Ref<FilmStripController>()> GetFilmStrip;
    // --- A filmstrip item ---
    std::function<void(lumora::Node* item, const FilmstripItemBinding& binding)> BindItem;
    std::function<void(lumora::Node* item, bool current)> SetItemState;
    std::function<bool(lumora::Node* item)> IsItemReady;
    // Shows again whether the item's video is downloaded.
    std::function<void(lumora::Node* item)> RefreshItem;
    // --- The player ---
    std::function<void()> StopPlayer;
    std::function<void()> TogglePause;
    // Holds the video just opened at its first frame, and lets it play from its start.
    std::function<void()> HoldPlayer;
    std::function<void()> ReleasePlayer;
    // --- Around the panel ---
    std::function<void()> StopMusic;
    std::function<void()> ResumeMusic;
    std::function<void(const std::string& tag)> PlaySound;
    std::function<void()> OfferTimedPanel;
    std::function<void()> EnableUi;
    // The open asked for from the gallery has not happened yet: drop it.
    std::function<void()> CancelPendingOpen;
    std::function<void()> HideBanner;
    std::function<void()> SwitchOnGroupBar;
    std::function<void()> ShowMoreAppsWhenOnline;
    // The video could not be played: the child hears and sees the no-video cue.
    std::function<void()> TellUnplayable;
  };

  VideoPanel();

  lumora::Ref<UIScrollable> FilmStripScrollable;
  lumora::Ref<VideoControls> _controls;
  lumora::Ref<FilmStripController> filmStripController;
  std::vector<VideoData> _relatedVideos;
  VideoData _currentVideoData;
  int _currentVideoIndex = -1;
  std::vector<DownloadedVideos> _downloadedVideos;
  int _downloadVideoIndex = -1;
  // Raised a frame after the user leaves the panel; every video item refreshes its state.
  static inline lumora::Event<>& OnSwitchOnThumbnailsBtns =
      VideoPanelSignals::OnSwitchOnThumbnailsBtns;
  std::vector<std::string> FilmStripGroup;
  Links links;

  lumora::Task FillFilmstrip(std::string videoUrl, std::vector<VideoData> relatedVideos,
                             VideoData currentVideoData, std::string groupname);
  void NextVideo();
  void PreviousVideo();
  void JumpToVideoBy(int value);
  // The player could not play the open video (its cached copy is gone).
  void OnPlayFailed();
  void RefreshDownloadCache();
  void OrganiseDownloadVideoCache(const VideoData& currentVideoData);
  void Highlight(const std::vector<VideoData>& relatedVideoData, const VideoData& currentVideoData);
  void ChangeStateOfVideoControll(bool status);
  void AllowToClickNavigationButtons();

  std::shared_ptr<lumora::Tween> ShowAnimation() override;
  std::shared_ptr<lumora::Tween> HideAnimation() override;
  void PressBack() override;

  // Whether a back press already closed the video in this frame (the scene's own quit rule
  // must then leave the press alone).
  bool ClosedThisFrame() const;
  // A video opened from the gallery or stepped to is open, until back.
  bool IsVideoOpen() const { return videoOpen_; }
  // The panel is the top view of the view stack.
  bool IsOnTop() const;
  // The catalogue URL of the group's video that `source` plays (its address, or the file
  // cache's copy of it); "" for anything else.
  std::string VideoUrlOf(const std::string& source) const;

 protected:
  void OnCreated() override;
  void OnEnabled() override;
  void OnDisabled() override;
  void OnUpdate() override;

 private:
  lumora::Task PopulateFilmstrip(std::vector<VideoData> relatedVideos);
  void BindItem(int index, lumora::Node* item);
  void SetVideoProperties(lumora::Node* item, bool current);
  std::vector<DownloadedVideos> CachedVideosOf(const std::vector<VideoData>& group) const;
  bool FilmstripShows(const std::string& groupname, const std::vector<VideoData>& videos) const;
  void PlayStepped(const VideoData& video);
  // Next and previous: the bars go away at once and come back half a second later.
  void StepWithTheBarsAway(int value);
  void ReadKeysAndPointer();
  void Subscribe(bool on);
  const DownloadedVideos* StepDownloaded(int value) const;

  lumora::Vec2 restPosition_;
  std::vector<std::string> filmstripUrls_;
  bool videoOpen_ = false;
  bool holding_ = false;
  std::uint64_t lastBackFrame_ = UINT64_MAX;
};
