/*
 * Builds the scrolling gallery of video groups and fills the video grid behind its filter toggles.
 * PopulateAllGroupVideos makes the blocks over several frames, lays them out and leaves their
 * items to cells_, which OnUpdate then keeps in step with the view. Gallery cards and grid cells
 * are both bound through BindItem and take their groups from groups_, a shared list that a new
 * build replaces as a whole. While building_ is true, OnUpdate and JumpedTo leave the blocks
 * alone. ReshapeBlocks lays finished blocks out again and restores the scroll position.
 */
#include "browsing/GalleryPanel.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>

#include <nlohmann/json.hpp>

#include "browsing/SubCategoryScrollView.h"
#include "browsing/VideoSystemPanel.h"
#include "cache/FileManager.h"
#include "catalogue/VideoJsonManager.h"
#include "common/ComponentExtensions.h"
#include "platform/core/Log.h"
#include "platform/runtime/Engine.h"
#include "platform/ui/UiSystem.h"
#include "playback/ThumbnailHelper.h"
#include "playback/VideoPlayerDataManager.h"
#include "storage/LocalDataManager.h"
#include "ui/DownloadInterest.h"
#include "ui/EScenes.h"
#include "ui/HardwareInputManager.h"
#include "ui/UIRemoteImage.h"
#include "ui/UISceneLoader.h"

using lumora::Node;
using lumora::Ref;
namespace ui = lumora::ui;

namespace {

// Whole seconds of an upload date written as a decimal number; absent when it is not one.
std::optional<long long> UploadSeconds(const std::string& text) {
  double value = 0;
  const char* begin = text.data();
  const char* end = begin + text.size();
  auto [ptr, ec] = std::from_chars(begin, end, value);
  if (ec != std::errc() || ptr == begin || !std::isfinite(value)) return std::nullopt;
  // The bound keeps the cast defined, as converting a double outside the range of long long is
  // not. The cast drops the fraction: "1700000000.9" gives 1700000000.
  if (value > 9.0e15 || value < -9.0e15) return std::nullopt;
  return static_cast<long long>(value);
}

// Sets the group and the video before the callbacks. These hold a copy of the video, because the
// caller's reference may point into a list that a later refresh replaces, and they test their ref
// to the item, because it may be destroyed before they run.
void BindItem(ThumbnailHelper* item, const VideoData& video,
              std::shared_ptr<const std::vector<VideoData>> group, const std::string& groupName) {
  item->myGroupData = std::move(group);
  item->GroupName = groupName;
  item->SetVideoData(video);
  item->SetContentType(ThumbnailTypes::Video, VideoPlayerDataManager::ContentType);
  Ref<ThumbnailHelper> ref(item);
  item->SetThumbnailDetails(
      video.ShownName(), video.ThumbnailUrl,
      [ref, video] {
        if (ref) VideoPlayerDataManager::Instance()->VideoItemInitialize(video, ref.Get());
      },
      [ref] {
        if (ref)
          VideoPlayerDataManager::Instance()->VideoItemOnClick(nullptr, ref.Get(), nullptr, nullptr,
                                                               true, false);
      },
      nullptr);
}

}  // namespace

// --- Life ---

GalleryPanel::GalleryPanel(Parts parts)
    : VideoGridPanel(parts.VideoGridPanel),
      VideoListScrollable(parts.VideoListScrollable),
      NavGroup(parts.NavGroup),
      NewButton(parts.NewButton),
      FavButton(parts.FavButton),
      FreeButton(parts.FreeButton),
      VideoGridEmpty(parts.VideoGridEmpty) {}

void GalleryPanel::OnCreated() {
  UIPanel::OnCreated();
  ActivatePanel(true);
  if (!Instance) Instance = this;
}

void GalleryPanel::OnFirstActive() {
  RefreshVideoGridView();
}

void GalleryPanel::OnEnabled() {
  // Cleared before adding, here and on the grid panel below, so that enabling the panel again does
  // not leave two handlers running.
  CallBackOnPanelActivate.Clear();
  Ref<GalleryPanel> self(this);
  if (VideoGridPanel) {
    VideoGridPanel->CallBackOnPanelActivate.Clear();
    VideoGridPanel->CallBackOnPanelActivate.Add([self] {
      if (!self) return;
      // The task first waits for the end of the frame, so it updates the cells after the toggles
      // below have been set.
      self->StartTask(self->RefreshVideoList());
      if (self->NavGroup) self->NavGroup->SetAllTogglesOff(true);
      // The favourites first: the grid opens behind the heart.
      if (self->FavButton) self->FavButton->SetIsOn(true);
    });
    VideoGridPanel->CallBackOnPanelDeactivate.Clear();
    VideoGridPanel->CallBackOnPanelDeactivate.Add([self] {
      static_cast<void>(LocalDataManager::Instance()->Save());
      if (self) DownloadInterest::ReleaseAll(self.Get());
    });
  }
  HardwareInputManager::OnBack.Add(this, &GalleryPanel::BackGallery);
  HardwareInputManager::OnBack.Add(this, &GalleryPanel::BackVideoList);
  const std::pair<Ref<ui::Toggle>, GridFilter> filters[] = {{NewButton, GridFilter::New},
                                                            {FavButton, GridFilter::Favourites},
                                                            {FreeButton, GridFilter::All}};
  for (const auto& [toggle, filter] : filters) {
    if (!toggle) continue;
    const GridFilter f = filter;
    // A toggle going off is ignored, so moving from one filter to another fills the grid once, for
    // the toggle that goes on.
    navTokens_.push_back(toggle->onValueChanged.Add([self, f](bool on) {
      if (self && on) self->ShowGrid(f);
    }));
  }
}

void GalleryPanel::OnDisabled() {
  UIPanel::OnDisabled();
  HardwareInputManager::OnBack.Remove(this, &GalleryPanel::BackGallery);
  HardwareInputManager::OnBack.Remove(this, &GalleryPanel::BackVideoList);
  CallBackOnPanelActivate.Clear();
  if (VideoGridPanel) {
    VideoGridPanel->CallBackOnPanelActivate.Clear();
    VideoGridPanel->CallBackOnPanelDeactivate.Clear();
  }
  // Tokens were stored only for toggles that exist, so t advances only past those: with FavButton
  // null, NewButton has token 0 and FreeButton token 1.
  size_t t = 0;
  for (const Ref<ui::Toggle>& toggle : {NewButton, FavButton, FreeButton}) {
    if (toggle && t < navTokens_.size()) toggle->onValueChanged.Remove(navTokens_[t]);
    if (toggle) ++t;
  }
  navTokens_.clear();
}

// --- Back ---

void GalleryPanel::BackGallery() {
  lumora::Log::Error("Sap6");
  GetEngine().ReleaseUnusedAssets();
  if (IsPanelActive) PressBack();
}

void GalleryPanel::BackVideoList() {}

void GalleryPanel::PressBack() {
  const std::string mainMenu = GetDescription(EScenes::MainMenu);
  // This app has no main menu: back at the top is the video system's to decide (it quits).
  if (!GetEngine().HasScene(mainMenu)) return;
  if (UISceneLoader* loader = UISceneLoader::Instance())
    loader->LoadScene(mainMenu, UISceneLoader::ESceneLoad::Load);
}

// --- Favourites ---

std::vector<VideoData> GalleryPanel::CatalogueVideos() {
  std::vector<VideoData> out;
  const VideoJsonManager* catalogue = VideoJsonManager::Instance.Get();
  if (!catalogue || !catalogue->rootObject.Rhymes) return out;
  // Keyed by URL: a video listed in two groups comes out once, at its place in the first of them.
  std::set<std::string> seen;
  for (const VideoGroup& group : *catalogue->rootObject.Rhymes) {
    for (const VideoData& video : group.VideosList) {
      if (seen.insert(video.VideoUrl).second) out.push_back(video);
    }
  }
  return out;
}

void GalleryPanel::RefreshVideoGridView() {
  if (ui::UiSystem* system = ui::UiSystem::Current()) system->ForceUpdateCanvases();
  // Every catalogue video, so that the favourites of an earlier run show.
  _allVideoData = CatalogueVideos();
  // Has to follow the copy of the catalogue, because GetFavVideos looks the favourites up in
  // _allVideoData.
  StartTask(OnPressFav(true));
}

lumora::Task GalleryPanel::OnPressFav(bool) {
  std::vector<VideoData> videos;
  GetFavVideos(videos);
  VideoPlayerDataManager::Instance()->FavoriteVideos = std::move(videos);
  co_await lumora::EndOfFrame{};
}

// Turns the saved favourite URLs into videos, in the order of _allVideoData and not of the saved
// list. The URLs are copied into wanted, which shrinks as they are found, so the saved list stays
// whole. A saved URL that the catalogue lacks adds nothing.
void GalleryPanel::GetFavVideos(std::vector<VideoData>& videos) const {
  std::vector<std::string> wanted =
      LocalDataManager::Instance()->Favourites().FavVideoList;
  for (const VideoData& video : _allVideoData) {
    if (wanted.empty()) return;
    for (size_t i = 0; i < wanted.size();) {
      if (video.VideoUrl == wanted[i]) {
        videos.push_back(video);
        wanted.erase(wanted.begin() + static_cast<std::ptrdiff_t>(i));
      }
      ++i;
    }
  }
}

// --- Build ---

void GalleryPanel::ClearBlocks() {
  groupThumbnailAnimators.clear();
  tempVariable = 0;
  if (!groupContent) return;
  // Destroyed nodes stay in the child list until the frame ends, so it can be walked while they
  // are being destroyed.
  for (const auto& child : groupContent->Children())
    child->Destroy();
}

lumora::Task GalleryPanel::PopulateAllGroupVideos(std::vector<VideoGroup> groups) {
  Ref<GalleryPanel> self(this);
  building_ = true;
  ClearBlocks();
  groups_ = std::make_shared<const std::vector<VideoGroup>>(std::move(groups));
  // Held by the task: the groups stay whatever a later build puts in their place.
  const std::shared_ptr<const std::vector<VideoGroup>> held = groups_;
  const std::vector<VideoGroup>& inVideoGroups = *held;
  cells_.Reset([self](Node* holder, size_t group, int j) -> Node* {
    return self ? self->MakeVideoItem(holder, group, j) : nullptr;
  });
  // Rounded up, so that the blocks fit into kBlockFrames frames: if that were 4, 10 groups would
  // give (10 + 3) / 4 = 3 blocks a frame. No groups give 0, but then the loop that divides by
  // perFrame does not run.
  const size_t perFrame = (inVideoGroups.size() + kBlockFrames - 1) / kBlockFrames;
  for (size_t i = 0; i < inVideoGroups.size(); ++i) {
    if (!self || !groupContent) co_return;
    const VideoGroup& group = inVideoGroups[i];
    Node* block = ComponentExtensions::AddChild(groupContent.Get(), templates.RhymesGroupPrefab);
    if (!block) break;
    block->SetName("Group_" + std::to_string(i));
    auto* background = block->GetComponent<ui::Image>();
    SetPrfabProperties(static_cast<int>(i), block);
    auto* animator = block->GetComponent<GroupThumbnailAnimator>();
    if (animator && groupThumbnailController) {
      groupThumbnailController->GetRandomValue();
      animator->SetAnimationSprites(groupThumbnailController->GetSpritePack(),
                                    groupThumbnailController->GetAnimationSpeed(),
                                    groupThumbnailController->GetGameobject());
    }
    SetBGImageColor(background, animator);
    // The template's children are found by position: 1 is the header picture, 2 the holder of the
    // items. Blocks are added in group order, because cells_ passes that order back to
    // MakeVideoItem as the group index.
    cells_.AddBlock(block, block->Child(2), static_cast<int>(group.VideosList.size()));
    WatchPictures(block, false);
    // The next frame rather than this frame's end: a build started mid-frame would make
    // two blocks in its first frame.
    if ((i + 1) % perFrame == 0) co_await lumora::NextFrame{};
  }
  if (!self) co_return;
  const VideoJsonManager* catalogue = VideoJsonManager::Instance.Get();
  auto* fitter =
      mainContent ? mainContent->GetNode()->GetComponent<ui::ContentSizeFitter>() : nullptr;
  // With fewer than two group icons, cells_ is not told that the layouts are frozen, so far blocks
  // give up their items but keep their other parts switched on.
  if (catalogue && catalogue->GroupIconsUrl.size() >= 2) {
    DisableContentAndLayouts();
    cells_.LayoutsFrozen();
  } else {
    // Sized once before the pause, so that no block waits for a pass that never comes.
    LayOutAll();
    if (fitter) fitter->SetEnabled(false);
  }
  // Laid out now: the blocks in view get their items, and the pictures may tell what is on
  // screen.
  if (auto* view = ui::RectTransform::Find(GetNode())) cells_.Update(*view, true);
  if (groupContent) WatchPictures(groupContent.Get(), true);
  co_await lumora::WaitSeconds{kSettleSeconds};
  if (!self) co_return;
  if (fitter) fitter->SetEnabled(true);
  LayOutAll();
  building_ = false;
  if (UISceneLoader* loader = GetEngine().FindComponent<UISceneLoader>()) loader->DelayStopLoader();
}

const std::vector<VideoGroup>& GalleryPanel::InVideoGroups() const {
  return *groups_;
}

// The pointer addresses one group's list but shares ownership of the whole groups_ vector, through
// the aliasing constructor of shared_ptr. Items holding it keep their list valid after a later
// build has replaced groups_. An index past the end gives null.
std::shared_ptr<const std::vector<VideoData>> GalleryPanel::GroupVideos(size_t group) const {
  if (group >= groups_->size()) return nullptr;
  return {groups_, &(*groups_)[group].VideosList};
}

// The header's width follows from its height by kHeaderRatio, through a fitter that is added when
// the template has none. A block without a header, or an index without a group, is left as it is.
void GalleryPanel::SetPrfabProperties(int i, Node* block) {
  const std::vector<VideoGroup>& inVideoGroups = *groups_;
  Node* header = block ? block->Child(1) : nullptr;
  if (!header || i < 0 || static_cast<size_t>(i) >= inVideoGroups.size()) return;
  auto* fitter = header->GetComponent<ui::AspectRatioFitter>();
  if (!fitter) fitter = header->AddComponent<ui::AspectRatioFitter>();
  fitter->aspectMode = ui::AspectRatioFitter::AspectMode::HeightControlsWidth;
  fitter->aspectRatio = kHeaderRatio;
  if (auto* image = header->GetComponent<UIRemoteImage>())
    image->SetUrl(inVideoGroups[static_cast<size_t>(i)].GroupThumbnail, nullptr, false);
}

void GalleryPanel::SetBGImageColor(ui::Image* groupBGImage, GroupThumbnailAnimator* animator) {
  if (animator) groupThumbnailAnimators.push_back(animator);
  int r = random(1, 4);
  // Keeps neighbouring blocks on different indices: a second 2 in a row becomes 3, and a second 4
  // becomes 3 as well. An index beyond bgs leaves the colour unchanged but is still remembered for
  // the next block.
  if (r == tempVariable) r = r == 4 ? 3 : r + 1;
  if (groupBGImage && static_cast<size_t>(r) < bgs.size())
    groupBGImage->color = bgs[static_cast<size_t>(r)];
  tempVariable = r;
}

void GalleryPanel::InstantiateVideos(
    Node* block, const std::shared_ptr<const std::vector<VideoData>>& videoDataList,
    int videoListCount, const std::string& GroupName, const std::string& itemTemplate) {
  Node* holder = block ? block->Child(2) : nullptr;
  if (!holder || !videoDataList) return;
  const int count = std::min(videoListCount, static_cast<int>(videoDataList->size()));
  for (int j = 0; j < count; ++j) {
    if (!AddVideoItem(holder, videoDataList, j, GroupName, itemTemplate)) return;
  }
}

Node* GalleryPanel::AddVideoItem(Node* holder,
                                 const std::shared_ptr<const std::vector<VideoData>>& videos, int j,
                                 const std::string& groupName, const std::string& itemTemplate) {
  Node* made = ComponentExtensions::AddChild(holder, itemTemplate);
  if (!made) return nullptr;
  made->SetName("Video_" + std::to_string(j));
  // An item template without its component is still placed, and left alone.
  if (auto* item = made->GetComponent<ThumbnailHelper>()) {
    BindItem(item, (*videos)[static_cast<size_t>(j)], videos, groupName);
    CheckForNewTag(*videos, j, item);
  }
  return made;
}

Node* GalleryPanel::MakeVideoItem(Node* holder, size_t group, int j) {
  auto videos = GroupVideos(group);
  if (!videos || j < 0 || static_cast<size_t>(j) >= videos->size()) return nullptr;
  Node* made =
      AddVideoItem(holder, videos, j, (*groups_)[group].GroupName, templates.VideoThumbnailPrefab);
  // Until its picture comes, a card shows a soft tint of its block's colour.
  const auto* background = holder->Parent() ? holder->Parent()->GetComponent<ui::Image>() : nullptr;
  auto* item = made ? made->GetComponent<ThumbnailHelper>() : nullptr;
  if (item && background)
    item->TintPlaceholder(
        lumora::LerpUnclamped(background->color, lumora::Color::White(), kPlaceholderSoftening));
  return made;
}

void GalleryPanel::JumpedTo(size_t) {
  auto* view = ui::RectTransform::Find(GetNode());
  if (building_ || !view || !groupContent) return;
  cells_.Update(*view, true);
  const ui::RectF seen = view->WorldRect();
  for (const auto& block : groupContent->Children()) {
    const auto* rect = ui::RectTransform::Find(block.get());
    if (!rect || !rect->WorldRect().Overlaps(seen)) continue;
    for (UIRemoteImage* image : block->GetComponentsInChildren<UIRemoteImage>()) {
      const std::optional<float> away = image->ScreensAway();
      if (away && *away == 0) image->LoadImage();
    }
  }
}

void GalleryPanel::OnUpdate() {
  if (building_) return;
  if (auto* view = ui::RectTransform::Find(GetNode())) cells_.Update(*view);
}

void GalleryPanel::WatchPictures(Node* root, bool watch) {
  for (UIRemoteImage* image : root->GetComponentsInChildren<UIRemoteImage>(true)) {
    image->CheckForVisiblity = watch;
    if (!watch) image->IsVisible = false;
  }
}

void GalleryPanel::LayOutAll() {
  ui::UiSystem* system = ui::UiSystem::Current();
  if (!system) return;
  // A block is sized before its children's fitters run, so the second pass settles it.
  system->ForceUpdateCanvases();
  system->ForceUpdateCanvases();
}

// Keeps the sizes of a finished layout and has the snap positions measured from it. The layout
// must come first, since a block not yet sized would be frozen that way. Both callers switch the
// content's fitter on again later.
void GalleryPanel::DisableContentAndLayouts() {
  // Every block is laid out (off-screen ones included), then the sizes are kept.
  LayOutAll();
  for (const auto& animator : groupThumbnailAnimators) {
    if (animator) animator->FreezeLayout();
  }
  if (mainContent) {
    if (auto* fitter = mainContent->GetNode()->GetComponent<ui::ContentSizeFitter>())
      fitter->SetEnabled(false);
  }
  VideoJsonManager* catalogue = VideoJsonManager::Instance.Get();
  if (catalogue && groupContent) {
    // Each build measures afresh; the list starts with the first block's 0.
    catalogue->AllScrollerValue.assign(1, 0.f);
    catalogue->GetScrollerSnapValues(*groupContent);
  }
}

// Applies shape to the blocks and lays them out again, with the gallery still at the same place in
// the same group. That place is read before anything changes, as a group and a share of its width,
// because the old offset no longer fits once widths differ. During a build the method returns
// after shaping, and the build's own end does the layout and the freeze.
void GalleryPanel::ReshapeBlocks(const std::function<void(Node*)>& shape) {
  if (!groupContent) return;
  VideoJsonManager* catalogue = VideoJsonManager::Instance.Get();
  SubCategoryScrollView* icons = SubCategoryScrollView::Instance.Get();
  // The group in view: the last whose start the gallery has passed.
  size_t group = 0;
  float into = 0;  // how far into that group, as a share of its width
  const float x = mainContent ? mainContent->AnchoredPosition().x : 0;
  if (catalogue) {
    const auto& snaps = catalogue->AllScrollerValue;
    // Snap values fall as the groups go right, so the last one not below x marks the group in
    // view. With snaps 0, -500 and -1200 and x at -850, group is 1 and into is 350 / 700 = 0.5.
    // The lower limit of 1 prevents a division by zero when two snaps coincide.
    for (size_t k = 0; k + 1 < snaps.size(); ++k) {
      if (x <= snaps[k]) {
        group = k;
        into = std::clamp((snaps[k] - x) / std::max(1.f, snaps[k] - snaps[k + 1]), 0.f, 1.f);
      }
    }
  }
  for (const auto& animator : groupThumbnailAnimators) {
    if (!animator) continue;
    const std::initializer_list<lumora::Component*> parts = {
        animator->contentSizeFitter.Get(), animator->layoutGroup.Get(),
        animator->childContentFitter.Get(), animator->childLayoutGroup.Get()};
    for (lumora::Component* part : parts) {
      if (part) part->SetEnabled(true);
    }
  }
  auto* fitter =
      mainContent ? mainContent->GetNode()->GetComponent<ui::ContentSizeFitter>() : nullptr;
  if (fitter) fitter->SetEnabled(true);
  const bool frozen = catalogue && catalogue->GroupIconsUrl.size() >= 2;
  if (frozen && !building_) cells_.LayoutsThawed();
  for (const auto& block : groupContent->Children())
    shape(block.get());
  // A build under way freezes what it has made when it ends.
  if (building_) return;
  if (frozen) {
    DisableContentAndLayouts();
    cells_.LayoutsFrozen();
  }
  // As at a build's end: the content keeps fitting its blocks.
  if (fitter) fitter->SetEnabled(true);
  LayOutAll();
  if (catalogue && mainContent && group + 1 < catalogue->AllScrollerValue.size()) {
    const auto& snaps = catalogue->AllScrollerValue;
    // Applies the share to the new widths: if the group's snaps are now -400 and -1000, a share of
    // 0.5 gives -400 - 0.5 * 600 = -700.
    mainContent->SetAnchoredPosition({snaps[group] - into * (snaps[group] - snaps[group + 1]),
                                      mainContent->AnchoredPosition().y});
    if (auto* scroller = GetNode()->GetComponent<ui::ScrollView>()) scroller->StopMovement();
  }
  if (icons) icons->UpdateScollerIcons();
  if (auto* view = ui::RectTransform::Find(GetNode())) cells_.Update(*view, true);
}

void GalleryPanel::CheckForNewTag(const std::vector<VideoData>& videoDataList, int j,
                                  ThumbnailHelper* vhelper) {
  if (!vhelper || !vhelper->newTag || j < 0 || static_cast<size_t>(j) >= videoDataList.size())
    return;
  // Switched off first, because a cell that is bound again may still show the tag of its earlier
  // video.
  vhelper->newTag->SetActive(false);
  auto seconds = UploadSeconds(videoDataList[static_cast<size_t>(j)].UploadDate);
  if (seconds && *seconds > kNewContentSince &&
      LocalDataManager::Instance()->SaveData.IsEventRunning())
    vhelper->newTag->SetActive(true);
}

// --- The video grid ---

void GalleryPanel::ShowGrid(GridFilter filter) {
  const std::vector<VideoData> all = CatalogueVideos();
  gridVideos_.clear();
  VideoPlayerDataManager* coordinator = VideoPlayerDataManager::Instance();
  // The filter for new videos asks for the same as CheckForNewTag, an upload after
  // kNewContentSince and a running event, so the two must change together. GridFilter::All keeps
  // every video.
  for (const VideoData& video : all) {
    bool keep = true;
    if (filter == GridFilter::Favourites) keep = coordinator->IsFavorite(video.VideoUrl);
    if (filter == GridFilter::New) {
      auto seconds = UploadSeconds(video.UploadDate);
      keep = seconds && *seconds > kNewContentSince &&
             LocalDataManager::Instance()->SaveData.IsEventRunning();
    }
    if (keep) gridVideos_.push_back(video);
  }
  if (VideoGridEmpty) VideoGridEmpty->SetActive(gridVideos_.empty());
  if (!VideoListScrollable) return;
  // Emptied before UpdateData, since BindGridItem records the nodes again as they are bound.
  _currentVideoObj.clear();
  Ref<GalleryPanel> self(this);
  VideoListScrollable->SetFunction(lumora::BindWeak(self, &GalleryPanel::BindGridItem));
  VideoListScrollable->UpdateData(gridVideos_);
}

void GalleryPanel::BindGridItem(const std::any& data, int index, Node* node) {
  const auto& videos = UIScrollable::DataAs<std::vector<VideoData>>(data);
  auto* item = node ? node->GetComponent<ThumbnailHelper>() : nullptr;
  if (!item || index < 0 || static_cast<size_t>(index) >= videos.size()) return;
  const VideoData& video = videos[static_cast<size_t>(index)];
  std::shared_ptr<const std::vector<VideoData>> group;
  std::string groupName;
  // Looks for the first group that has the video, so that the cell carries that group's whole list
  // and name. A video found in no group gets a list holding just itself and an empty group name.
  for (size_t g = 0; g < groups_->size() && !group; ++g) {
    const std::vector<VideoData>& list = (*groups_)[g].VideosList;
    auto found = std::find_if(list.begin(), list.end(),
                              [&](const VideoData& v) { return v.VideoUrl == video.VideoUrl; });
    if (found == list.end()) continue;
    group = GroupVideos(g);
    groupName = (*groups_)[g].GroupName;
  }
  if (!group) group = std::make_shared<const std::vector<VideoData>>(1, video);
  BindItem(item, video, group, groupName);
  if (item->FavToggle) item->FavToggle->GetNode()->SetActive(true);
  CheckForNewTag(videos, index, item);
  // A refresh binds the same items again.
  if (std::find(_currentVideoObj.begin(), _currentVideoObj.end(), Ref<Node>(node)) ==
      _currentVideoObj.end())
    _currentVideoObj.push_back(node);
}

lumora::Task GalleryPanel::RefreshVideoList() {
  co_await lumora::EndOfFrame{};
  Ref<GalleryPanel> self(this);
  VideoPlayerDataManager* coordinator = VideoPlayerDataManager::Instance();
  // A recorded node may have been destroyed since it was bound; it then yields no item and is
  // skipped. For the rest, the download and favourite states are read afresh, and the handler
  // passes later favourite changes to the coordinator.
  for (const Ref<Node>& node : _currentVideoObj) {
    auto* item = node ? node->GetComponent<ThumbnailHelper>() : nullptr;
    if (!item) continue;
    const VideoData video = item->GetVideoData();
    Ref<VideoPlayerDataManager> owner(coordinator);
    item->SetVideoDetails(FileManager::IsFileDownloaded(video.VideoUrl), true,
                          coordinator->IsFavorite(video.VideoUrl), [owner, video](bool on) {
                            if (!owner) return;
                            if (on) {
                              owner->AddFavoriteTag(video);
                            } else {
                              owner->RemoveFavoriteTag(video);
                            }
                          });
  }
  if (self && VideoListScrollable) VideoListScrollable->Refresh();
}

void GalleryVideoPanel::SetPrefab(Node* prefab) {
  _prefab = prefab ? ui::RectTransform::Of(prefab) : nullptr;
}

void GalleryPanel::DumpFields(nlohmann::json& node) const {
  node["building"] = building_;
  const VideoJsonManager* catalogue = VideoJsonManager::Instance.Get();
  // Without a catalogue the key is still written, with an empty list.
  node["snapValues"] = catalogue ? catalogue->AllScrollerValue : std::vector<float>{};
  std::vector<size_t> built;
  for (size_t g = 0; g < groups_->size(); ++g) {
    if (cells_.IsBuilt(g)) built.push_back(g);
  }
  node["builtBlocks"] = built;
}
