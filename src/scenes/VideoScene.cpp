#include "scenes/VideoScene.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ads/KestoAdsHandler.h"
#include "art/VideoArt.h"
#include "audio/AudioController.h"
#include "audio/BackgroundMusicManager.h"
#include "audio/DragAudioPlayer.h"
#include "audio/ParticleController.h"
#include "audio/SceneAudio.h"
#include "browsing/GalleryPanel.h"
#include "browsing/GroupThumbnailController.h"
#include "browsing/SubCategoryScrollView.h"
#include "browsing/ThumbnailTrigger.h"
#include "browsing/VideoSystemPanel.h"
#include "catalogue/VideoJsonManager.h"
#include "parents/OfflineVideosPage.h"
#include "parents/ParentArea.h"
#include "parents/ParentGateView.h"
#include "parents/ProfilesPage.h"
#include "platform/services/text/Translations.h"
#include "platform/ui/Button.h"
#include "platform/ui/Fitters.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/UiSystem.h"
#include "playback/ThumbnailHelper.h"
#include "playback/VideoPlayerDataManager.h"
#include "playback/VideoPlayerManager.h"
#include "promotion/LinkOpener.h"
#include "scenes/AppParentHost.h"
#include "scenes/ScreenLayout.h"
#include "scenes/ScreenTimeScene.h"
#include "scenes/VideoItems.h"
#include "scenes/VideoPanelView.h"
#include "services/KestoInternet.h"
#include "ui/HardwareInputManager.h"
#include "ui/LayerStack.h"
#include "ui/NodePaths.h"
#include "ui/PressSquash.h"
#include "ui/SceneBuilding.h"
#include "ui/UIRemoteImage.h"
#include "ui/UIScrollable.h"
#include "ui/UIViewController.h"
#include "ui/UiTemplates.h"

namespace scenes {
namespace {
using lumora::text::Tr;

using build::AddImage;
using build::AddText;
using build::Rect;
using build::Stretch;
using lumora::Color;
using lumora::Node;
using lumora::Ref;
using lumora::Vec2;
using lumora::render::Rgb8;
namespace ui = lumora::ui;

constexpr Color kWhite = ui_style::kWhite;
constexpr float kTopBarHeight = 200;
constexpr float kTopBarSlot = 150;

// Turns each character pack into an animation entry, keeping the order of CharacterPacks(). The
// frames become builtin sprites, and the prefab name is the overlay prefix followed by the pack's
// name.
ThumbnailAnimatorData CharacterData() {
  ThumbnailAnimatorData data;
  int index = 0;
  for (const CharacterPack& pack : CharacterPacks()) {
    AnimationData anim;
    anim.animationSpeed = pack.secondsPerFrame;
    for (const std::string& frame : pack.frames)
      anim.sprites.push_back(ui::Sprite::Builtin(frame));
    anim.AnimationPrefabs = kOverlayTemplatePrefix + pack.name;
    // The name goes by position, so the order of the packs has to match ThumbnailNames. Packs at
    // or past the index of None all get None as their name, rather than a value cast from outside
    // the named range.
    const auto name = index < static_cast<int>(ThumbnailNames::None)
                          ? static_cast<ThumbnailNames>(index)
                          : ThumbnailNames::None;
    data.animationDatas.push_back({name, std::move(anim)});
    ++index;
  }
  return data;
}

ui::Button* RoundButton(const char* name, Node* parent, Vec2 anchor, Vec2 position, float size,
                        Color back, const char* icon, Color iconColour) {
  Node* node = Rect(name, parent, anchor, anchor, position, {size, size}, anchor);
  AddImage(node, "circle", back);
  Node* glyph =
      Rect("Icon", node, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {size * 0.52f, size * 0.48f});
  AddImage(glyph, icon, iconColour)->raycastTarget = false;
  node->AddComponent<PressSquash>();
  return node->AddComponent<ui::Button>();
}

// A tab is a white plate with a yellow fill over it and the label on top. The fill is the toggle's
// graphic, so it marks the tab that is on.
ui::Toggle* Tab(const char* name, Node* parent, const std::string& label, ui::ToggleGroup* group) {
  Node* tab = Rect(name, parent, {0, 0.5f}, {0, 0.5f}, {0, 0}, {300, 112});
  auto* back = AddImage(tab, "rounded_rect", Rgb8(255, 255, 255));
  back->type = ui::Image::Type::Sliced;
  Node* on = Stretch("On", tab);
  auto* fill = AddImage(on, "rounded_rect", Rgb8(255, 213, 79));
  fill->type = ui::Image::Type::Sliced;
  fill->raycastTarget = false;
  Node* text = Stretch("Label", tab);
  AddText(text, label, 38, Rgb8(49, 36, 110));
  auto* toggle = tab->AddComponent<ui::Toggle>();
  toggle->graphic = fill;
  // Starts without the fill, since no tab is chosen at build time; this comes before the toggle
  // joins its group.
  fill->SetEnabled(false);
  toggle->SetGroup(group);
  return toggle;
}

// What the grid's builder hands back: the panel, which the heart button opens, and the parts that
// the GalleryPanel is constructed with.
struct Grid {
  UIPanel* panel;
  GalleryPanel::Parts parts;
};

// The favourites view: the catalogue's videos in a grid, filtered by three tabs.
Grid BuildVideoGrid(Node* parent) {
  Node* root = Stretch(node_paths::kVideoGrid, parent);
  AddImage(Stretch("Back", root), "white", Rgb8(255, 248, 230));
  Node* bar = Rect(node_paths::kBar, root, {0, 1}, {1, 1}, {0, 0}, {0, kTopBarHeight}, {0.5f, 1});
  Node* title = Rect("Title", bar, {0, 0.5f}, {0, 0.5f}, {60, 0}, {420, 120}, {0, 0.5f});
  AddText(title, Tr("My videos"), 56, Rgb8(255, 64, 129))->alignment = ui::TextAnchor::MiddleLeft;
  Node* tabs = Rect(node_paths::kTabs, bar, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {960, 120});
  auto* row = tabs->AddComponent<ui::HorizontalLayoutGroup>();
  row->spacing = 30;
  row->childAlignment = ui::ChildAlignment::MiddleCenter;
  auto* group = tabs->AddComponent<ui::ToggleGroup>();
  // One tab is always lit: a second tap on the lit one keeps it (opening clears them all).
  group->allowSwitchOff = false;
  Grid grid{};
  grid.parts.NavGroup = group;
  grid.parts.NewButton = Tab("New", tabs, Tr("New"), group);
  grid.parts.FavButton = Tab("Favourites", tabs, Tr("Favourites"), group);
  grid.parts.FreeButton = Tab("All", tabs, Tr("All"), group);
  ui::Button* close =
      RoundButton("Close", bar, {1, 0.5f}, {-50, 0}, 130, ui_style::kClose, "letter_X", kWhite);

  Node* list = Rect(node_paths::kList, root, {0, 0}, {1, 1}, {0, -kTopBarHeight / 2},
                    {-120, -kTopBarHeight - 40});
  auto* view = list->AddComponent<ui::ScrollView>();
  view->horizontal = false;
  view->vertical = true;
  Node* content = Rect(node_paths::kContent, list, {0, 1}, {1, 1}, {0, 0}, {0, 0}, {0.5f, 1});
  auto* cells = content->AddComponent<ui::GridLayoutGroup>();
  cells->cellSize = {360, 330};
  cells->spacing = {36, 36};
  // Room above the first row for the badges that lie over the cards' corners.
  cells->padding.top = kCardBadgeOverhang;
  cells->childAlignment = ui::ChildAlignment::UpperCenter;
  view->SetContent(ui::RectTransform::Of(content));
  view->SetViewport(ui::RectTransform::Of(list));
  auto* scrollable = list->AddComponent<UIScrollableGrid>();
  scrollable->SetPrefab(kVideoItemTemplate);
  grid.parts.VideoListScrollable = scrollable;

  Node* empty = Rect("Empty", root, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -60}, {1200, 400});
  AddImage(Rect("Heart", empty, {0.5f, 1}, {0.5f, 1}, {0, -90}, {180, 164}), "heart",
           Rgb8(255, 128, 171));
  AddText(Rect("Hint", empty, {0, 0}, {1, 0}, {0, 90}, {0, 160}),
          Tr("Tap the heart on a video to keep it here"), 44, Rgb8(49, 36, 110));
  empty->SetActive(false);
  grid.parts.VideoGridEmpty = empty;

  UIPanel::Settings settings;
  settings.isActiveOnStart = false;
  settings.BackButtons = {close};
  settings.LayerName = "grid";
  grid.panel = root->AddComponent<UIPanel>(std::move(settings));
  grid.parts.VideoGridPanel = grid.panel;
  return grid;
}

// The bar's slots, filled by later steps: left and right go to the parent area, right also to the
// icon bar as its MoreAppsButton, icons becomes the icon bar itself, and heart opens the video
// grid.
struct TopBar {
  Node* root;
  Node* left;
  Node* icons;
  Node* right;
  ui::Button* heart;
};

TopBar BuildTopBar(Node* canvas) {
  TopBar bar{};
  bar.root =
      Rect(node_paths::kTopBar, canvas, {0, 1}, {1, 1}, {0, 0}, {0, kTopBarHeight}, {0.5f, 1});
  // The parent area's slots: three hold buttons on the left, the more-apps icon on the right.
  Node* left = bar.left = Rect(node_paths::kHoldSlot, bar.root, {0, 0.5f}, {0, 0.5f}, {30, 0},
                               {kHoldButtonsWidth, kTopBarSlot}, {0, 0.5f});
  auto* holds = left->AddComponent<ui::HorizontalLayoutGroup>();
  holds->spacing = kHoldButtonSpacing;
  holds->childAlignment = ui::ChildAlignment::MiddleLeft;
  bar.right = Rect("Right", bar.root, {1, 0.5f}, {1, 0.5f}, {-30, 0}, {kTopBarSlot, kTopBarSlot},
                   {1, 0.5f});
  bar.heart = RoundButton(node_paths::kHeart, bar.root, {1, 0.5f}, {-200, 0}, 140, kWhite, "heart",
                          Rgb8(255, 64, 129));

  bar.icons = Rect(node_paths::kIcons, bar.root, {0, 0}, {1, 1}, {0, 0}, {0, 0});
  auto* icons = ui::RectTransform::Of(bar.icons);
  icons->SetOffsetMin({kIconBarLeft, 0});
  icons->SetOffsetMax({-370, 0});
  auto* view = bar.icons->AddComponent<ui::ScrollView>();
  view->horizontal = true;
  view->vertical = false;
  Node* holder = Rect("Holder", bar.icons, {0, 0.5f}, {0, 0.5f}, {0, 0}, {0, 170}, {0, 0.5f});
  auto* row = holder->AddComponent<ui::HorizontalLayoutGroup>();
  row->spacing = SubCategoryScrollView::kIconSlot - 150;
  row->padding = {30, 0, 0, 0};
  row->childAlignment = ui::ChildAlignment::MiddleLeft;
  view->SetContent(ui::RectTransform::Of(holder));
  view->SetViewport(icons);
  return bar;
}

// The coordinator's view of the scene: the player, the sounds and cues, the root panel
// that opens the video panel, the icon bar, the particles' pacing and the ads.
class CoordinatorHost final : public VideoPlayerDataManager::Host {
 public:
  CoordinatorHost(VideoPlayerManager* player, AudioController* sounds, AudioController* cues,
                  VideoSystemPanel* system)
      : player_(player), sounds_(sounds), cues_(cues), system_(system) {}

  void SetVideoPath(const std::string& path) override {
    if (player_) player_->SetVideoPath(path);
  }
  void StopPlayer() override {
    if (player_) player_->Stop();
  }
  void PausePlayer() override {
    if (player_) player_->Pause();
  }
  void PlayPlayer() override {
    if (player_) player_->Play();
  }
  void HideBuffer() override {
    if (player_) player_->ToggleBuffer(false);
  }
  void PlayAudioByTag(const std::string& tag) override {
    if (sounds_) sounds_->TriggerAudio(tag);
  }
  void StopAudio() override {
    if (sounds_) sounds_->StopAudio();
  }
  bool IsAudioPlaying() override { return sounds_ && sounds_->IsPlaying(); }
  void PlayDownloadNotification() override {
    if (cues_) cues_->PlayAudioByTag("OnDownload");
  }
  void PlayNoInternetNotification() override {
    if (cues_) cues_->PlayAudioByTag("OnNoInternetConnection");
  }
  void StopMusic() override {
    if (auto* music = lumora::Engine::Get().FindComponent<BackgroundMusicManager>())
      music->StopAudio();
  }
  void ReadyVideoPlayer(const std::string& url, const std::vector<VideoData>& related,
                        const VideoData& video, const std::string& group) override {
    if (system_) system_->ReadyVideoPlayer(url, related, video, group);
  }
  void OnVideoStarting() override {
    SubCategoryScrollView* icons = SubCategoryScrollView::Instance.Get();
    if (!icons) return;
    if (icons->MoreAppsButton) icons->MoreAppsButton->SetActive(false);
    icons->SwitchOff();
  }
  void TapPacing(std::function<void()> play) override {
    ParticleController::Instance()->OnClickSubCategory(std::move(play));
  }
  void ShowInterstitial(std::function<void()> done) override {
    // Never over a grown-up's gate or a dialog: the play goes on without the ad.
    const auto open = LayerStack::Shared().Names();
    const bool asking = std::find(open.begin(), open.end(), "gate") != open.end() ||
                        std::find(open.begin(), open.end(), "dialog") != open.end();
    auto* ads = Assets::KestoAds::KestoAdsHandler::Instance.Get();
    if (ads && !asking) {
      ads->ShowInterstitial(std::move(done));
    } else if (done) {
      done();
    }
  }
  void ShowBanner() override {
    if (auto* ads = Assets::KestoAds::KestoAdsHandler::Instance.Get()) ads->ShowBanner();
  }

 private:
  Ref<VideoPlayerManager> player_;
  Ref<AudioController> sounds_, cues_;
  Ref<VideoSystemPanel> system_;
};

// Starting playback stops the download cue.
void WirePlayerAround(VideoPlayerManager* player, AudioController* cues) {
  Ref<AudioController> c(cues);
  if (player) {
    player->OnPlayStarting.Add([c] {
      if (c) c->StopAudio();
    });
    player->OnCopyDeleted.Add(TellEveryItem(&ThumbnailHelper::OnCopyDeleted));
  }
}

// The root panel's view of the parents' corner.
class SystemHost final : public VideoSystemPanel::Host {
 public:
  explicit SystemHost(const ParentArea& parents)
      : openLinkOut_(parents.openLinkOut), holdMessage_(parents.holdMessage) {}
  void OpenLinkOut(const std::string& url) override {
    if (openLinkOut_) openLinkOut_(url);
  }
  void ShowExitWarning(bool shown) override { ShowBackAgainMessage(holdMessage_.Get(), shown); }

 private:
  promotion::LinkOut openLinkOut_;
  Ref<Node> holdMessage_;
};

// The height of the banner showing along the bottom of the screen, in screen pixels.
float BottomBannerHeight() {
  auto* manager = Assets::KestoAds::AdManager::Instance.Get();
  const auto* banner = manager ? manager->_bannerView.get() : nullptr;
  const ui::UiSystem* system = ui::UiSystem::Current();
  if (!banner || !system || !banner->IsVisible() || !banner->IsLoaded()) return 0;
  const auto rect = banner->ScreenRect(system->ScreenSize());
  return rect.y <= 0 ? rect.height : 0;
}

}  // namespace

// The backgrounds that the gallery receives as bgs. Plain white comes first, at index 0, and the
// four colours named below follow it.
std::vector<Color> GroupBlockColours() {
  // Coral, pink, green and lavender: each stands out from the sky behind the gallery.
  return {Rgb8(255, 255, 255), Rgb8(255, 138, 101), Rgb8(244, 143, 177), Rgb8(129, 212, 120),
          Rgb8(186, 135, 238)};
}

namespace {

// The coordinator, its sounds and cues, and the player: the panels reach them as they are
// made, so they come first.
struct Playback {
  VideoPlayerDataManager* coordinator;
  AudioController* sounds;
  AudioController* cues;
  VideoPlayerManager* player;
};

Playback BuildPlayback() {
  Playback playback{};
  Node* coordinatorNode = Node::Create("VideoPlayerDataManager");
  playback.coordinator = coordinatorNode->AddComponent<VideoPlayerDataManager>();
  // The images of this scene follow the app's connectivity monitor, made on first use.
  coordinatorNode->AddComponent<RemoteImageConnectivity>()->source = [] {
    KestoInternet* monitor = KestoInternet::Instance();
    return UIRemoteImage::ConnectivityFeed{&monitor->onStatusChanged, monitor, true};
  };
  playback.sounds = coordinatorNode->AddComponent<AudioController>();
  playback.sounds->audioData = AppSoundList();
  // The cues have a source of their own, so that stopping one never cuts off a click.
  Node* cueNode = Node::Create("Cues", coordinatorNode);
  playback.cues = cueNode->AddComponent<AudioController>();
  playback.cues->audioData = playback.sounds->audioData;
  playback.player = Node::Create("VideoPlayer")->AddComponent<VideoPlayerManager>();
  return playback;
}

// The root panel with the gallery, the video grid, the video panel's parked place and the
// icon bar in the top bar.
struct Browsing {
  VideoSystemPanel* system;
  ui::ScrollView* scroller;
  Grid grid;
  Node* videoPanelSlot;
  SubCategoryScrollView* iconBar;
};

Browsing BuildBrowsing(Node* canvas, const TopBar& top) {
  Browsing b{};
  Node* systemNode = Stretch(node_paths::kVideoSystem, canvas);
  b.system = systemNode->AddComponent<VideoSystemPanel>();

  Node* galleryNode = Rect(node_paths::kGallery, systemNode, {0, 0}, {1, 1},
                           {0, -kTopBarHeight / 2}, {0, -kTopBarHeight});
  b.scroller = galleryNode->AddComponent<ui::ScrollView>();
  b.scroller->horizontal = true;
  b.scroller->vertical = false;
  // A clear touch target behind the blocks: a swipe that starts on a block's picture, its
  // character or a margin scrolls the gallery as one that starts on a card does.
  AddImage(galleryNode, "white", Color{1, 1, 1, 0});
  // Not empty at the start, so the layout pass reaches it before its fitter has sized it.
  Node* content =
      Rect(node_paths::kContent, galleryNode, {0, 0}, {0, 1}, {0, 0}, {1, 0}, {0, 0.5f});
  auto* row = content->AddComponent<ui::HorizontalLayoutGroup>();
  row->childAlignment = ui::ChildAlignment::MiddleLeft;
  auto* fitter = content->AddComponent<ui::ContentSizeFitter>();
  fitter->horizontalFit = ui::ContentSizeFitter::FitMode::PreferredSize;
  b.scroller->SetContent(ui::RectTransform::Of(content));
  b.scroller->SetViewport(ui::RectTransform::Of(galleryNode));

  b.grid = BuildVideoGrid(systemNode);
  b.videoPanelSlot = Stretch(node_paths::kVideoPanel, systemNode);
  b.videoPanelSlot->SetActive(false);

  auto* gallery = galleryNode->AddComponent<GalleryPanel>(b.grid.parts);
  auto* controller = galleryNode->AddComponent<GroupThumbnailController>();
  controller->data = CharacterData();
  gallery->groupThumbnailController = controller;
  gallery->mainContent = ui::RectTransform::Of(content);
  gallery->groupContent = content;
  gallery->bgs = GroupBlockColours();
  gallery->templates = {kGroupBlockTemplate, kVideoItemTemplate};
  gallery->VideoSystem = b.system;

  b.iconBar = top.icons->AddComponent<SubCategoryScrollView>();
  b.iconBar->contentScroller = b.scroller;
  b.iconBar->rhymesParent = top.icons;
  b.iconBar->GroupIconPrefab = kGroupIconTemplate;
  b.iconBar->MoreAppsButton = top.right;
  auto* trigger = galleryNode->AddComponent<ThumbnailTrigger>();
  trigger->iconBar = b.iconBar;
  trigger->Watch(b.scroller);

  b.system->Gallery = gallery;
  b.system->content = content;
  b.system->ScrollerContent = content;
  return b;
}

// The parents' corner in the top bar's slots, and the offline page.
struct Parents {
  ParentArea area;
  OfflineVideosPage offline;
};

Parents BuildParents(const TopBar& top, const Browsing& browsing, const Playback& playback,
                     const VideoJsonManager* catalogue) {
  Parents parents;
  parents.area = BuildParentArea(
      top.left, top.right,
      std::make_shared<AppParentHost>(Ref<ui::ScrollView>(browsing.scroller),
                                      Ref<VideoPlayerDataManager>(playback.coordinator)),
      AppSoundList());
  parents.offline = BuildOfflineVideosPage(parents.area, catalogue && catalogue->FullCatalogue.Rhymes
                                                             ? *catalogue->FullCatalogue.Rhymes
                                                             : std::vector<VideoGroup>{});
  return parents;
}

// The player, the coordinator and the root panel: what each reaches of the others.
void ConnectPlayback(const Playback& playback, const Browsing& browsing) {
  WirePlayerAround(playback.player, playback.cues);
  browsing.system->player = playback.player;
  browsing.system->coordinatorSounds = playback.sounds;
  playback.coordinator->Connect(std::make_unique<CoordinatorHost>(playback.player, playback.sounds,
                                                                  playback.cues, browsing.system));
}

class BarSounds final : public SubCategoryScrollView::Sounds {
 public:
  explicit BarSounds(Ref<AudioController> sounds) : sounds_(std::move(sounds)) {}
  void Play(const std::string& tag) override {
    if (sounds_) sounds_->TriggerAudio(tag);
  }

 private:
  Ref<AudioController> sounds_;
};

// The icon bar and the root panel click through the popup manager's audio controller; the
// root panel opens the more-apps page through the parents' gate.
void ConnectParents(const Parents& all, const Browsing& browsing, AudioController* sounds) {
  const ParentArea& parents = all.area;
  // A group download's news of each video reaches the items of that video.
  if (OfflineGroups* groups = all.offline.groups.Get()) {
    groups->OnVideoProgress.Add(TellEveryItem(&ThumbnailHelper::OnGroupVideoProgress));
    groups->OnVideoDone.Add(TellEveryItem(&ThumbnailHelper::OnGroupVideoDone));
  }
  Ref<AudioController> popupSounds =
      parents.popups ? parents.popups->audioController : Ref<AudioController>(sounds);
  browsing.iconBar->Connect(std::make_unique<BarSounds>(popupSounds));
  browsing.system->clickSounds = popupSounds;
  browsing.system->Connect(std::make_unique<SystemHost>(parents));
}

// An icon's jump brings the target block's items and pictures at once.
void ConnectIconJumps(const Browsing& browsing) {
  if (browsing.system->Gallery)
    browsing.iconBar->OnJumped.Add(browsing.system->Gallery.Get(), &GalleryPanel::JumpedTo);
}

void ConnectHeart(const TopBar& top, const Grid& grid) {
  Ref<UIPanel> gridPanel(grid.panel);
  top.heart->onClick.Add([gridPanel] {
    if (gridPanel) UIViewController::Instance()->Activate(gridPanel.Get(), UIType::StackedView);
  });
}

// A drag of the gallery or the grid sparkles at the finger and sounds (the filmstrip's is
// wired with the video panel).
void ConnectDragFeedback(const Browsing& browsing, AudioController* sounds) {
  Ref<AudioController> dragSounds(sounds);
  browsing.scroller->GetNode()->AddComponent<DragAudioPlayer>()->audioController = sounds;
  browsing.grid.parts.VideoListScrollable->onDragStarted.Add(
      [dragSounds] { DragAudioPlayer::Feedback(dragSounds.Get()); });
}

// The profiles' reach into the catalogue loader, which outlives the scene.
class SceneProfiles : public lumora::Component, public ProfilesHost {
 public:
  const VideoCollection& WholeCatalogue() const override {
    static const VideoCollection kNone;
    const VideoJsonManager* loader = VideoJsonManager::Instance.Get();
    return loader ? loader->FullCatalogue : kNone;
  }
  void ProfilesChanged() override {
    if (VideoJsonManager* loader = VideoJsonManager::Instance.Get()) loader->ApplyProfile();
  }
};

// The parents' profile page, and the picker at the first start of a run.
void BuildProfiles(const ParentArea& parents) {
  auto* host = Node::Create("Profiles")->AddComponent<SceneProfiles>();
  BuildProfilesPage(parents, *host);
  VideoJsonManager* loader = VideoJsonManager::Instance.Get();
  if (!loader || loader->ProfilePickerOffered) return;
  loader->ProfilePickerOffered = true;
  BuildProfilePicker(parents, *host);
}

}  // namespace

// Build first, then wire: every part exists before any is connected to another.
void BuildVideoScene(lumora::Scene& /*scene*/) {
  StartBackgroundMusic();
  const VideoJsonManager* catalogue = VideoJsonManager::Instance.Get();
  RegisterVideoArt(catalogue ? catalogue->GroupIconsUrl.size() : 0);
  HardwareInputManager::Instance();
  lumora::Engine::Get().Instantiate("ToastPopup");

  const Playback playback = BuildPlayback();
  Node* canvas = build::Canvas(node_paths::kVideoCanvas);
  AddImage(Stretch("Background", canvas), "gradient_sky", kWhite);
  // The top bar first: the gallery stays below it, the video grid and the video panel cover it.
  const TopBar top = BuildTopBar(canvas);
  const Browsing browsing = BuildBrowsing(canvas, top);
  const Parents parents = BuildParents(top, browsing, playback, catalogue);
  BuildProfiles(parents.area);
  VideoPanelView panelView = BuildVideoPanelView(browsing.videoPanelSlot);
  panelView.clearance->bannerHeight = BottomBannerHeight;

  ConnectPlayback(playback, browsing);
  ConnectParents(parents, browsing, playback.sounds);
  ConnectPlayer(panelView, *playback.player);
  ConnectVideoScene(panelView, *browsing.system, *playback.coordinator, playback.sounds);
  ConnectScreenTime(*playback.coordinator, *playback.player, parents.area.askParent);
  ConnectHeart(top, browsing.grid);
  ConnectIconJumps(browsing);
  ConnectDragFeedback(browsing, playback.sounds);
  ArrangeVideoScene(canvas);
}

}  // namespace scenes
