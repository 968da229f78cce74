#include "scenes/VideoScene.h"

#include "ads/KestoAdsHandler.h"
#include "audio/AudioController.h"
#include "audio/BackgroundMusicManager.h"
#include "audio/ParticleController.h"
#include "browsing/GalleryPanel.h"
#include "browsing/GroupThumbnailController.h"
#include "browsing/SubCategoryScrollView.h"
#include "browsing/ThumbnailTrigger.h"
#include "browsing/VideoSystemPanel.h"
#include "catalogue/VideoJsonManager.h"
#include "platform/services/text/Translations.h"
#include "platform/ui/Button.h"
#include "platform/ui/Fitters.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Toggle.h"
#include "playback/ThumbnailHelper.h"
#include "playback/VideoPanelSignals.h"
#include "playback/VideoPlayerDataManager.h"
#include "playback/VideoPlayerManager.h"
#include "scenes/OfflineVideosPage.h"
#include "scenes/ParentArea.h"
#include "scenes/ParentGateView.h"
#include "scenes/VideoPanelView.h"
#include "scenes/SceneAudio.h"
#include "scenes/SceneBuilding.h"
#include "scenes/ScreenTimeScene.h"
#include "scenes/VideoArt.h"
#include "services/KestoInternet.h"
#include "ui/HardwareInputManager.h"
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

constexpr Color kWhite{1, 1, 1, 1};
constexpr float kTopBarHeight = 200;
constexpr float kTopBarSlot = 150;

ThumbnailAnimatorData CharacterData() {
  ThumbnailAnimatorData data;
  int index = 0;
  for (const CharacterPack& pack : CharacterPacks()) {
    AnimationData anim;
    anim.animationSpeed = pack.secondsPerFrame;
    for (const std::string& frame : pack.frames)
      anim.sprites.push_back(ui::Sprite::Builtin(frame));
    anim.AnimationPrefabs = kOverlayTemplatePrefix + pack.name;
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
  return node->AddComponent<ui::Button>();
}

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
  fill->SetEnabled(false);
  toggle->SetGroup(group);
  return toggle;
}

struct Grid {
  UIPanel* panel;
  GalleryPanel::Parts parts;
};

// The favourites view: the catalogue's videos in a grid, filtered by three tabs.
Grid BuildVideoGrid(Node* parent) {
  Node* root = Stretch("VideoGrid", parent);
  AddImage(Stretch("Back", root), "white", Rgb8(255, 248, 230));
  Node* bar = Rect("Bar", root, {0, 1}, {1, 1}, {0, 0}, {0, kTopBarHeight}, {0.5f, 1});
  Node* title = Rect("Title", bar, {0, 0.5f}, {0, 0.5f}, {60, 0}, {420, 120}, {0, 0.5f});
  AddText(title, Tr("My videos"), 56, Rgb8(255, 64, 129))->alignment = ui::TextAnchor::MiddleLeft;
  Node* tabs = Rect("Tabs", bar, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {960, 120});
  auto* row = tabs->AddComponent<ui::HorizontalLayoutGroup>();
  row->spacing = 30;
  row->childAlignment = ui::ChildAlignment::MiddleCenter;
  auto* group = tabs->AddComponent<ui::ToggleGroup>();
  group->allowSwitchOff = true;
  Grid grid{};
  grid.parts.NavGroup = group;
  grid.parts.NewButton = Tab("New", tabs, Tr("New"), group);
  grid.parts.FavButton = Tab("Favourites", tabs, Tr("Favourites"), group);
  grid.parts.FreeButton = Tab("All", tabs, Tr("All"), group);
  ui::Button* close =
      RoundButton("Close", bar, {1, 0.5f}, {-50, 0}, 130, ui_style::kClose, "letter_X", kWhite);

  Node* list =
      Rect("List", root, {0, 0}, {1, 1}, {0, -kTopBarHeight / 2}, {-120, -kTopBarHeight - 40});
  auto* view = list->AddComponent<ui::ScrollView>();
  view->horizontal = false;
  view->vertical = true;
  Node* content = Rect("Content", list, {0, 1}, {1, 1}, {0, 0}, {0, 0}, {0.5f, 1});
  auto* cells = content->AddComponent<ui::GridLayoutGroup>();
  cells->cellSize = {360, 330};
  cells->spacing = {36, 36};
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
  grid.panel = root->AddComponent<UIPanel>(std::move(settings));
  grid.parts.VideoGridPanel = grid.panel;
  return grid;
}

struct TopBar {
  Node* root;
  Node* left;
  Node* icons;
  Node* right;
  ui::Button* heart;
};

TopBar BuildTopBar(Node* canvas) {
  TopBar bar{};
  bar.root = Rect("TopBar", canvas, {0, 1}, {1, 1}, {0, 0}, {0, kTopBarHeight}, {0.5f, 1});
  // The parent area's slots: three hold buttons on the left, the more-apps icon on the right.
  Node* left = bar.left = Rect("Left", bar.root, {0, 0.5f}, {0, 0.5f}, {30, 0},
                               {kHoldButtonsWidth, kTopBarSlot}, {0, 0.5f});
  auto* holds = left->AddComponent<ui::HorizontalLayoutGroup>();
  holds->spacing = kHoldButtonSpacing;
  holds->childAlignment = ui::ChildAlignment::MiddleLeft;
  bar.right = Rect("Right", bar.root, {1, 0.5f}, {1, 0.5f}, {-30, 0}, {kTopBarSlot, kTopBarSlot},
                   {1, 0.5f});
  bar.heart = RoundButton("Heart", bar.root, {1, 0.5f}, {-200, 0}, 140, kWhite, "heart",
                          Rgb8(255, 64, 129));

  bar.icons = Rect("Icons", bar.root, {0, 0}, {1, 1}, {0, 0}, {0, 0});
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

// The coordinator's player, sounds and pacing, and what the items tell the player.
void WireVideoCoordinator(VideoPlayerDataManager& coordinator, VideoPlayerManager* player,
                          AudioController* sounds, AudioController* cues) {
  Ref<VideoPlayerManager> p(player);
  coordinator.mediaPlayer.SetVideoPath = [p](const std::string& path) {
    if (p) p->SetVideoPath(path);
  };
  coordinator.mediaPlayer.IsPlaying = [p] { return p && p->IsVideoPlaying(); };
  coordinator.mediaPlayer.Stop = [p] {
    if (p) p->Stop();
  };
  coordinator.mediaPlayer.Pause = [p] {
    if (p) p->Pause();
  };
  coordinator.mediaPlayer.Play = [p] {
    if (p) p->Play();
  };
  coordinator.mediaPlayer.HideBuffer = [p] {
    if (p) p->ToggleBuffer(false);
  };
  WireMediaPlayerStop([p] {
    if (p) p->Stop();
  });
  ThumbnailHelper::OnTapAccepted = [p] {
    if (p) p->ResetTimeVariables();
  };
  ThumbnailHelper::OnContentTypeSet = [p](VideoContentTypes type) {
    if (p) p->currentContentType = type;
  };
  Ref<AudioController> s(sounds), c(cues);
  coordinator.AudioController.PlayAudioByTag = [s](const std::string& tag) {
    if (s) s->TriggerAudio(tag);
  };
  coordinator.AudioController.StopAudio = [s] {
    if (s) s->StopAudio();
  };
  coordinator.AudioController.IsAudioPlaying = [s] { return s && s->IsPlaying(); };
  coordinator.AudioController.PlayDownloadNotification = [c] {
    if (c) c->PlayAudioByTag("OnDownload");
  };
  coordinator.AudioController.PlayNoInternetNotification = [c] {
    if (c) c->PlayAudioByTag("OnNoInternetConnection");
  };
  coordinator.AudioController.StopMusic = [] {
    if (auto* music = lumora::Engine::Get().FindComponent<BackgroundMusicManager>())
      music->StopAudio();
  };
  // Starting playback stops the download cue.
  if (player) {
    player->OnPlayStarting.Add([c] {
      if (c) c->StopAudio();
    });
  }
  coordinator.TapPacing = [](std::function<void()> play) {
    ParticleController::Instance()->OnClickSubCategory(std::move(play));
  };
}

}  // namespace

std::vector<Color> GroupBlockColours() {
  // Coral, pink, green and lavender: each stands out from the sky behind the gallery.
  return {Rgb8(255, 255, 255), Rgb8(255, 138, 101), Rgb8(244, 143, 177), Rgb8(129, 212, 120),
          Rgb8(186, 135, 238)};
}

void BuildVideoScene(lumora::Scene& /*scene*/) {
  VideoPanelSignals::isVideoPanelOpened = false;
  StartBackgroundMusic();
  VideoJsonManager* catalogue = VideoJsonManager::Instance.Get();
  RegisterVideoArt(catalogue ? catalogue->GroupIconsUrl.size() : 0);
  UIRemoteImage::ConnectivitySource = [] {
    KestoInternet* monitor = KestoInternet::Instance();
    return UIRemoteImage::ConnectivityFeed{&monitor->onStatusChanged, monitor, true};
  };
  HardwareInputManager::Instance();
  lumora::Engine::Get().Instantiate("ToastPopup");

  // The coordinator, the player and the popup manager's place come first: the panels reach
  // them as they are made.
  Node* coordinatorNode = Node::Create("VideoPlayerDataManager");
  auto* coordinator = coordinatorNode->AddComponent<VideoPlayerDataManager>();
  auto* sounds = coordinatorNode->AddComponent<AudioController>();
  sounds->audioData = AppSoundList();
  // The cues have a source of their own, so that stopping one never cuts off a click.
  Node* cueNode = Node::Create("Cues", coordinatorNode);
  auto* cues = cueNode->AddComponent<AudioController>();
  cues->audioData = sounds->audioData;
  auto* player = Node::Create("VideoPlayer")->AddComponent<VideoPlayerManager>();
  WireVideoCoordinator(*coordinator, player, sounds, cues);

  Node* canvas = build::Canvas("VideoCanvas");
  AddImage(Stretch("Background", canvas), "gradient_sky", kWhite);
  // The top bar first: the gallery stays below it, the video grid and the video panel cover it.
  TopBar top = BuildTopBar(canvas);
  Node* systemNode = Stretch("VideoSystem", canvas);
  auto* system = systemNode->AddComponent<VideoSystemPanel>();

  Node* galleryNode =
      Rect("Gallery", systemNode, {0, 0}, {1, 1}, {0, -kTopBarHeight / 2}, {0, -kTopBarHeight});
  auto* scroller = galleryNode->AddComponent<ui::ScrollView>();
  scroller->horizontal = true;
  scroller->vertical = false;
  // Not empty at the start, so the layout pass reaches it before its fitter has sized it.
  Node* content = Rect("Content", galleryNode, {0, 0}, {0, 1}, {0, 0}, {1, 0}, {0, 0.5f});
  auto* row = content->AddComponent<ui::HorizontalLayoutGroup>();
  row->childAlignment = ui::ChildAlignment::MiddleLeft;
  auto* fitter = content->AddComponent<ui::ContentSizeFitter>();
  fitter->horizontalFit = ui::ContentSizeFitter::FitMode::PreferredSize;
  scroller->SetContent(ui::RectTransform::Of(content));
  scroller->SetViewport(ui::RectTransform::Of(galleryNode));

  Grid grid = BuildVideoGrid(systemNode);
  Node* videoPanel = Stretch("VideoPanel", systemNode);
  videoPanel->SetActive(false);

  auto* gallery = galleryNode->AddComponent<GalleryPanel>(grid.parts);
  auto* controller = galleryNode->AddComponent<GroupThumbnailController>();
  controller->data = CharacterData();
  gallery->groupThumbnailController = controller;
  gallery->mainContent = ui::RectTransform::Of(content);
  gallery->groupContent = content;
  gallery->bgs = GroupBlockColours();
  gallery->templates = {kGroupBlockTemplate, kVideoItemTemplate};
  gallery->VideoSystem = system;

  auto* bar = top.icons->AddComponent<SubCategoryScrollView>();
  bar->contentScroller = scroller;
  bar->rhymesParent = top.icons;
  bar->GroupIconPrefab = kGroupIconTemplate;
  bar->MoreAppsButton = top.right;
  auto* trigger = galleryNode->AddComponent<ThumbnailTrigger>();
  trigger->iconBar = bar;
  trigger->Watch(scroller);

  system->Gallery = gallery;
  system->content = content;
  system->ScrollerContent = content;
  Ref<VideoPlayerDataManager> coordinatorRef(coordinator);
  Ref<AudioController> coordinatorSounds(sounds);
  system->StopAudio = [coordinatorSounds] {
    if (coordinatorSounds) coordinatorSounds->StopAudio();
  };
  system->IsPlayerPlaying = [coordinatorRef] {
    return coordinatorRef && coordinatorRef->mediaPlayer.IsPlaying &&
           coordinatorRef->mediaPlayer.IsPlaying();
  };

  Ref<VideoSystemPanel> systemRef(system);
  coordinator->ReadyVideoPlayer = [systemRef](const std::string& url,
                                              const std::vector<VideoData>& related,
                                              const VideoData& video, const std::string& group) {
    if (systemRef) systemRef->ReadyVideoPlayer(url, related, video, group);
  };
  coordinator->OnVideoStarting = [] {
    SubCategoryScrollView* icons = SubCategoryScrollView::Instance.Get();
    if (!icons) return;
    if (icons->MoreAppsButton) icons->MoreAppsButton->SetActive(false);
    icons->SwitchOff();
  };
  coordinator->ShowInterstitial = [](std::function<void()> done) {
    if (auto* ads = Assets::KestoAds::KestoAdsHandler::Instance.Get()) {
      ads->ShowInterstitial(std::move(done));
    } else if (done) {
      done();
    }
  };
  coordinator->ShowBanner = [] {
    if (auto* ads = Assets::KestoAds::KestoAdsHandler::Instance.Get()) ads->ShowBanner();
  };

  // The parents' corner in the top bar's slots.
  ParentAreaHooks parentHooks = AppParentHooks();
  parentHooks.isVideoPanelOpened = [] { return VideoPanelSignals::isVideoPanelOpened; };
  Ref<ui::ScrollView> galleryScroller(scroller);
  parentHooks.setScrollerEnabled = [galleryScroller](bool on) {
    if (galleryScroller) galleryScroller->SetEnabled(on);
  };
  ParentArea parents = BuildParentArea(top.left, top.right, parentHooks);
  BuildOfflineVideosPage(parents, catalogue && catalogue->rootObject.Rhymes
                                      ? *catalogue->rootObject.Rhymes
                                      : std::vector<VideoGroup>{});
  // The icon bar and the root panel click through the popup manager's audio controller.
  Ref<AudioController> popupSounds =
      parents.popups ? parents.popups->audioController : Ref<AudioController>(sounds);
  SubCategoryScrollView::PlaySound = [popupSounds](const std::string& tag) {
    if (popupSounds) popupSounds->TriggerAudio(tag);
  };
  system->PlaySound = SubCategoryScrollView::PlaySound;
  system->OpenLinkOut = parents.openLinkOut;
  system->IsParentGateShown = [gate = parents.gate] { return gate && gate->IsShown(); };

  // The video panel on its parked node, with the player and the scene around it.
  VideoPanelView panelView = BuildVideoPanelView(videoPanel);
  ConnectPlayer(panelView, *player);
  ConnectVideoScene(panelView, *system, *coordinator, sounds);
  ConnectScreenTime(*coordinator, *player, panelView.panel, parents.askParent);

  Ref<UIPanel> gridPanel(grid.panel);
  top.heart->onClick.Add([gridPanel] {
    if (gridPanel) UIViewController::Instance()->Activate(gridPanel.Get(), UIType::StackedView);
  });
}

}  // namespace scenes
