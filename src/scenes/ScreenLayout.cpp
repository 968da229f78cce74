#include "scenes/ScreenLayout.h"

#include <algorithm>
#include <cmath>

#include "browsing/GalleryPanel.h"
#include "platform/runtime/Engine.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiSystem.h"
#include "platform/ui/VideoImage.h"
#include "scenes/VideoScene.h"

namespace scenes {

namespace ui = lumora::ui;
using lumora::Node;
using lumora::Ref;
using lumora::Vec2;
using Geometry = ui::RectGeometry;
using Placement = ScreenLayout::Placement;

void ScreenLayout::Add(Node* node, Rule rule) {
  if (!node) return;
  entries_.push_back(
      {lumora::Ref<Node>(node), ui::RectTransform::Of(node)->Geometry(), std::move(rule)});
}

void ScreenLayout::OnShape(std::function<void(const ScreenShape&)> apply) {
  onShape_.push_back(std::move(apply));
}

void ScreenLayout::OnUpdate() {
  ui::UiSystem* system = ui::UiSystem::Current();
  if (system && !(system->ScreenSize() == screen_)) Apply();
}

void ScreenLayout::Apply() {
  ui::UiSystem* system = ui::UiSystem::Current();
  auto* scaler = GetNode()->GetComponent<ui::CanvasScaler>();
  if (!system || !scaler) return;
  screen_ = system->ScreenSize();
  if (screen_.x <= 0 || screen_.y <= 0) return;
  shape_.portrait = screen_.y > screen_.x;
  scaler->referenceResolution = shape_.portrait ? kPortraitReference : kLandscapeReference;
  shape_.canvas = screen_ / scaler->ScaleFor(screen_);
  if (auto* canvas = GetNode()->GetComponent<ui::Canvas>()) canvas->FitScreen(screen_);
  for (const Entry& e : entries_) {
    Node* node = e.node.Get();
    if (!node) continue;
    Placement p = e.rule(shape_, e.built);
    ui::RectTransform::Of(node)->SetGeometry(p.geometry);
    node->SetLocalScale({p.scale, p.scale, 1});
  }
  for (const auto& apply : onShape_)
    apply(shape_);
}

namespace {
constexpr float kCardRow = 330 + 28;       // a row of video cards and the space under it
constexpr float kBarHeight = 200;          // the top bar and the video grid's bar, landscape
constexpr float kPortraitBarHeight = 360;  // two rows of 180
constexpr float kRowShift = 90;            // from the middle of a two-row bar to a row's middle
// The gallery's blocks grow up to 1.4 times while the height allows, and shrink to fit a
// narrow screen so that its first cards show: in landscape the character, the group's
// picture and a card come to 1210, plus a margin; in portrait two columns of cards and
// their padding come to 828, plus a margin.
constexpr float kGalleryMargin = 140;
constexpr float kGalleryMaxScale = 1.4f;
constexpr float kFirstCardsWidth = 1250;
constexpr float kPortraitFirstCardsWidth = 900;
}  // namespace

ScreenLayout::GalleryBlockShape ScreenLayout::GalleryBlocksNow() const {
  if (!shape_.portrait) return {};
  // The rows that fill the gallery's height at scale 1, less its margin.
  const float room =
      shape_.canvas.y - kPortraitBarHeight - kGalleryMargin - kPortraitBlockTop - 40 + 28;
  return {std::clamp(static_cast<int>(std::lround(room / kCardRow)), 2, 5), true};
}

ScreenLayout::GalleryBlockShape ScreenLayout::GalleryBlocks() {
  auto* layout = lumora::Engine::Get().FindComponent<ScreenLayout>();
  return layout ? layout->GalleryBlocksNow() : GalleryBlockShape{};
}

float ScreenLayout::GalleryBlockHeight(const GalleryBlockShape& blocks) {
  const float cards = static_cast<float>(blocks.rows) * kCardRow - 28;
  // Landscape: two rows came to 860 with the block's padding and the room around them.
  return blocks.portrait ? kPortraitBlockTop + cards + 40 : cards + 172;
}

// --- The video scene ---

namespace {

// Under the video in portrait: the step and play buttons, the seek row and a margin.
constexpr float kControlsBelowVideo = 790;

// The built geometry in landscape, `portrait` applied to a copy of it in portrait.
ScreenLayout::Rule InPortrait(std::function<void(Geometry&, const ScreenShape&)> portrait) {
  return [portrait = std::move(portrait)](const ScreenShape& shape, const Geometry& built) {
    Placement p{built, 1};
    if (shape.portrait) portrait(p.geometry, shape);
    return p;
  };
}

ScreenLayout::Rule ShiftedInPortrait(float dy) {
  return InPortrait([dy](Geometry& g, const ScreenShape&) { g.anchoredPosition.y += dy; });
}

float VideoHeight(const ScreenShape& shape) {
  return shape.canvas.x * 9 / 16;
}

void ArrangeTopBar(ScreenLayout& layout, Node* bar) {
  layout.Add(
      bar, InPortrait([](Geometry& g, const ScreenShape&) { g.sizeDelta.y = kPortraitBarHeight; }));
  // Row one: the parents' buttons on the left, the heart and more apps on the right; row two:
  // the group icons across the whole width.
  layout.Add(bar->Find("Left"), ShiftedInPortrait(kRowShift));
  layout.Add(bar->Find("Heart"), ShiftedInPortrait(kRowShift));
  layout.Add(bar->Find("Right"), ShiftedInPortrait(kRowShift));
  layout.Add(bar->Find("Icons"), InPortrait([](Geometry& g, const ScreenShape&) {
               g.SetOffsetMin({30, 0});
               g.SetOffsetMax({-30, -kPortraitBarHeight / 2});
             }));
}

void ArrangeGallery(ScreenLayout& layout, Node* gallery) {
  Ref<ScreenLayout> owner(&layout);
  layout.Add(gallery, [owner](const ScreenShape& shape, const Geometry&) {
    const float bar = shape.portrait ? kPortraitBarHeight : kBarHeight;
    const Vec2 area{shape.canvas.x, shape.canvas.y - bar};
    const auto blocks = owner ? owner->GalleryBlocksNow() : ScreenLayout::GalleryBlockShape{};
    const float block = ScreenLayout::GalleryBlockHeight(blocks);
    const float firstCards = blocks.portrait ? kPortraitFirstCardsWidth : kFirstCardsWidth;
    const float grown = std::clamp(area.y / (block + kGalleryMargin),
                                   std::min(1.f, (area.y - 20) / block), kGalleryMaxScale);
    const float scale = std::min(grown, area.x / firstCards);
    Placement p;
    p.geometry = {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -bar / 2}, area / scale};
    p.scale = scale;
    return p;
  });
}

// The blocks already built take the new shape in place, and the gallery keeps its group.
void ReshapeGalleryBlocks(ScreenLayout& layout, Node* gallery) {
  auto* panel = gallery->GetComponent<GalleryPanel>();
  if (!panel) return;
  layout.OnShape([owner = Ref<ScreenLayout>(&layout), panel = Ref<GalleryPanel>(panel),
                  made = layout.GalleryBlocksNow()](const ScreenShape&) mutable {
    if (!owner || !panel) return;
    const ScreenLayout::GalleryBlockShape now = owner->GalleryBlocksNow();
    if (now == made) return;
    made = now;
    panel->ReshapeBlocks([now](Node* block) { ShapeGroupBlock(block, now); });
  });
}

void ArrangeVideoGrid(ScreenLayout& layout, Node* grid) {
  Node* bar = grid->Find("Bar");
  if (!bar) return;
  layout.Add(bar, InPortrait([](Geometry& g, const ScreenShape&) {
               g.sizeDelta.y = kPortraitBarHeight - 20;
             }));
  layout.Add(bar->Find("Title"), ShiftedInPortrait(kRowShift - 10));
  layout.Add(bar->Find("Close"), ShiftedInPortrait(kRowShift - 10));
  layout.Add(bar->Find("Tabs"), ShiftedInPortrait(-kRowShift + 10));
  layout.Add(grid->Find("List"), InPortrait([](Geometry& g, const ScreenShape&) {
               g.anchoredPosition.y = -(kPortraitBarHeight - 20) / 2;
               g.sizeDelta = {-60, -(kPortraitBarHeight - 20) - 40};
             }));
  layout.Add(grid->Find("Empty"), InPortrait([](Geometry& g, const ScreenShape& shape) {
               g.sizeDelta.x = std::min(g.sizeDelta.x, shape.canvas.x - 80);
             }));
}

// Portrait: the video letterboxed at the top, the buttons and the seek row under it, the
// filmstrip at the bottom as in landscape. The back button stays in the top-left corner.
void ArrangeVideoPanel(ScreenLayout& layout, Node* panel) {
  Node* bar = panel->Find("Controls/Bar");
  if (!bar) return;
  layout.Add(
      bar, InPortrait([](Geometry& g, const ScreenShape& shape) {
        g = {{0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, VideoHeight(shape) + kControlsBelowVideo}};
      }));
  layout.Add(bar->Find("SeekRow"), InPortrait([](Geometry& g, const ScreenShape& shape) {
               g.sizeDelta.x = std::min(g.sizeDelta.x, shape.canvas.x - 60);
             }));
  layout.Add(bar->Find("SeekRow/Slider"), InPortrait([](Geometry& g, const ScreenShape& shape) {
               g.sizeDelta.x = std::min(g.sizeDelta.x, shape.canvas.x - 60 - 440);
             }));
  // Four buttons in 1080: 20 between the first two and from the edge.
  layout.Add(bar->Find("FromStartButton"),
             InPortrait([](Geometry& g, const ScreenShape&) { g.anchoredPosition.x = -440; }));
  layout.Add(bar->Find("PreviousButton"),
             InPortrait([](Geometry& g, const ScreenShape&) { g.anchoredPosition.x = -260; }));
  layout.Add(bar->Find("NextButton"),
             InPortrait([](Geometry& g, const ScreenShape&) { g.anchoredPosition.x = 260; }));
  layout.Add(panel->Find("Buffering"), InPortrait([](Geometry& g, const ScreenShape& shape) {
               g.anchorMin = g.anchorMax = {0.5f, 1};
               g.anchoredPosition = {0, -VideoHeight(shape) / 2};
             }));
  // The video keeps the whole screen, so that its bars take the taps around it.
  Node* videoNode = panel->Find("Video");
  auto* image = videoNode ? videoNode->GetComponent<ui::VideoImage>() : nullptr;
  layout.OnShape([video = lumora::Ref<ui::VideoImage>(image)](const ScreenShape& shape) {
    if (video) video->alignment.y = shape.portrait ? 1.f : 0.5f;
  });
}

}  // namespace

ScreenLayout* ArrangeVideoScene(Node* canvas) {
  auto* layout = canvas->AddComponent<ScreenLayout>();
  if (Node* bar = canvas->Find("TopBar")) ArrangeTopBar(*layout, bar);
  if (Node* gallery = canvas->Find("VideoSystem/Gallery")) {
    ArrangeGallery(*layout, gallery);
    ReshapeGalleryBlocks(*layout, gallery);
  }
  if (Node* grid = canvas->Find("VideoSystem/VideoGrid")) ArrangeVideoGrid(*layout, grid);
  if (Node* panel = canvas->Find("VideoSystem/VideoPanel")) ArrangeVideoPanel(*layout, panel);
  layout->Apply();
  return layout;
}

}  // namespace scenes
