/*
 * Builds the video panel as a tree of nodes, then ties it to the player and to the rest of the
 * video scene. The work goes in three steps that share one VideoPanelView: BuildVideoPanelView
 * makes the nodes and fills the view, ConnectPlayer hands its parts to the player and sets its
 * resume and captions, and ConnectVideoScene joins the panel to the root panel and the
 * coordinator. The panel reaches outward through small adapters (PanelPlayer, PanelHost), and the
 * resume reaches the panel through PanelVideos. The adapters hold Refs and check them at each use,
 * since a scene object may be gone before a call comes. The small components at the end poll each
 * frame to log the first picture, swap the play and pause marks and turn the spinner.
 */
#include "scenes/VideoPanelView.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "ads/KestoAdsHandler.h"
#include "audio/AudioController.h"
#include "audio/BackgroundMusicManager.h"
#include "audio/DragAudioPlayer.h"
#include "browsing/SubCategoryScrollView.h"
#include "browsing/VideoSystemPanel.h"
#include "parents/ParentArea.h"
#include "platform/core/Log.h"
#include "platform/render/BuiltinImages.h"
#include "platform/runtime/Node.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollView.h"
#include "playback/ScreenTimeWatcher.h"
#include "playback/ThumbnailHelper.h"
#include "playback/VideoPlayerDataManager.h"
#include "scenes/AppParentHost.h"
#include "scenes/VideoItems.h"
#include "scenes/VideoScene.h"
#include "ui/PressSquash.h"
#include "ui/SceneBuilding.h"
#include "ui/UiTemplates.h"

namespace scenes {
namespace {

using build::Centred;
using build::Rect;
using build::Stretch;
using lumora::Color;
using lumora::Node;
using lumora::Ref;
using lumora::Vec2;
using lumora::render::Rgb8;
namespace ui = lumora::ui;

constexpr Color kBlack = Rgb8(0, 0, 0);
constexpr Color kWhite = ui_style::kWhite;
constexpr Color kBack = Rgb8(255, 112, 67);
constexpr Color kStep = Rgb8(124, 77, 255);
constexpr Color kPlay = Rgb8(67, 189, 92);
constexpr Color kFromStart = Rgb8(0, 172, 193);
// The fourth number is the opacity out of 255: 90 lets about a third of the track's white show, 0
// elsewhere in this file makes an image that is there for touch alone.
constexpr Color kTrack = Rgb8(255, 255, 255, 90);
constexpr Color kFill = Rgb8(255, 213, 79);
constexpr Color kBackdrop = Rgb8(10, 8, 30, 150);
constexpr Color kShelf = Rgb8(38, 50, 120, 200);
constexpr Color kClose = Rgb8(255, 94, 98);

// The filmstrip bar rests with its lower part below the screen and slides up to full view.
constexpr float kShelfHeight = 380;
// Measured from the screen's bottom edge to the bar's: at -120, 260 of the bar's 380 px show. The
// backdrop's height and the captions' resting place are derived from this same value, so they
// follow when it changes.
constexpr float kShelfRestY = -120;
constexpr int kShelfUpY = 10;

// A picture that stretches by its nine slices.
ui::Image* Paint(Node* node, const char* sprite, Color color, bool touchTarget = false) {
  auto* image = build::AddImage(node, sprite, color);
  image->type = ui::Image::Type::Sliced;
  // Pictures let touches through unless asked otherwise, so an icon drawn over a button does not
  // take the press meant for the button.
  image->raycastTarget = touchTarget;
  return image;
}

// One line of bold text.
ui::Text* Write(Node* node, const std::string& text, int size, Color color) {
  auto* label = build::AddText(node, text, size, color);
  label->wrap = false;
  return label;
}

// A plain rectangle of colour: no picture, so the renderer fills it.
ui::Image* Fill(Node* node, Color color, bool touchTarget) {
  auto* image = node->AddComponent<ui::Image>();
  image->color = color;
  image->raycastTarget = touchTarget;
  return image;
}

// A round button with a white picture in it.
ui::Button* RoundButton(const char* name, Node* parent, Node*& face, Color color, float size,
                        const char* icon, float iconSize) {
  // The new node comes back through `face`, anchored to the parent's bottom centre with its own
  // centre at (0, 0), so half of it lies below the parent until the caller moves it.
  face = Node::Create(name, parent);
  ui::RectTransform::Of(face)->SetGeometry(
      {{0.5f, 0}, {0.5f, 0}, {0.5f, 0.5f}, {0, 0}, {size, size}});
  auto* image = Paint(face, "circle", color, true);
  auto* button = face->AddComponent<ui::Button>();
  button->targetGraphic = image;
  face->AddComponent<PressSquash>();
  // Without an icon the face stays plain, and the caller adds a picture of its own.
  if (icon) Paint(Centred("Icon", face, {0, 0}, {iconSize, iconSize}), icon, kWhite);
  return button;
}

// A circular arrow going round to the left: play again from the start. Its own shape, not
// a second arrow beside Previous's, which points left too.
constexpr const char* kRestartIcon = "video_panel_restart";

// Draws the icon pixel by pixel in coordinates centred on the image, with y upwards: a pixel turns
// white when it lies on the arc or in the arrow head.
lumora::render::Image RestartArrow() {
  constexpr int kSize = 128;
  constexpr float kPi = 3.14159265f;
  lumora::render::Image image(kSize, kSize);
  // The arc, open at the top right where its head is; the head points along the turn.
  const float endAngle = kPi / 4, radius = 40, half = 8;
  // `out` points from the centre to the arc's end at 45 degrees and `along` is the
  // counter-clockwise tangent there. The arc ends at about (28, 28), so the head's tip falls at
  // (10, 47) and its base corners at (44, 44) and (13, 13), all within the 64 px from the centre
  // to an edge.
  const Vec2 along{-std::sin(endAngle), std::cos(endAngle)};
  const Vec2 out{std::cos(endAngle), std::sin(endAngle)};
  const Vec2 base = out * radius;
  const Vec2 tip = base + along * 26, left = base + out * 22, right = base - out * 22;
  auto inTriangle = [&](Vec2 p) {
    auto side = [](Vec2 a, Vec2 b, Vec2 c) {
      return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    };
    const float d1 = side(tip, left, p), d2 = side(left, right, p), d3 = side(right, tip, p);
    // A point is outside when it lies on different sides of two edges. Testing for mixed signs
    // works for either winding of the corners, and a zero, a point right on an edge, counts as
    // inside.
    return !((d1 < 0 || d2 < 0 || d3 < 0) && (d1 > 0 || d2 > 0 || d3 > 0));
  };
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      // Samples the pixel's middle and flips y, as rows count downwards: pixel (0, 0) becomes
      // (-63.5, 63.5).
      const Vec2 p{x + 0.5f - kSize / 2.f, kSize / 2.f - (y + 0.5f)};
      const float r = std::hypot(p.x, p.y);
      const float angle = std::atan2(p.y, p.x);
      // The ring runs from radius 32 to 48, with a gap from 45 to about 112 degrees that the head
      // points into. atan2 gives the lower half negative angles, which fail the first comparison
      // and so stay part of the arc.
      const bool arc = std::fabs(r - radius) <= half && !(angle > endAngle && angle < kPi * 0.62f);
      if (arc || inTriangle(p)) image.Set(x, y, kWhite);
    }
  }
  return image;
}

ui::Button* FromStartButton(Node* bar) {
  auto& images = lumora::render::BuiltinImages::Shared();
  // The image registry is shared and outlasts one panel, so a panel built again finds the picture
  // already there. It must be registered before Paint names it below.
  if (!images.Find(kRestartIcon)) images.Register(kRestartIcon, RestartArrow);
  Node* face = nullptr;
  ui::Button* button = RoundButton("FromStartButton", bar, face, kFromStart, 160, nullptr, 0);
  // One step further left than Previous at -320: this button spans -640 to -480 and Previous -400
  // to -240, which leaves 80 px between them.
  ui::RectTransform::Of(face)->SetAnchoredPosition({-560, 650});
  Paint(Centred("Icon", face, {0, 0}, {100, 100}), kRestartIcon, kWhite);
  // Hidden until VideoResume's OnResumedChanged switches it on; ConnectResume makes that link.
  face->SetActive(false);
  return button;
}

void BuildControls(VideoPanelView& view, Node* root) {
  Node* controlsNode = Stretch("Controls", root);
  controlsNode->AddComponent<ui::CanvasGroup>();
  Node* bar = Stretch("Bar", controlsNode);

  Node* back = nullptr;
  view.back = RoundButton("BackButton", bar, back, kBack, 150, "triangle_left", 70);
  // Replaces RoundButton's bottom-centre anchor with the top left corner, 40 px in from both
  // edges.
  ui::RectTransform::Of(back)->SetGeometry({{0, 1}, {0, 1}, {0, 1}, {40, -40}, {150, 150}});

  // One variable serves the next three buttons. Each RoundButton call overwrites it, so a button
  // has to be placed before the next one is made.
  Node* face = nullptr;
  view.previous = RoundButton("PreviousButton", bar, face, kStep, 160, "triangle_left", 72);
  ui::RectTransform::Of(face)->SetAnchoredPosition({-320, 650});
  view.next = RoundButton("NextButton", bar, face, kStep, 160, "triangle_right", 72);
  ui::RectTransform::Of(face)->SetAnchoredPosition({320, 650});
  view.playPause = RoundButton("PlayPauseButton", bar, face, kPlay, 200, nullptr, 0);
  ui::RectTransform::Of(face)->SetAnchoredPosition({0, 650});
  // Shifted 8 px right because a triangle pointing right has its weight left of its box's middle
  // and would look off centre in the circle.
  view.playIcon = Centred("PlayIcon", face, {8, 0}, {96, 96});
  Paint(view.playIcon, "triangle_right", kWhite);
  view.pauseIcon = Centred("PauseIcon", face, {0, 0}, {96, 96});
  Paint(Centred("Left", view.pauseIcon, {-22, 0}, {30, 92}), "rounded_rect", kWhite);
  Paint(Centred("Right", view.pauseIcon, {22, 0}, {30, 92}), "rounded_rect", kWhite);
  // Both marks lie in the same place, so one starts switched off; PlayPauseMark takes over once a
  // player is connected.
  view.playIcon->SetActive(false);
  view.fromStart = FromStartButton(bar);

  // The row covers heights 420 to 540. The largest button above it, 200 px centred on 650, begins
  // at 550, so the two do not overlap.
  Node* seek = Rect("SeekRow", bar, {0.5f, 0}, {0.5f, 0}, {0, 480}, {1600, 120}, {0.5f, 0.5f});
  // A soft shade keeps the times readable over a bright picture.
  Paint(seek, "rounded_rect", Rgb8(0, 0, 0, 110));
  view.currentTime =
      Write(Rect("CurrentTime", seek, {0, 0.5f}, {0, 0.5f}, {20, 0}, {190, 80}, {0, 0.5f}), "00:00",
            44, kWhite);
  view.totalTime =
      Write(Rect("TotalTime", seek, {1, 0.5f}, {1, 0.5f}, {-20, 0}, {190, 80}, {1, 0.5f}), "00:00",
            44, kWhite);
  // The row reaches 800 px to each side and a time label fills 780 to 590, so a slider 1140 wide,
  // ending at 570, keeps 20 px clear of both labels.
  Node* track = Centred("Slider", seek, {0, 0}, {1140, 120});
  // The whole 120 px row takes the press; the pill drawn in it is the track.
  auto* hit = track->AddComponent<ui::Image>();
  // Invisible, yet still the image that is touched: the track, fill and handle are painted without
  // touch, so a press on them lands on this node, which carries the slider.
  hit->color = Rgb8(0, 0, 0, 0);
  Paint(Rect("Track", track, {0, 0.5f}, {1, 0.5f}, {0, 0}, {0, 28}, {0.5f, 0.5f}), "pill", kTrack);
  Node* fillArea = Rect("FillArea", track, {0, 0.5f}, {1, 0.5f}, {0, 0}, {0, 28}, {0.5f, 0.5f});
  // Starts with no width at the left edge, so nothing looks played before the slider, which gets
  // this rectangle as its fillRect, sets it.
  Node* fill = Rect("Fill", fillArea, {0, 0}, {0, 1}, {0, 0}, {0, 0}, {0, 0.5f});
  Paint(fill, "pill", kFill);
  Node* handleArea = Stretch("HandleArea", track);
  Node* handle = Rect("Handle", handleArea, {0, 0.5f}, {0, 0.5f}, {0, 0}, {72, 72}, {0.5f, 0.5f});
  Paint(handle, "circle", kWhite);
  view.seekSlider = track->AddComponent<ui::Slider>();
  view.seekSlider->targetGraphic = hit;
  view.seekSlider->fillRect = ui::RectTransform::Find(fill);
  view.seekSlider->handleRect = ui::RectTransform::Find(handle);
  view.seekBar = track->AddComponent<SeekBarController>();
  view.seekBar->currentTimeText = view.currentTime;
  view.seekBar->totalTimeText = view.totalTime;

  view.controls = controlsNode->AddComponent<VideoControls>();
  // ConnectVideoScene gives this list to the coordinator as its SeekObjects, so whatever should be
  // switched along with the seek row has to be added here, before that call.
  view.controls->_togggleSeekObjs.push_back(seek);
  view.controls->backBtn = view.back;
}

void BuildFilmStrip(VideoPanelView& view, Node* root) {
  Node* stripNode = Stretch("FilmStrip", root);
  stripNode->AddComponent<ui::CanvasGroup>();
  // At rest the bar's lower part lies below the screen: clipped at the screen's edge, only
  // the part a finger can reach takes input.
  stripNode->AddComponent<ui::RectMask>();
  // Stands on the screen's bottom edge and is 380 - 120 + 40 = 300 px high, so it rises 40 px
  // above the resting bar's top at 260. As a touch target it keeps taps beside the bar from
  // reaching the video.
  Node* backdrop = Rect("BG_Black_Image", stripNode, {0, 0}, {1, 0}, {0, 0},
                        {0, kShelfHeight + kShelfRestY + 40}, {0.5f, 0});
  Fill(backdrop, kBackdrop, true);

  Node* container =
      Rect("Container", stripNode, {0, 0}, {1, 0}, {0, kShelfRestY}, {0, kShelfHeight}, {0.5f, 0});
  Fill(container, kShelf, true);
  // Pivoted on the left, so the full 170 px it gives up are on the right: 20 px margin and 130 px
  // for the close button, with 20 px between the button and the cards.
  Node* scrollNode = Rect("Scroll", container, {0, 0}, {1, 1}, {0, 0}, {-170, -20}, {0, 0.5f});
  // Fully transparent but a touch target, so that a drag starting in the gap between two cards can
  // still move the list.
  auto* scrollImage = Paint(scrollNode, "white", Rgb8(255, 255, 255, 0), true);
  auto* scroll = scrollNode->AddComponent<ui::ScrollView>();
  scroll->horizontal = true;
  scroll->vertical = false;
  Node* content = Rect("Content", scrollNode, {0, 0}, {0, 1}, {0, 0}, {0, 0}, {0, 0.5f});
  auto* row = content->AddComponent<ui::HorizontalLayoutGroup>();
  row->spacing = 30;
  row->padding.left = 30;
  row->padding.right = 30;
  // Centred in the row, the cards sit lower by half of it, which leaves the badges over
  // their top corners room under the top of the mask.
  row->padding.top = kCardBadgeOverhang;
  row->childAlignment = ui::ChildAlignment::MiddleLeft;
  scroll->SetContent(ui::RectTransform::Find(content));
  scroll->SetViewport(ui::RectTransform::Find(scrollNode));
  view.filmstripList = scrollNode->AddComponent<UIScrollable>();

  Node* close = nullptr;
  view.close = RoundButton("CloseButton", container, close, kClose, 130, "letter_X", 64);
  // Anchored to the bar's top right corner rather than the screen's, so the button rides along
  // when the bar slides.
  ui::RectTransform::Of(close)->SetGeometry({{1, 1}, {1, 1}, {1, 1}, {-20, -20}, {130, 130}});

  view.filmStrip = stripNode->AddComponent<FilmStripController>();
  view.filmStrip->showPos = kShelfUpY;
  view.filmStrip->closeButton = close;
  view.filmStrip->filmStripContainer = container;
  view.filmStrip->fimStripContainerContent = content;
  view.filmStrip->BG_Black_Image = backdrop;
  view.filmStrip->filmStripScroll = scrollImage;
}

}  // namespace

// Later children lie over earlier ones, so the order of building is the order of layers: video,
// controls, filmstrip, then the buffering mark on top.
VideoPanelView BuildVideoPanelView(Node* root) {
  VideoPanelView view;
  ui::RectTransform::Of(root)->SetGeometry({{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
  // The root is the caller's node and may already carry a group; a second one is not added.
  // FirstFrameLog reads the panel's group to tell whether the panel shows.
  if (!root->GetComponent<ui::CanvasGroup>()) root->AddComponent<ui::CanvasGroup>();
  // The video draws its own black bars and takes the taps on it, so that nothing behind
  // the panel reacts; one full-screen layer is all the software renderer has to fill.
  view.video = Stretch("Video", root)->AddComponent<ui::VideoImage>();
  view.video->barColor = kBlack;
  view.video->raycastTarget = true;

  BuildControls(view, root);
  BuildFilmStrip(view, root);

  // None of its pictures is a touch target, so the controls beneath still answer while the video
  // buffers.
  view.buffering = Centred("Buffering", root, {0, 60}, {200, 200});
  Paint(view.buffering, "circle", Rgb8(0, 0, 0, 120));
  Node* ring = Centred("Ring", view.buffering, {0, 0}, {150, 150});
  Paint(ring, "ring", kWhite);
  // A plain ring looks the same at any angle; this dot, a child of the ring set 62 px from its
  // centre, is what makes the turning visible.
  Paint(Centred("Dot", ring, {0, 62}, {34, 34}), "circle", kFill);
  ring->AddComponent<Spinner>();
  view.buffering->SetActive(false);

  view.clearance = root->AddComponent<BannerClearance>();
  // Finds the two parts by the names that BuildControls and BuildFilmStrip gave them, so a rename
  // there must be made here too. The video and the buffering mark are not lifted.
  for (const char* part : {"Controls", "FilmStrip"})
    view.clearance->lifted.emplace_back(ui::RectTransform::Of(root->Find(part)));

  view.panel = root->AddComponent<VideoPanel>();
  view.panel->FilmStripScrollable = view.filmstripList;
  view.panel->filmstripTemplate = kFilmstripItemTemplate;
  view.panel->_controls = view.controls;
  view.panel->filmStripController = view.filmStrip;
  view.filmStrip->videoPanel = view.panel;

  // Play/pause and from-the-start are not wired here, because they act on the player:
  // ConnectPlayer and ConnectResume do it.
  view.back->onClick.Add(view.panel, &VideoPanel::PressBack);
  view.previous->onClick.Add(view.panel, &VideoPanel::PreviousVideo);
  view.next->onClick.Add(view.panel, &VideoPanel::NextVideo);
  view.close->onClick.Add(view.filmStrip, &FilmStripController::OnHideFilmStrip);
  return view;
}

namespace {

// The resume's videos are the panel's.
class PanelVideos final : public VideoResume::Host {
 public:
  explicit PanelVideos(Ref<VideoPanel> panel) : panel_(std::move(panel)) {}
  std::string VideoUrlOf(const std::string& source) const override {
    // An empty address stands for a panel that is already gone.
    return panel_ ? panel_->VideoUrlOf(source) : std::string();
  }

 private:
  Ref<VideoPanel> panel_;
};

// The resume lives on the player's node, while its button belongs to the panel. The two can end at
// different times, so the button is bound through a weak reference.
VideoResume* ConnectResume(const VideoPanelView& view, VideoPlayerManager& player) {
  auto* resume =
      player.GetNode()->AddComponent<VideoResume>(std::make_unique<PanelVideos>(view.panel));
  resume->Watch(player);
  Ref<Node> button(view.fromStart->GetNode());
  resume->OnResumedChanged.Add(lumora::BindWeak(button, &Node::SetActive));
  view.fromStart->onClick.Add(resume, &VideoResume::StartFromBeginning);
  return resume;
}

// The panel's player: the scene's player, with its resume for the hold and release.
class PanelPlayer final : public VideoPanel::Player {
 public:
  PanelPlayer(VideoPlayerManager& player, VideoResume* resume)
      : player_(&player), resume_(resume) {}

  void Stop() override {
    if (player_) player_->Stop();
  }
  void TogglePause() override {
    if (player_) player_->TogglePlayPause();
  }
  void Hold() override {
    if (player_) player_->Pause();
  }
  // Rewinds first and plays after, so the position is already right when an interstitial delays
  // the playing. The start is the resume's choice, or zero when there is no resume.
  void Release() override {
    if (!player_) return;
    if (resume_) {
      resume_->SeekToStart();
    } else {
      player_->Seek(0);
    }
    // An interstitial that covers the screen keeps the video paused; its close plays it.
    auto& ads = Assets::KestoAds::KestoAdsHandler::Instance;
    // With no ads handler, or none of its completions waiting, the video plays at once; otherwise
    // this call does no more than the seek.
    if (!ads || !ads->_OnComplete) player_->Play();
  }

 private:
  Ref<VideoPlayerManager> player_;
  Ref<VideoResume> resume_;
};

}  // namespace

// Expects a view filled by BuildVideoPanelView, as its pointers are used unchecked. It is not
// const because captions and resume are set here.
void ConnectPlayer(VideoPanelView& view, VideoPlayerManager& player) {
  player.slider = view.seekSlider;
  player.videoPanel = view.panel;
  player.pauseButton = view.playPause->GetNode();
  player.bufferPanel = view.buffering;
  player.currentTimeText = view.currentTime;
  player.totalTimeText = view.totalTime;
  // A player without a media player still gets its buttons and times; just the picture has nowhere
  // to come from.
  if (player.mediaPlayer) player.ShowVideoIn(*view.video);
  view.seekBar->videoPlayerDataManager = &player;
  view.seekBar->playerListenerObject = player.GetNode();
  auto* mark = view.playPause->GetNode()->AddComponent<PlayPauseMark>();
  mark->player = &player;
  mark->playIcon = view.playIcon;
  mark->pauseIcon = view.pauseIcon;
  player.OnJumpToVideoBy.Add(view.panel, &VideoPanel::JumpToVideoBy);
  player.OnPlayFailed.Add(view.panel, &VideoPanel::OnPlayFailed);
  auto* log = view.video->GetNode()->AddComponent<FirstFrameLog>();
  log->player = &player;
  log->video = view.video;
  log->panel = view.panel;
  lumora::Ref<FirstFrameLog> logRef(log);
  // The player's prepared signal arms the log, which then waits for its own late update to see the
  // picture and the panel together.
  player.SetPrepared(lumora::BindWeak(logRef, &FirstFrameLog::Arm));
  view.captions = view.video->GetNode()->AddComponent<CaptionClearance>();
  view.captions->video = view.video;
  view.captions->bar = ui::RectTransform::Of(view.filmStrip->filmStripContainer.Get());
  // Must be the height at which BuildFilmStrip placed the container, or the captions would measure
  // the bar's rise from the wrong place.
  view.captions->barRestY = kShelfRestY;
  view.captions->player = &player;

  view.resume = ConnectResume(view, player);
  // Comes after ConnectResume because the adapter takes view.resume as it is now; made earlier it
  // would hold null and Release would go back to zero each time.
  view.panel->Connect(std::make_unique<PanelPlayer>(player, view.resume));
}

namespace {

// A filmstrip item is the scene's video item; its heart shows here, unlike in the gallery.
void BindFilmstripItem(Ref<VideoPlayerDataManager> coordinator, Node* item,
                       const FilmstripItemBinding& b) {
  auto* thumbnail = item ? item->GetComponent<ThumbnailHelper>() : nullptr;
  // An item without a ThumbnailHelper, or a coordinator already gone, leaves the item as it was.
  if (!thumbnail || !coordinator) return;
  thumbnail->SetVideoData(b.video);
  thumbnail->SetVideoDetails(b.isDownloaded, true, b.isFavorite, b.onFavoriteToggle);
  Ref<ThumbnailHelper> ref(thumbnail);
  // Copied because the callbacks below run after this function has returned, when the binding may
  // no longer exist. The pointer given to VideoItemOnClick is to the callback's own copy, so it
  // lasts no longer than that callback.
  const VideoData video = b.video;
  thumbnail->SetThumbnailDetails(
      video.ShownName(), video.ThumbnailUrl,
      [coordinator, ref, video] {
        if (coordinator && ref) coordinator->VideoItemInitialize(video, ref.Get());
      },
      [coordinator, ref, video, onDownload = b.onDownload, onPlay = b.onPlay] {
        if (coordinator && ref)
          coordinator->VideoItemOnClick(&video, ref.Get(), onDownload, onPlay, false, true);
      },
      nullptr);
  if (thumbnail->FavToggle) thumbnail->FavToggle->GetNode()->SetActive(true);
}

// The panel's view of the video scene.
class PanelHost final : public VideoPanel::Host {
 public:
  PanelHost(VideoSystemPanel& system, VideoPlayerDataManager& coordinator, AudioController* sounds)
      : system_(&system), coordinator_(&coordinator), sounds_(sounds) {}

  void PlayVideo(const std::string& url) override {
    if (coordinator_) coordinator_->PlayVideo(url);
  }
  void PlayOfflineVideo(const VideoData& video, const std::vector<VideoData>& group) override {
    if (coordinator_) coordinator_->PlayOfflineVideo(video, nullptr, group, true);
  }
  bool IsFavorite(const VideoData& video) override {
    return coordinator_ && coordinator_->IsFavorite(video.VideoUrl);
  }
  void SetFavorite(const VideoData& video, bool on) override {
    if (!coordinator_) return;
    if (on) {
      coordinator_->AddFavoriteTag(video);
    } else {
      coordinator_->RemoveFavoriteTag(video);
    }
  }
  void BindItem(Node* item, const FilmstripItemBinding& binding) override {
    BindFilmstripItem(coordinator_, item, binding);
  }
  void SetItemState(Node* item, bool on) override {
    if (auto* t = item ? item->GetComponent<ThumbnailHelper>() : nullptr) t->SetFilmstripState(on);
  }
  bool IsItemReady(Node* item) override {
    auto* t = item ? item->GetComponent<ThumbnailHelper>() : nullptr;
    // A missing item, or one without a ThumbnailHelper, counts as ready: it has nothing to load,
    // so a caller waiting for it would wait in vain.
    return !t || t->IsReady();
  }
  void RefreshItem(Node* item) override {
    if (auto* t = item ? item->GetComponent<ThumbnailHelper>() : nullptr) t->CheckAndChangeState();
  }
  void StopMusic() override {
    // Looked up at each call instead of being kept, so a scene without music, or one whose music
    // came later, needs no special care.
    if (auto* music = lumora::Engine::Get().FindComponent<BackgroundMusicManager>())
      music->StopAudio();
  }
  void ResumeMusic() override {
    if (auto* music = lumora::Engine::Get().FindComponent<BackgroundMusicManager>())
      music->PlayAudio();
  }
  void PlaySound(const std::string& tag) override {
    if (sounds_) sounds_->TriggerAudio(tag);
  }
  void OfferTimedPanel() override {
    // No rate-us or cross-promotion panel over the screen-time break.
    auto* screenTime = lumora::Engine::Get().FindComponent<ScreenTimeWatcher>();
    // Without a watcher in the scene there is no limit to respect, and the offer goes ahead.
    if (screenTime && screenTime->IsLimitReached()) return;
    // The qualifier is needed: the bare name would mean this method, which would then call itself
    // without end.
    scenes::OfferTimedPanel();
  }
  void EnableUi() override {
    if (system_) system_->EnableUi();
  }
  void CancelPendingOpen() override {
    // ConnectVideoScene links a cancelled open to the panel's PressBack, so a cancel can lead back
    // into the panel; the check keeps this to an open that is really waiting.
    if (system_ && system_->IsOpenPending()) system_->CancelPendingOpen();
  }
  void HideBanner() override {
    if (auto* ads = Assets::KestoAds::KestoAdsHandler::Instance.Get()) ads->HideBanner();
  }
  void SwitchOnGroupBar() override {
    if (auto* icons = SubCategoryScrollView::Instance.Get()) icons->SwitchOn();
  }
  void ShowMoreAppsWhenOnline() override {
    auto* icons = SubCategoryScrollView::Instance.Get();
    if (!icons) return;
    scenes::AppConnectivity connectivity;
    scenes::ShowMoreAppsWhenOnline(icons->MoreAppsButton.Get(), connectivity);
  }
  void TellUnplayable() override {
    if (coordinator_) coordinator_->TellVideoUnavailable();
  }

 private:
  Ref<VideoSystemPanel> system_;
  Ref<VideoPlayerDataManager> coordinator_;
  Ref<AudioController> sounds_;
};

}  // namespace

void ConnectVideoScene(const VideoPanelView& view, VideoSystemPanel& system,
                       VideoPlayerDataManager& coordinator, AudioController* sounds) {
  // The scene makes this node switched off, and the panel is built on it in that state. From here
  // the node is active, and whether the panel can be seen is a matter of its canvas group's alpha.
  view.panel->GetNode()->SetActive(true);
  system.VideoPanel = view.panel;
  if (UIScrollable* strip = view.panel->FilmStripScrollable.Get()) {
    Ref<AudioController> soundsRef(sounds);
    strip->onDragStarted.Add([soundsRef] { DragAudioPlayer::Feedback(soundsRef.Get()); });
  }
  // Back before the panel opened: the root panel drops the open, the panel leaves the video.
  system.OnPendingOpenCancelled.Add(view.panel, &VideoPanel::PressBack);
  coordinator.videoPanel = view.panel;
  // The handler looks the items up when the event comes, so items created after this line are told
  // as well.
  view.panel->OnSwitchOnThumbnailsBtns.Add(TellEveryItem(&ThumbnailHelper::CheckAndChangeState));
  coordinator.SeekObjects = view.controls->_togggleSeekObjs;

  // The panel owns the host, and the host holds Refs to the scene's objects, so neither keeps the
  // system, coordinator or sounds alive.
  view.panel->Connect(std::make_unique<PanelHost>(system, coordinator, sounds));
}

void FirstFrameLog::Arm() {
  armed_ = true;
}

void FirstFrameLog::OnLateUpdate() {
  // Each early return leaves the log armed, so the check repeats every frame until picture and
  // panel are both there.
  if (!armed_ || !video || !panel || !player) return;
  const auto& surface = video->Surface();
  // A serial of 0 is taken as a surface that has no frame yet.
  if (!surface || surface->frame.serial == 0) return;
  if (panel->GetCanvasGroup()->alpha <= 0) return;
  // One line for each arming; arming twice before the picture shows still gives a single line,
  // with the address the player has at that moment.
  armed_ = false;
  lumora::Log::Info("Video on screen: " + player->mediaURL);
}

void PlayPauseMark::OnUpdate() {
  if (!player || !playIcon || !pauseIcon) return;
  const bool playing = player->IsVideoPlaying();
  // SetActive is called just when the state differs. When playing starts, the pause mark is off
  // and goes on, and the play mark is on, equal to `playing`, and goes off.
  if (pauseIcon->ActiveSelf() != playing) pauseIcon->SetActive(playing);
  if (playIcon->ActiveSelf() == playing) playIcon->SetActive(!playing);
}

void Spinner::OnUpdate() {
  lumora::Vec3 angles = GetNode()->LocalEulerAngles();
  // Scaled by the frame's time, so the speed does not depend on the frame rate: at -270 degrees a
  // second a full turn takes about 1.3 seconds, or 4.5 degrees a frame at 60 frames a second.
  angles.z += degreesPerSecond * static_cast<float>(GetEngine().DeltaTime());
  GetNode()->SetLocalEulerAngles(angles);
}

}  // namespace scenes
