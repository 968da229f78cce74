/*
 * Builds the node trees for the dialog, toast, message strip and loading screen entirely in code,
 * and registers a builder for each under its template name. Small helpers place a node (stretched
 * or centred), give it a shape or text, and return what they made so that a caller can adjust it.
 * Each builder makes its root and children first and adds the controlling component to the root
 * last. Child names are part of the contract with those components, so rename them only together
 * with the code that looks them up.
 */
#include "ui/UiTemplates.h"

#include "platform/services/text/Translations.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "ui/LoadingManager.h"
#include "ui/TriggerToastPopup.h"
#include "ui/UIPopupBox.h"
#include "ui/UISceneLoader.h"
#include "ui/UIToastNotification.h"

using lumora::Node;
using lumora::Vec2;
namespace ui = lumora::ui;
using namespace ui_style;

namespace {

// Anchors at opposite corners of the parent with a zero size offset make the node follow the
// parent's full rectangle at any resolution.
Node* Stretch(const std::string& name, Node* parent) {
  Node* n = Node::Create(name, parent);
  ui::RectTransform::Of(n)->SetGeometry({{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
  return n;
}

// Position is the offset of the box's centre from the parent's centre, with y upwards: {-220,
// -220} with size {340, 140} covers x -390 to -50 and y -290 to -150.
Node* Box(const std::string& name, Node* parent, Vec2 position, Vec2 size) {
  Node* n = Node::Create(name, parent);
  ui::RectTransform::Of(n)->SetGeometry({{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, position, size});
  return n;
}

// Whether a shape takes touches (and so blocks what lies under it).
enum class Touch { Passes, Taken };

ui::Image* Shape(Node* n, const std::string& sprite, lumora::Color color, Touch touch) {
  auto* image = n->AddComponent<ui::Image>();
  image->sprite = ui::Sprite::Builtin(sprite);
  // Slicing keeps rounded corners undistorted at any size; callers with a picture rather than a
  // frame set Simple on the returned image.
  image->type = ui::Image::Type::Sliced;
  image->color = color;
  image->raycastTarget = touch == Touch::Taken;
  return image;
}

ui::Text* Label(Node* n, const std::string& text, int size, lumora::render::FontStyle style) {
  auto* label = n->AddComponent<ui::Text>();
  label->SetText(text);
  label->fontSize = size;
  label->fontStyle = style;
  label->color = lumora::Color::White();
  return label;
}

// A root canvas on the reference resolution, with the opacity group its panel fades.
Node* CanvasRoot(const std::string& name, Node* parent) {
  Node* root = Stretch(name, parent);
  root->SetLayer(lumora::LayerFromName("UI"));
  root->AddComponent<ui::Canvas>();
  root->AddComponent<ui::CanvasScaler>();
  root->AddComponent<ui::CanvasGroup>();
  return root;
}

// The size is the caller's to keep at kMinTouchTarget or more; the smallest used here is the 128
// by 128 close button. The label is stretched over the button, so it needs no geometry of its own.
Node* RoundButton(const std::string& name, Node* parent, Vec2 position, Vec2 size,
                  const std::string& sprite, lumora::Color color, const std::string& text) {
  Node* n = Box(name, parent, position, size);
  auto* image = Shape(n, sprite, color, Touch::Taken);
  auto* button = n->AddComponent<ui::Button>();
  button->targetGraphic = image;
  Label(Stretch("Label", n), text, 64, lumora::render::FontStyle::Bold);
  return n;
}

Node* BuildPopUpBox(Node* parent) {
  Node* root = CanvasRoot("PopUpBox", parent);
  Shape(Stretch("Dim", root), "white", kDim, Touch::Taken);
  // 24 units larger than the frame each way, which leaves a 12-unit rim visible. It is created
  // before the frame so that the frame covers its middle.
  Node* border = Box("Border", root, {0, 0}, {1144, 684});
  Shape(border, "rounded_rect", kFrameBorder, Touch::Passes);
  Node* frame = Box("ContainerPanel", root, {0, 0}, {1120, 660});
  Shape(frame, "rounded_rect", kFrame, Touch::Taken);
  Label(Box("Description", frame, {0, 90}, {960, 340}), "", 60, lumora::render::FontStyle::Normal);
  Node* picture = Box("ImageAnnouncement", frame, {0, 30}, {960, 520});
  picture->AddComponent<ui::Image>()->preserveAspect = true;
  // Shares the area of the description, so it starts inactive until an announcement needs it.
  picture->SetActive(false);
  RoundButton("YesButton", frame, {-220, -220}, {340, 140}, "rounded_rect", kYes, lumora::text::Tr("Yes"));
  RoundButton("NoButton", frame, {220, -220}, {340, 140}, "rounded_rect", kNo, lumora::text::Tr("No"));
  // Covers x -170 to 170 and so overlaps both YesButton and NoButton: it is an alternative to that
  // pair, not a third choice beside it.
  RoundButton("OKButton", frame, {0, -220}, {340, 140}, "rounded_rect", kYes, lumora::text::Tr("OK"));
  // Reaches 24 units past the frame's top right corner (520 + 64 = 584 against 560).
  RoundButton("CloseButton", frame, {520, 290}, {128, 128}, "circle", kClose, "X");
  root->AddComponent<UIPopupBox>();
  return root;
}

Node* BuildToast(Node* parent) {
  Node* root = CanvasRoot("Toast", parent);
  Node* strip = Node::Create("Strip", root);
  // Anchor and pivot are both at the bottom centre, so the strip's lower edge stays 40 units above
  // the screen's bottom whatever the height.
  ui::RectTransform::Of(strip)->SetGeometry(
      {{0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, 40}, {1300, 220}});
  Shape(strip, "rounded_rect", kToast, Touch::Passes);
  // Room for three lines: a two-line message runs to three in French and Italian.
  Label(Box("ToastText", strip, {0, 0}, {1200, 200}), "", 52, lumora::render::FontStyle::Bold);
  root->AddComponent<UIToastNotification>();
  return root;
}

Node* BuildToastPopup(Node* parent) {
  Node* root = Stretch("ToastPopup", parent);
  root->SetLayer(lumora::LayerFromName("UI"));
  // Above the loading screen (999) and below the dialog (1001).
  root->AddComponent<ui::Canvas>()->SetSortingOrder(1000);
  root->AddComponent<ui::CanvasScaler>();
  Node* popup = Box("Popup", root, {0, TriggerToastPopup::kHiddenY}, {1400, 150});
  Shape(popup, "rounded_rect", kStrip, Touch::Passes);
  Label(Box("ToastMsg", popup, {0, 0}, {1300, 130}), "", 52, lumora::render::FontStyle::Bold);

  Node* info = Stretch("InfoPanel", root);
  Shape(info, "white", kDim, Touch::Taken);
  Node* frame = Box("Frame", info, {0, 0}, {1120, 600});
  Shape(frame, "rounded_rect", kFrame, Touch::Taken);
  // The text is set by whoever shows the panel.
  Label(Box("Message", frame, {0, 80}, {960, 300}), "", 56, lumora::render::FontStyle::Normal);
  RoundButton("OKButton", frame, {0, -190}, {340, 140}, "rounded_rect", kYes, lumora::text::Tr("OK"));
  // Inactive from the start, since its full-screen dim would otherwise take the scene's touches.
  info->SetActive(false);
  root->AddComponent<TriggerToastPopup>();
  return root;
}

Node* BuildSceneLoader(Node* parent) {
  Node* root = CanvasRoot("UISceneLoader", parent);
  root->GetComponent<ui::Canvas>()->SetSortingOrder(kLoaderSortingOrder);
  Node* background = Stretch("Background", root);
  auto* sky = background->AddComponent<ui::Image>();
  sky->sprite = ui::Sprite::Builtin("gradient_sky");
  sky->raycastTarget = true;  // nothing below reacts while the app loads

  Node* artwork = Box("Artwork", root, {0, 80}, {460, 460});
  Shape(artwork, "circle", kGlow, Touch::Passes);
  // A second opacity group, separate from the root's, lets the artwork fade without the
  // background.
  artwork->AddComponent<ui::CanvasGroup>();
  Node* badge = Box("LoadingImage", artwork, {0, 0}, {340, 340});
  Shape(badge, "circle", kBadge, Touch::Passes);
  Node* letter = Box("AlphabetImage", badge, {0, 0}, {230, 230});
  Shape(letter, "letter_A", kFrame, Touch::Passes)->type = ui::Image::Type::Simple;
  artwork->AddComponent<LoadingManager>();

  Label(Box("Title", root, {0, -250}, {900, 120}), lumora::text::Tr("Loading\xE2\x80\xA6"), 76,
        lumora::render::FontStyle::Bold)
      ->color = kTitle;
  Node* loader = Box("Loader", root, {-360, -380}, {120, 120});
  Shape(loader, "star", kBadge, Touch::Passes)->type = ui::Image::Type::Simple;
  root->AddComponent<UISceneLoader>();
  return root;
}

}  // namespace

void EnsureUiTemplates(lumora::Engine& engine) {
  // The names are the keys by which templates are requested. Each is checked separately below, so
  // a "Toast" registered beforehand stays while the other three are still added.
  const std::pair<const char*, lumora::TemplateBuilder> templates[] = {
      {"PopUpBox", BuildPopUpBox},
      {"Toast", BuildToast},
      {"ToastPopup", BuildToastPopup},
      {"UISceneLoader", BuildSceneLoader},
  };
  for (const auto& [name, builder] : templates) {
    if (!engine.HasTemplate(name)) engine.RegisterTemplate(name, builder);
  }
}
