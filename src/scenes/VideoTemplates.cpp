// The video scene's templates: the group block, the video item (gallery and filmstrip),
// the group icon and the character overlays.
#include "art/VideoArt.h"
#include "browsing/GroupIconsClickHandler.h"
#include "browsing/GroupThumbnailAnimator.h"
#include "platform/services/text/Translations.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Fitters.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/Toggle.h"
#include "playback/ThumbnailHelper.h"
#include "scenes/ScreenLayout.h"
#include "scenes/VideoScene.h"
#include "ui/PressSquash.h"
#include "ui/SceneBuilding.h"
#include "ui/UIRemoteImage.h"
#include "ui/UiTemplates.h"

namespace scenes {
namespace {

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
constexpr Color kTitleInk = Rgb8(49, 36, 110);
constexpr Vec2 kCardSize{360, 330};
// A group's picture beside the cards of a landscape block.
constexpr Vec2 kLandscapeHeaderSize{720 * 0.719f, 720};

// A UI node that shows a placeholder (its own image) until its remote picture (drawn by a
// child) arrives.
Node* RemotePicture(const char* name, Node* parent, Vec2 anchor, Vec2 position, Vec2 size,
                    const char* placeholder, bool loadOnUrl) {
  Node* node = Rect(name, parent, anchor, anchor, position, size);
  AddImage(node, placeholder, kWhite)->raycastTarget = false;
  // The picture is a child, so it draws over the placeholder image on the node itself. The loader
  // sits on the node and is handed the child's RawImage as its target.
  Node* picture = Stretch("Picture", node);
  auto* raw = picture->AddComponent<ui::RawImage>();
  raw->raycastTarget = false;
  auto* remote = node->AddComponent<UIRemoteImage>();
  remote->isLoadOnRecieveUrl = loadOnUrl;
  remote->SetDynamicImage(raw);
  return node;
}

Node* VideoItem(Node* parent, bool filmstrip) {
  Node* item = Rect(filmstrip ? "FilmstripThumbnail" : "VideoThumbnail", parent, {0, 1}, {0, 1},
                    {0, 0}, kCardSize, {0, 1});
  // The whole card takes the tap, its middle included, where the frame halves meet.
  AddImage(item, "white", Color{1, 1, 1, 0});
  if (filmstrip) {
    // The video panel colours a filmstrip item's child at position 1 to mark the video that
    // plays: a rim behind the card, so the whole card is outlined.
    Stretch("Backing", item);
    auto* rim = AddImage(Stretch("Highlight", item, -12), "rounded_rect", kWhite);
    rim->type = ui::Image::Type::Sliced;
    rim->raycastTarget = false;
  }
  ThumbnailHelper::Parts parts;
  auto frame = [&](const char* name, const char* sprite, int origin) {
    Node* n = Stretch(name, item);
    auto* image = AddImage(n, sprite, kWhite);
    image->type = ui::Image::Type::Filled;
    image->fillOrigin = origin;
    image->fillAmount = 0.5f;
    return image;
  };
  parts.FrameL = frame("FrameL", art::kCardFrameLeft, 0);
  parts.FrameR = frame("FrameR", art::kCardFrameRight, 1);
  parts.Frames.push_back({ui::Sprite::Builtin(art::kCardFrameLeft), VideoContentTypes::Rhymes});
  Node* thumbnail = RemotePicture("Thumbnail", item, {0.5f, 1}, {0, -112}, {324, 182},
                                  art::kThumbPlaceholder, false);
  parts.Placeholder = thumbnail->GetComponent<ui::Image>();
  Node* title = Rect("Title", item, {0, 0}, {1, 0}, {0, 60}, {-32, 100});
  auto* text = AddText(title, "", 30, kTitleInk);
  parts.TitleText = text;

  Node* status = Stretch("Status", item);
  auto* group = status->AddComponent<ui::CanvasGroup>();
  group->blocksRaycasts = false;
  parts.StatusGroup = group;
  Node* play = Rect("Play", status, {0.5f, 1}, {0.5f, 1}, {0, -112}, {112, 112});
  AddImage(play, art::kPlayBadge, kWhite)->raycastTarget = false;
  parts.PlayPanel = play;
  parts.PlaySprites = {ui::Sprite::Builtin(art::kPlayBadge),
                       ui::Sprite::Builtin(art::kPlayBadgeOff)};
  Node* download = Rect("Download", status, {0.5f, 1}, {0.5f, 1}, {0, -112}, {112, 112});
  AddImage(download, art::kDownloadIcon, kWhite)->raycastTarget = false;
  parts.DownloadIcon = download;
  // The progress takes the download icon's place, in the middle of the picture: a dark
  // groove as wide as the picture, filled from the left.
  Node* loader = Rect("Loader", status, {0.5f, 1}, {0.5f, 1}, {0, -112}, {300, 56});
  AddImage(loader, art::kProgressTrack, kWhite)->raycastTarget = false;
  parts.LoaderBar = loader;
  auto* fill = AddImage(Stretch("Fill", loader, 8), art::kProgressFill, ui_style::kYes);
  fill->type = ui::Image::Type::Filled;
  fill->fillAmount = 0;
  fill->raycastTarget = false;
  parts.LoaderImage = fill;

  Node* badge = Rect("New", item, {1, 1}, {1, 1}, {-30, -26}, {96, 96});
  AddImage(badge, art::kNewBadge, kWhite)->raycastTarget = false;
  AddText(Rect("Label", badge, {0, 0}, {1, 1}, {0, 2}, {0, 0}),
          lumora::text::TrC("badge on a video", "NEW"), 24, kWhite);
  badge->SetActive(false);
  parts.newTag = badge;

  // Over the card's corner, like the "NEW" badge opposite: a round button of its own rather
  // than a white bump of the card's edge. The lists that hold cards leave room for it.
  Node* fav = Rect("Fav", item, {0, 1}, {0, 1}, {30, -26}, {100, 100});
  AddImage(fav, art::kFavDisc, kWhite);
  Node* outline = Rect("Outline", fav, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {64, 58});
  AddImage(outline, "heart", Rgb8(255, 205, 210))->raycastTarget = false;
  Node* on = Rect("On", fav, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {64, 58});
  auto* heart = AddImage(on, "heart", Rgb8(255, 64, 129));
  heart->raycastTarget = false;
  auto* toggle = fav->AddComponent<ui::Toggle>();
  toggle->graphic = heart;
  heart->SetEnabled(false);
  parts.FavToggle = toggle;

  if (filmstrip) {
    Node* mark = Rect("FilmstripState", item, {0.5f, 0}, {0.5f, 0}, {0, 10}, {200, 16});
    auto* image = AddImage(mark, art::kFilmstripOff, kWhite);
    image->raycastTarget = false;
    parts.FilmstripState = image;
    parts.FilmstripSprites = {ui::Sprite::Builtin(art::kFilmstripOn),
                              ui::Sprite::Builtin(art::kFilmstripOff)};
  }
  item->AddComponent<ui::Button>();
  // The filmstrip styles its cards' scale itself (the current one larger).
  if (!filmstrip) item->AddComponent<PressSquash>();
  item->AddComponent<ThumbnailHelper>(std::move(parts));
  return item;
}

Node* GroupBlock(Node* parent) {
  const ScreenLayout::GalleryBlockShape shape = ScreenLayout::GalleryBlocks();
  Node* block = Rect("RhymesGroup", parent, {0, 1}, {0, 1}, {0, 0},
                     {1200, ScreenLayout::GalleryBlockHeight(shape)}, {0, 0.5f});
  auto* background = AddImage(block, art::kBlockPattern, kWhite);
  background->type = ui::Image::Type::Sliced;
  background->raycastTarget = false;
  auto* row = block->AddComponent<ui::HorizontalLayoutGroup>();
  row->spacing = 36;
  auto* fitter = block->AddComponent<ui::ContentSizeFitter>();
  fitter->horizontalFit = ui::ContentSizeFitter::FitMode::PreferredSize;

  // Children keep their left edge where the row puts them when their own fitters resize them.
  Node* character = Rect("Character", block, {0, 1}, {0, 1}, {0, 0}, {220, 220}, {0, 0.5f});
  auto* frames = character->AddComponent<ui::Image>();
  frames->preserveAspect = true;
  frames->raycastTarget = false;

  RemotePicture("Header", block, {0, 1}, {0, 0}, kLandscapeHeaderSize, art::kHeaderPlaceholder,
                false);

  Node* videos = Rect("Videos", block, {0, 1}, {0, 1}, {0, 0}, {0, 0}, {0, 0.5f});
  auto* grid = videos->AddComponent<ui::GridLayoutGroup>();
  grid->cellSize = kCardSize;
  grid->spacing = {28, 28};
  grid->constraint = ui::GridConstraint::FixedRowCount;
  grid->startAxis = ui::Axis::Vertical;
  auto* gridFitter = videos->AddComponent<ui::ContentSizeFitter>();
  gridFitter->horizontalFit = ui::ContentSizeFitter::FitMode::PreferredSize;
  gridFitter->verticalFit = ui::ContentSizeFitter::FitMode::PreferredSize;

  block->AddComponent<GroupThumbnailAnimator>(
      GroupThumbnailAnimator::Parts{frames, fitter, gridFitter, row, grid});
  ShapeGroupBlock(block, shape);
  return block;
}

Node* GroupIcon(Node* parent) {
  Node* icon = Rect("GroupIcon", parent, {0, 0.5f}, {0, 0.5f}, {0, 0}, {150, 150});
  // Scaled up with the selected icon, the ring still fits the bar.
  Node* highlight = Rect("Highlight", icon, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {166, 166});
  // Added before the 150 wide disc, the 166 wide ring lies behind it and shows 8 on each side. It
  // starts hidden.
  AddImage(highlight, art::kIconRing, ui_style::kBadge)->raycastTarget = false;
  highlight->SetActive(false);
  Node* back = Stretch("Back", icon);
  AddImage(back, "circle", kWhite);
  // Square pictures fit inside the round icon.
  Node* picture = Rect("Picture", icon, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {104, 104});
  // A square of 104 has a diagonal of about 147, so its corners stay within the disc of 150.
  auto* raw = picture->AddComponent<ui::RawImage>();
  raw->raycastTarget = false;
  // Icons load when they come into view, like the gallery's pictures: a large catalogue's
  // bar holds far more icons than it shows.
  auto* remote = picture->AddComponent<UIRemoteImage>();
  remote->SetDynamicImage(raw);
  icon->AddComponent<ui::Toggle>();
  icon->AddComponent<GroupIconsClickHandler>();
  return icon;
}

// Little sparkles beside a character, in the pack's colour.
Node* Overlay(Node* parent, Color colour) {
  Node* overlay = Rect("CharacterOverlay", parent, {0, 0}, {0, 0}, {0, 0}, {160, 160});
  // Offsets are from the overlay's centre. Each shape stays inside the 160 square: the first star
  // reaches from -68 to -12 across.
  const struct {
    Vec2 at;
    float size;
    const char* shape;
  } sparkles[] = {{{-40, 40}, 56, "star"}, {{38, -6}, 40, "circle"}, {{-8, -50}, 34, "star"}};
  for (const auto& s : sparkles) {
    Node* n = Rect("Sparkle", overlay, {0.5f, 0.5f}, {0.5f, 0.5f}, s.at, {s.size, s.size});
    AddImage(n, s.shape, colour)->raycastTarget = false;
  }
  return overlay;
}

}  // namespace

void ShapeGroupBlock(Node* block, const ScreenLayout::GalleryBlockShape& shape) {
  auto* animator = block ? block->GetComponent<GroupThumbnailAnimator>() : nullptr;
  auto* row =
      animator ? dynamic_cast<ui::HorizontalLayoutGroup*>(animator->layoutGroup.Get()) : nullptr;
  auto* grid =
      animator ? dynamic_cast<ui::GridLayoutGroup*>(animator->childLayoutGroup.Get()) : nullptr;
  Node* character = block ? block->Find("Character") : nullptr;
  Node* header = block ? block->Find("Header") : nullptr;
  Node* videos = block ? block->Find("Videos") : nullptr;
  if (!row || !grid || !character || !header || !videos) return;
  auto* frame = ui::RectTransform::Of(block);
  frame->SetSizeDelta({frame->SizeDelta().x, ScreenLayout::GalleryBlockHeight(shape)});
  grid->constraintCount = shape.rows;
  auto* picture = ui::RectTransform::Of(header);
  auto* figure = ui::RectTransform::Of(character);
  auto* cards = ui::RectTransform::Of(videos);
  if (shape.portrait) {
    // The picture and the character across the top, the cards under them: the row lays
    // out the cards alone, below the room the picture takes.
    row->padding = {40, 40, ScreenLayout::kPortraitBlockTop, 40};
    row->childAlignment = ui::ChildAlignment::UpperLeft;
    const Vec2 size = ScreenLayout::kPortraitHeaderSize;
    picture->ignoreLayout = true;
    picture->SetGeometry({{0, 1}, {0, 1}, {0, 1}, {40, -40}, size});
    figure->ignoreLayout = true;
    figure->SetGeometry(
        {{0, 1}, {0, 1}, {0, 0.5f}, {40 + size.x + 28, -40 - size.y / 2}, {200, 200}});
    cards->SetPivot({0, 1});
    // The sparkles between the picture and the character, from the block's left middle.
    animator->overlayOffset =
        Vec2{40 + size.x, ScreenLayout::GalleryBlockHeight(shape) / 2 - 40 - size.y / 2};
  } else {
    row->padding = {40, 40, 40, 40};
    row->childAlignment = ui::ChildAlignment::MiddleLeft;
    picture->ignoreLayout = false;
    picture->SetGeometry({{0, 1}, {0, 1}, {0, 0.5f}, {0, 0}, kLandscapeHeaderSize});
    figure->ignoreLayout = false;
    figure->SetGeometry({{0, 1}, {0, 1}, {0, 0.5f}, {0, 0}, {220, 220}});
    cards->SetPivot({0, 0.5f});
    animator->overlayOffset.reset();
  }
  animator->PlaceOverlay();
}

void RegisterVideoTemplates(lumora::Engine& engine) {
  // The templates draw with the scene's pictures, whoever builds them first.
  RegisterVideoArt(0);
  // A name that is already registered keeps its builder, so calling this function again changes
  // nothing for it.
  auto add = [&](const std::string& name, lumora::TemplateBuilder builder) {
    if (!engine.HasTemplate(name)) engine.RegisterTemplate(name, std::move(builder));
  };
  add(kGroupBlockTemplate, GroupBlock);
  add(kVideoItemTemplate, [](Node* parent) { return VideoItem(parent, false); });
  add(kFilmstripItemTemplate, [](Node* parent) { return VideoItem(parent, true); });
  add(kGroupIconTemplate, GroupIcon);
  const Color colours[] = {Rgb8(255, 241, 118), Rgb8(255, 255, 255), Rgb8(225, 245, 254),
                           Rgb8(255, 205, 210), Rgb8(255, 236, 179), Rgb8(200, 230, 201)};
  size_t i = 0;
  for (const CharacterPack& pack : CharacterPacks()) {
    // The colour follows the pack's position in the list and wraps after six, so a seventh pack
    // gets the first colour again. The index advances even when the template already exists, which
    // keeps the colours stable.
    const Color colour = colours[i++ % std::size(colours)];
    // The builder runs after this loop has ended, so it holds its own copy of the colour.
    add(kOverlayTemplatePrefix + pack.name,
        [colour](Node* parent) { return Overlay(parent, colour); });
  }
}

}  // namespace scenes
