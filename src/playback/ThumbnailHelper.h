// ThumbnailHelper: one video item, in the gallery and in the filmstrip. It shows the
// video's title and picture, a frame for the content kind and a status overlay: the play
// badge (playable now), the download icon (download first) or the filling progress image
// (downloading). Taps go to the playback coordinator, locked for ClickResetTime seconds,
// and for as long as a download shows progress.
//
// The item's parts are given to the constructor (the template builds them first), since
// the creation step that hides the overlay runs inside AddComponent. Handlers given to
// the file cache hold a Ref to the item; the item drops its interest in downloads when it
// is disabled, and its badge timers when a newer state is set. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/VideoCollection.h"
#include "platform/runtime/Component.h"
#include "platform/runtime/Event.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Toggle.h"
#include "playback/ThumbnailTypes.h"

class ThumbnailHelper : public lumora::Component {
 public:
  struct Parts {
    lumora::Ref<lumora::ui::Text> TitleText;
    lumora::Ref<lumora::ui::CanvasGroup> StatusGroup;
    lumora::Ref<lumora::ui::Image> LoaderImage;
    // Shown with LoaderImage (its track), when the template has one.
    lumora::Ref<lumora::Node> LoaderBar;
    lumora::Ref<lumora::Node> PlayPanel;
    lumora::Ref<lumora::Node> DownloadIcon;
    lumora::Ref<lumora::ui::Toggle> FavToggle;
    lumora::Ref<lumora::ui::Image> FrameR, FrameL;
    std::vector<ThumbnailFrameDetail> Frames;
    lumora::Ref<lumora::ui::Image> FilmstripState;
    FilmstripThumbnailState FilmstripSprites, PlaySprites;
    lumora::Ref<lumora::Node> newTag;
    // What the card shows until its picture arrives.
    lumora::Ref<lumora::ui::Image> Placeholder;
    float ClickResetTime = 1;
  };

  ThumbnailHelper() = default;
  explicit ThumbnailHelper(Parts parts);

  static constexpr double kOverlayDelay = 0.3;
  static constexpr double kOverlayFade = 0.5;
  static constexpr double kPlayBadgeDelay = 0.5;
  static constexpr double kStreamBadgeDelay = 2;

  // The VideoUrl of the last item tapped.
  static inline std::string ClickedURL;

  ThumbnailTypes ThumbnailType = ThumbnailTypes::Gallery;
  lumora::Ref<lumora::ui::Text> TitleText;
  float ClickResetTime = 1;
  lumora::Ref<lumora::ui::CanvasGroup> StatusGroup;
  lumora::Ref<lumora::ui::Image> LoaderImage;
  lumora::Ref<lumora::Node> LoaderBar;
  lumora::Ref<lumora::Node> PlayPanel;
  lumora::Ref<lumora::Node> DownloadIcon;
  lumora::Ref<lumora::ui::Toggle> FavToggle;
  VideoData VideoData_;
  // The videos of the item's group, shared by every item of the group: a copy per item
  // costs the square of the group's size.
  std::shared_ptr<const std::vector<VideoData>> myGroupData;
  bool IsDownloading = false;
  lumora::Event<> OnDownloadStarts, OnDownloadCompleted;
  lumora::Ref<lumora::ui::Image> FrameR, FrameL;
  std::vector<ThumbnailFrameDetail> Frames;
  lumora::Ref<lumora::ui::Image> FilmstripState;
  FilmstripThumbnailState FilmstripSprites, PlaySprites;
  lumora::Ref<lumora::Node> newTag;
  lumora::Ref<lumora::ui::Image> Placeholder;
  std::string GroupName;

  const VideoData& GetVideoData() const { return VideoData_; }
  // The group's videos; empty when the item has no group.
  const std::vector<VideoData>& GroupVideos() const;
  void SetVideoData(const VideoData& vData) { VideoData_ = vData; }

  void SetThumbnailDetails(const std::string& thumbnailName, const std::string& thumbnailUrl,
                           const std::function<void()>& onInitAction,
                           std::function<void()> onClickAction,
                           std::function<void()> onThumbnailLoaded);
  void SetContentType(ThumbnailTypes thumbType, VideoContentTypes contentType);
  void SetVideoDetails(bool isDownloaded, bool resetFavoriteButton, bool isFavorite,
                       std::function<void(bool)> onFavoriteToggle);
  void SetFreeContent(bool isFree);
  void DownloadInitiate(const VideoData& videoData, ThumbnailHelper* thumbnail);
  void ShowProgress(float progress);
  void CheckAndChangeState();
  void NetStatusChange(bool val);
  void OnThumbNailImageClicked(const std::function<void()>& onClickAction);
  void ActivatePlayPanelUi();
  void DeactivatePlayPanelUi();
  void SetFilmstripState(bool isActive);
  void TintPlaceholder(lumora::Color colour);
  bool IsReady();
  // Locks taps for `time` seconds from now.
  void ResetClick(float time);
  lumora::ui::Button* clickButton() const;

  bool IsDownloaded() const { return _isDownloaded; }
  // Taps are locked now (the lock time has not passed, or progress is shown).
  bool IsTapLocked() const;
  // The tap handler that SetThumbnailDetails wires to clickButton.
  void OnTap();
  // A group download's news of a video (OfflineGroups): items of that video follow it.
  void OnGroupVideoProgress(const std::string& url, float percent);
  void OnGroupVideoDone(const std::string& url, bool stored);
  // A play error deleted the cached copy at `path`: this item's video, when it is its copy.
  void OnCopyDeleted(const std::string& path);
  // "video" (its address), "downloaded", "downloading", "favourite", and the cache's view:
  // "stored" (the file is cached) and "fetching" (a batch is fetching it).
  void DumpFields(nlohmann::json& node) const override;

 protected:
  void OnCreated() override;
  void OnDisabled() override;
  void OnDestroyed() override;

 private:
  bool LoaderShown() const;
  void ShowLoader(bool shown);
  void CancelBadgeTimers();

  std::function<void()> onClick_;
  bool _isDownloaded = false;
  bool _alreadyClicked = false;
  double clickUnlockAt_ = 0;
  // The video this item last reported to analytics as a favourite.
  std::string reportedFavourite_;
  lumora::EventToken netToken_ = 0;
};
