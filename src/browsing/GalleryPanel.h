// GalleryPanel: the base view of the video scene. It builds one group block per catalogue
// group, one block per frame (background colour, group picture, animated character, one
// item per video; only blocks near the view hold real items, see GalleryCells), rebuilds
// this run's favourites from the save data, and holds the video
// grid: the favourites view behind the heart button, whose New / Favourites / All toggles
// filter the catalogue's videos. The last step of the build stops the loading screen.
//
// GalleryVideoPanel is kept for templates that name it; it builds nothing.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "browsing/GalleryCells.h"
#include "browsing/GroupThumbnailAnimator.h"
#include "browsing/GroupThumbnailController.h"
#include "browsing/RandomSource.h"
#include "catalogue/VideoCollection.h"
#include "platform/runtime/Task.h"
#include "platform/ui/Fitters.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Toggle.h"
#include "ui/UIPanel.h"
#include "ui/UIScrollable.h"

class ThumbnailHelper;
class VideoSystemPanel;

class GalleryPanel : public UIPanel {
 public:
  // The templates of a block and of an item (the coordinator's templates, by name).
  struct Templates {
    std::string RhymesGroupPrefab;
    std::string VideoThumbnailPrefab;
  };

  // The video grid's parts, given before the enable step that wires them.
  struct Parts {
    lumora::Ref<UIPanel> VideoGridPanel;
    lumora::Ref<UIScrollable> VideoListScrollable;
    lumora::Ref<lumora::ui::ToggleGroup> NavGroup;
    lumora::Ref<lumora::ui::Toggle> NewButton, FavButton, FreeButton;
    lumora::Ref<lumora::Node> VideoGridEmpty;
  };

  GalleryPanel() = default;
  explicit GalleryPanel(Parts parts);

  static constexpr float kHeaderRatio = 0.719f;
  // Blocks are made one a frame up to this many groups; a larger catalogue makes
  // groups / kBlockFrames a frame, so that the build takes about as many frames at any size.
  static constexpr size_t kBlockFrames = 32;
  static constexpr double kSettleSeconds = 1;
  // Uploads after 1 June 2022 00:00 (UTC) count as new.
  static constexpr long long kNewContentSince = 1654041600;

  static inline lumora::Ref<GalleryPanel> Instance;

  std::vector<VideoData> _allVideoData;
  std::vector<lumora::Ref<lumora::Node>> _currentVideoObj;
  lumora::Ref<UIScrollable> GalleryScrollable;
  lumora::Ref<UIPanel> VideoGridPanel;
  lumora::Ref<lumora::ui::RectTransform> mainContent;
  lumora::Ref<lumora::ui::Text> VideoGridTitle;
  lumora::Ref<UIScrollable> VideoListScrollable;
  lumora::Ref<lumora::ui::ToggleGroup> NavGroup;
  lumora::Ref<lumora::ui::Toggle> NewButton, FavButton, FreeButton;
  // Shown in the grid when the chosen filter has no videos.
  lumora::Ref<lumora::Node> VideoGridEmpty;
  lumora::Ref<lumora::Node> groupContent;
  lumora::Ref<GroupThumbnailController> groupThumbnailController;
  std::vector<lumora::Color> bgs;
  int tempVariable = 0;
  std::vector<lumora::Ref<GroupThumbnailAnimator>> groupThumbnailAnimators;
  Templates templates;
  RandomSource random = DefaultRandomSource();
  // Where the back key goes when the gallery is at the top (set by the video system).
  lumora::Ref<VideoSystemPanel> VideoSystem;

  lumora::Task PopulateAllGroupVideos(std::vector<VideoGroup> groups);
  // The groups of the last build, in catalogue order.
  const std::vector<VideoGroup>& InVideoGroups() const;
  // Items share `videoDataList`; it stays alive with them.
  static void InstantiateVideos(lumora::Node* groupPrefab,
                                const std::shared_ptr<const std::vector<VideoData>>& videoDataList,
                                int videoListCount, const std::string& GroupName,
                                const std::string& itemTemplate);
  void SetPrfabProperties(int i, lumora::Node* groupPrefab);
  void SetBGImageColor(lumora::ui::Image* groupBGImage,
                       GroupThumbnailAnimator* groupThumbnailAnimator);
  void DisableContentAndLayouts();
  // The screen has changed shape: `shape` re-arranges each built block in place, the
  // gallery is laid out and frozen again as after a build, and the group in view (and its
  // icon) stays in view.
  void ReshapeBlocks(const std::function<void(lumora::Node*)>& shape);
  // The icon bar has jumped the gallery to a block: the blocks now in view get their items
  // at once, and the pictures in view are fetched now rather than after the on-sight delay.
  void JumpedTo(size_t group);
  // How a card's placeholder softens its block's colour (0: the colour, 1: white).
  static constexpr float kPlaceholderSoftening = 0.45f;
  void RefreshVideoGridView();
  lumora::Task OnPressFav(bool initcall);
  void GetFavVideos(std::vector<VideoData>& videos) const;
  lumora::Task RefreshVideoList();
  void BackGallery();
  void BackVideoList();
  void PressBack() override;
  static void CheckForNewTag(const std::vector<VideoData>& videoDataList, int j,
                             ThumbnailHelper* vhelper);
  // Every catalogue video, the first of each address, in catalogue order.
  static std::vector<VideoData> CatalogueVideos();

  // The grid's filters.
  enum class GridFilter { New, Favourites, All };
  void ShowGrid(GridFilter filter);
  const std::vector<VideoData>& GridVideos() const { return gridVideos_; }
  bool IsBuilding() const { return building_; }
  // Which blocks hold their real items (the rest hold stand-ins).
  const GalleryCells& Cells() const { return cells_; }
  // "building", "snapValues" (the icon bar's gallery positions, once built), "builtBlocks"
  // (the groups whose blocks hold their real items).
  void DumpFields(nlohmann::json& node) const override;

 protected:
  void OnCreated() override;
  void OnFirstActive() override;
  void OnEnabled() override;
  void OnDisabled() override;
  void OnUpdate() override;

 private:
  // Video item `j` of group `group`, made under `holder` and bound.
  lumora::Node* MakeVideoItem(lumora::Node* holder, size_t group, int j);
  static lumora::Node* AddVideoItem(lumora::Node* holder,
                                    const std::shared_ptr<const std::vector<VideoData>>& videos,
                                    int j, const std::string& groupName,
                                    const std::string& itemTemplate);
  // Group `group`'s videos, sharing the ownership of the groups.
  std::shared_ptr<const std::vector<VideoData>> GroupVideos(size_t group) const;
  void BindGridItem(const std::any& data, int index, lumora::Node* item);
  void ClearBlocks();
  // Lays every canvas out now, without culling.
  static void LayOutAll();
  // NOTE: a new block sits at the gallery's start until a layout pass places it, so its
  // pictures would all count as seen; they watch their visibility once the build is laid out.
  static void WatchPictures(lumora::Node* root, bool watch);

  // Shared, so that every item of a group refers to the group's one list of videos.
  std::shared_ptr<const std::vector<VideoGroup>> groups_ =
      std::make_shared<const std::vector<VideoGroup>>();
  std::vector<VideoData> gridVideos_;
  bool building_ = false;
  GalleryCells cells_;
  std::vector<lumora::EventToken> navTokens_;
};

class GalleryVideoPanel : public UIPanel {
 public:
  lumora::Ref<lumora::ui::RectTransform> _prefab;
  void SetPrefab(lumora::Node* prefab);
  void PopulateGroupvideos(const std::vector<VideoGroup>&) {}
};
