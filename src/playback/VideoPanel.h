// VideoPanel: the full-screen panel in which a video plays. Under the video runs the
// filmstrip, the videos of the same group, with the current one highlighted; a tap on an
// item plays it in place. Next, previous and the end of a video (with autoplay) step
// through the group, or through its downloaded videos only when downloads are on. Back
// stops the video, hides the banner and gives the gallery back.
//
// The panel reaches the rest of the video scene only through its Host and its Player,
// which the scene connects: the coordinator's plays and favourites, the filmstrip items,
// the player, the music and the gallery around it.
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

  // What the panel asks of the scene around it: the coordinator's plays and favourites,
  // the filmstrip items (the scene's item template), the music, the sounds and the gallery
  // around the panel. Implemented once in src/scenes/; every method is required.
  class Host {
   public:
    virtual ~Host() = default;
    // --- The coordinator ---
    virtual void PlayVideo(const std::string& pathOrUrl) = 0;
    // A play from the local copy, with no item and in this window.
    virtual void PlayOfflineVideo(const VideoData& video, const std::vector<VideoData>& group) = 0;
    virtual bool IsFavorite(const VideoData& video) = 0;
    virtual void SetFavorite(const VideoData& video, bool favorite) = 0;
    // --- A filmstrip item ---
    virtual void BindItem(lumora::Node* item, const FilmstripItemBinding& binding) = 0;
    virtual void SetItemState(lumora::Node* item, bool current) = 0;
    virtual bool IsItemReady(lumora::Node* item) = 0;
    // Shows again whether the item's video is downloaded.
    virtual void RefreshItem(lumora::Node* item) = 0;
    // --- Around the panel ---
    virtual void StopMusic() = 0;
    virtual void ResumeMusic() = 0;
    virtual void PlaySound(const std::string& tag) = 0;
    virtual void OfferTimedPanel() = 0;
    virtual void EnableUi() = 0;
    // The open asked for from the gallery has not happened yet: drop it.
    virtual void CancelPendingOpen() = 0;
    virtual void HideBanner() = 0;
    virtual void SwitchOnGroupBar() = 0;
    virtual void ShowMoreAppsWhenOnline() = 0;
    // The video could not be played: the child hears and sees the no-video cue.
    virtual void TellUnplayable() = 0;
  };
  // The player the panel drives (implemented with the scene's player and its resume).
  class Player {
   public:
    virtual ~Player() = default;
    virtual void Stop() = 0;
    virtual void TogglePause() = 0;
    // Holds the video just opened at its first frame, and lets it play from its start.
    virtual void Hold() = 0;
    virtual void Release() = 0;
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
  std::vector<std::string> FilmStripGroup;
  // The template of a filmstrip item.
  std::string filmstripTemplate;

  // Until both are connected the panel opens nothing (the scene connects them as it builds).
  void Connect(std::unique_ptr<Host> host) { host_ = std::move(host); }
  void Connect(std::unique_ptr<Player> player) { player_ = std::move(player); }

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
  // True while a video is open: set by the coordinator when a video starts, cleared when
  // the panel closes or its open is cancelled. It decides what the back key does.
  bool IsVideoPanelOpened() const { return videoPanelOpened_; }
  void SetVideoPanelOpened(bool opened) { videoPanelOpened_ = opened; }
  // Raised a frame after the user leaves the panel: the items renew their state.
  lumora::Event<> OnSwitchOnThumbnailsBtns;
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
  // Back from hidden with a video open: the control bar comes up over the paused video.
  void OnAppPause(bool paused) override;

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

  std::unique_ptr<Host> host_;
  std::unique_ptr<Player> player_;
  lumora::Vec2 restPosition_;
  std::vector<std::string> filmstripUrls_;
  bool videoOpen_ = false;
  bool videoPanelOpened_ = false;
  bool holding_ = false;
  std::uint64_t lastBackFrame_ = UINT64_MAX;
};
