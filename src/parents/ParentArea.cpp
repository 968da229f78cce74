/*
 * Builds the grown-ups' part of a scene: three hold buttons, the settings card, the rate-us and
 * cross-promo panels, and the more-apps icon with its sliding list. BuildParentArea creates them
 * in an order where each piece finds what it needs, hands the panels to the managers and handlers
 * that open them, and returns the handles in a ParentArea. Panels are built once and start out of
 * sight. A few helpers act later on the finished nodes, and the last three functions lend this
 * file's button and card styles to other pages.
 */
#include "parents/ParentArea.h"

#include <memory>
#include <string>

#include "art/ParentIcons.h"
#include "audio/SceneAudio.h"
#include "parents/AppLanguage.h"
#include "parents/EraseDownloads.h"
#include "parents/ParentGateView.h"
#include "parents/ParentPalette.h"
#include "parents/ParentPass.h"
#include "parents/ParentSwitches.h"
#include "parents/ScreenTimeRow.h"
#include "platform/render/BuiltinImages.h"
#include "platform/runtime/Engine.h"
#include "platform/runtime/Tween.h"
#include "platform/services/text/Translations.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/RectTransform.h"
#include "promotion/CrossPromoManager.h"
#include "promotion/ExitButtonHandler.h"
#include "promotion/JsonManager.h"
#include "promotion/MoreAppButtonHandler.h"
#include "promotion/OtherAppsPromoUIManger.h"
#include "promotion/Popup.h"
#include "promotion/PromoIconManger.h"
#include "promotion/SettingsButtonHandler.h"
#include "ui/LayerStack.h"
#include "ui/NodePaths.h"
#include "ui/SceneBuilding.h"
#include "ui/UIAnimator.h"
#include "ui/UiTemplates.h"

namespace scenes {
namespace {
using lumora::text::Tr;

using lumora::Color;
using lumora::Node;
using lumora::Ref;
using lumora::Vec2;
using lumora::render::Rgb8;
namespace ui = lumora::ui;

constexpr Color kSettingsBlue = parent_palette::kBlue;
constexpr Color kExitRed = parent_palette::kRed;
constexpr Color kAppsGreen = parent_palette::kGreen;
constexpr Color kRing = parent_palette::kRing;
constexpr Color kWhite = parent_palette::kWhite;
constexpr Color kCard = parent_palette::kCard;
constexpr Color kTitle = parent_palette::kTitle;
constexpr Color kStar = Rgb8(255, 193, 7);
constexpr Color kPink = parent_palette::kPink;
constexpr Color kDimPanel = Rgb8(20, 16, 48, 150);
// TrNoop only marks these texts for translation; Tr looks them up where they are shown, so they
// follow the language in use at that moment.
constexpr const char* kKeepHoldingText = lumora::text::TrNoop("Keep holding\xE2\x80\xA6");
constexpr const char* kBackAgainText = lumora::text::TrNoop("Press back again to leave");
// Hidden wholly off the right edge, so none of it covers the screen: the list is as wide as
// the canvas, which is 2520 reference units at 21:9 (4000 holds up to 3.7:1).
constexpr float kListShownX = 0, kListHiddenX = 4000;

using build::AddText;
using build::Centred;

Node* Box(const std::string& name, Node* parent, Vec2 position, Vec2 size) {
  return Centred(name.c_str(), parent, position, size);
}

Node* Stretch(const std::string& name, Node* parent) {
  return build::Stretch(name.c_str(), parent);
}

// A tinted built-in shape that stretches by its nine slices.
ui::Image* Paint(Node* n, const std::string& sprite, Color color, bool touchTarget = false) {
  auto* image = build::AddImage(n, sprite.c_str(), color);
  image->type = ui::Image::Type::Sliced;
  // Off unless asked for, so a decorative shape does not swallow touches meant for the control
  // around it.
  image->raycastTarget = touchTarget;
  return image;
}

// A pill button with a label; its click runs `action`.
ui::Button* PillButton(const std::string& name, Node* parent, Vec2 position, Vec2 size, Color color,
                       const std::string& text, std::function<void()> action) {
  // The returned button's text sits in a child named "Label", and other code looks it up by that
  // name, so the name is part of the contract.
  Node* n = Box(name, parent, position, size);
  auto* image = Paint(n, "rounded_rect", color, true);
  auto* button = n->AddComponent<ui::Button>();
  button->targetGraphic = image;
  AddText(Stretch("Label", n), text, 52, kWhite);
  button->onClick.Add(std::move(action));
  return button;
}

ui::Button* CloseButton(Node* parent, Vec2 position, std::function<void()> action) {
  Node* n = Box("CloseButton", parent, position, {120, 120});
  auto* image = Paint(n, "circle", ui_style::kClose, true);
  auto* button = n->AddComponent<ui::Button>();
  button->targetGraphic = image;
  AddText(Stretch("Label", n), "X", 60, kWhite);
  button->onClick.Add(std::move(action));
  return button;
}

// A card with a bright border, the look of the app's dialogs.
Node* Card(const std::string& name, Node* parent, Vec2 size) {
  // The border is a separate, earlier sibling, drawn behind the card and 14 units wider on each
  // side: a 1100 x 660 card gets a 1128 x 688 border. Hiding or moving the card alone would leave
  // it behind, so callers hide the parent.
  Paint(Box(name + "Border", parent, {0, 0}, size + Vec2{28, 28}), "rounded_rect",
        ui_style::kFrameBorder);
  Node* card = Box(name, parent, {0, 0}, size);
  // The card takes touches, so a tap between its buttons does not fall through to the dim or the
  // scene behind.
  Paint(card, "rounded_rect", kCard, true);
  return card;
}

// A white copy of a built-in shape tinted with `color` (the default more-apps icon).
std::shared_ptr<const lumora::render::Image> Tinted(const char* name, Color color) {
  // An unknown name yields null, which callers have to allow for.
  auto source = lumora::render::BuiltinImages::Shared().Find(name);
  if (!source) return nullptr;
  // Works on a copy, because the built-in image is shared by whoever else draws it.
  auto out = std::make_shared<lumora::render::Image>(*source);
  for (int y = 0; y < out->height; ++y) {
    for (int x = 0; x < out->width; ++x) {
      const Color c = out->Get(x, y);
      // Only the source's alpha survives, so soft edges stay soft while each pixel takes the new
      // colour.
      out->Set(x, y, {color.r, color.g, color.b, c.a});
    }
  }
  return out;
}

// Builds one round hold button and fills in its handler. `Handler` must be constructible from the
// host and have the fields set at the end. area.holdMessage is copied here, so the message has to
// exist before the first button is made.
template <typename Handler>
Handler* HoldButton(const std::string& name, Node* row, float x, Color color, const char* icon,
                    const ParentArea& area, const std::shared_ptr<ParentAreaHost>& host) {
  Node* n = Box(name, row, {x, 0}, {kHoldButtonSize, kHoldButtonSize});
  // Comes before the face so that it lies beneath it; 12 units more in size leaves a white edge 6
  // wide all round.
  Paint(Box("Rim", n, {0, 0}, {kHoldButtonSize + 12, kHoldButtonSize + 12}), "circle", kWhite);
  auto* face = Paint(Box("Face", n, {0, 0}, {kHoldButtonSize, kHoldButtonSize}), "circle", color);
  (void)face;
  // The button's own rectangle takes the touch; the pictures above it do not.
  auto* target = n->AddComponent<ui::Image>();
  // Fully transparent, yet still there to receive the touch.
  target->color = {1, 1, 1, 0};
  // Simple instead of Paint's sliced type, so the picture scales as a whole and its middle is not
  // stretched.
  Paint(Box("Icon", n, {0, 0}, {96, 96}), icon, kWhite)->type = ui::Image::Type::Simple;
  // Within the top bar's spacing, so a neighbour never covers it.
  Node* ring = Box("HoldRing", n, {0, 0}, {kHoldButtonSize + 28, kHoldButtonSize + 28});
  // The first frame of the ring; the handler receives the full set of frames below and the image
  // to play them on.
  auto* ringImage = Paint(ring, "hold_ring_00", kRing);
  ringImage->type = ui::Image::Type::Simple;
  ring->SetActive(false);
  auto* handler = n->AddComponent<Handler>(host);
  handler->targetGraphic = face;
  handler->HoldMsgPanel = area.holdMessage;
  handler->HoldRing = ringImage;
  handler->HoldRingFrames = HoldRingSprites();
  return handler;
}

Node* BuildHoldMessage(Node* canvas) {
  Node* message = Node::Create("HoldMessage", canvas);
  // Hangs from the middle of the top edge: the pivot is the panel's top, which sits 200 units
  // below the edge whatever the screen's height.
  ui::RectTransform::Of(message)->SetGeometry(
      {{0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -200}, {820, 150}});
  Paint(message, "rounded_rect", ui_style::kToast);
  // ShowBackAgainMessage finds this node by the name "Text" to swap the wording, so the two must
  // match.
  AddText(Stretch("Text", message), Tr(kKeepHoldingText), 64, kWhite);
  message->SetActive(false);
  return message;
}

Popup* BuildSettingsPopup(Node* canvas, const std::shared_ptr<ParentAreaHost>& host) {
  Node* root = Stretch(node_paths::kSettingsPopup, canvas);
  auto* popup = root->AddComponent<Popup>(host);
  // The card is built once per scene and opened again and again, so closing must hide it and keep
  // the node.
  popup->closeBy = EPopupClose::Hide;
  // Every control below acts through the card's pass; closing the card ends it.
  auto* pass = root->AddComponent<ParentPass>();
  Node* card = Card(node_paths::kCard, root, kSettingsCardSize);
  AddText(Box("Title", card, {0, 390}, {900, 110}), Tr("For grown-ups"), 76, kTitle);
  Ref<Popup> ref(popup);
  // Turns a Popup method into a click action that does nothing once the popup is gone, so a button
  // never calls into a destroyed object.
  auto call = [ref](void (Popup::*method)()) {
    return [ref, method] {
      if (ref) (ref.Get()->*method)();
    };
  };
  const Vec2 size{470, 130};
  // The links ask through the pass when they leave (Popup::openLink), 0.2 s after the tap.
  PillButton("RateUsButton", card, {-260, kSettingsRowLinks}, size, kStar, Tr("Rate us"),
             call(&Popup::RateUsCall));
  PillButton("PrivacyButton", card, {260, kSettingsRowLinks}, size, kSettingsBlue, Tr("Privacy"),
             call(&Popup::PrivacyCall));
  PillButton("MoreAppsButton", card, {-260, kSettingsRowContent}, size, kAppsGreen, Tr("More apps"),
             call(&Popup::MoreAppsCall));
  // The pass is asked before the question appears; the erase itself waits for the dialog's yes.
  PillButton("EraseButton", card, {260, kSettingsRowContent}, size, kPink, Tr("Erase downloads"),
             pass->Guard([ref] { AskToEraseDownloads(ref); }));
  // Takes the right half of the last row. The left half, at x -260, belongs to the button that
  // BuildOfflineVideosPage adds.
  PillButton("QuitButton", card, {260, kSettingsRowLast}, size, kExitRed, Tr("Quit"),
             pass->Guard(call(&Popup::QuitApplication)));
  BuildScreenTimeRow(card, *pass);
  BuildLanguageChip(card, *pass);
  BuildParentSwitches(card, *pass);
  // The hidden log switch: a clear square in the bottom-left corner of the card.
  Node* hidden = Box("LogSwitch", card, {-620, -410}, {110, 110});
  // Alpha 0 hides the square while the touch target stays on, so it can still be tapped.
  auto* mark = Paint(hidden, "rounded_rect", {1, 1, 1, 0}, true);
  auto* button = hidden->AddComponent<ui::Button>();
  button->onClick.Add(pass->Guard([ref, image = Ref<ui::Image>(mark)] {
    if (ref) ref->OnLogEnableClick(image.Get());
  }));
  // Hidden only after everything is in place; SettingsButtonHandler gets this node as its panel.
  root->SetActive(false);
  return popup;
}

// The five stars of the rate-us panel, the middle one biggest.
void Stars(Node* parent, float y) {
  // Sizes run from left to right with centres 160 apart: x is -320, -160, 0, 160 and 320, so the
  // biggest star lands on the card's middle line.
  const float sizes[] = {110, 130, 150, 130, 110};
  for (int i = 0; i < 5; ++i) {
    Node* star =
        Box("Star" + std::to_string(i), parent, {(i - 2) * 160.0f, y}, {sizes[i], sizes[i]});
    Paint(star, "star", kStar)->type = ui::Image::Type::Simple;
  }
}

Node* BuildRateUsPanel(Node* canvas, const Ref<PopupManager>& manager) {
  Node* root = Stretch("RateUsPanel", canvas);
  // The dim covers the canvas and takes touches, so nothing beneath can be tapped while the panel
  // is open.
  Paint(Stretch("Dim", root), "white", kDimPanel, true);
  Node* card = Card("Card", root, {1100, 660});
  Stars(card, 160);
  AddText(Box("Question", card, {0, -10}, {1000, 120}), Tr("Do you like Lumora?"), 80, kTitle);
  PillButton("RateButton", card, {0, -200}, {460, 140}, kAppsGreen, Tr("Rate us"),
             lumora::BindWeak(manager, &PopupManager::OnClickRateUsButton));
  CloseButton(card, {500, 280}, lumora::BindWeak(manager, &PopupManager::CloseRateUsPanel));
  root->SetActive(false);
  // Back and the X both end in CloseRateUsPanel, so the manager learns of the closing either way.
  root->AddComponent<BackLayer>("rate-us", [manager] {
    if (manager) manager->CloseRateUsPanel();
  });
  return root;
}

Node* BuildCrossPromoPanel(Node* canvas, const Ref<PopupManager>& manager,
                           const std::shared_ptr<ParentAreaHost>& host) {
  Node* root = Stretch("CrossPromoPanel", canvas);
  Node* container = Stretch("Container", root);
  // The container starts fully transparent, so activating the root alone shows nothing; the alpha
  // has to be raised through this group. CrossPromoManager gets the container for that reason, and
  // sits on the root above it.
  container->AddComponent<ui::CanvasGroup>()->alpha = 0;
  Paint(Stretch("Dim", container), "white", kDimPanel, true);
  Node* card = Card("Card", container, {1100, 760});
  AddText(Box("Title", card, {0, 300}, {1000, 100}), Tr("Try our other apps!"), 66, kTitle);
  Node* picture = Box("Picture", card, {0, 20}, {800, 450});
  auto* image = picture->AddComponent<ui::Image>();
  // The box is 16:9 (800 x 450); a picture of another shape is fitted inside it without
  // distortion.
  image->preserveAspect = true;
  auto* cross = root->AddComponent<CrossPromoManager>(host);
  cross->CrossPromoImage = image;
  cross->Container = container;
  Ref<CrossPromoManager> crossRef(cross);
  PillButton("YesButton", card, {0, -290}, {460, 130}, kAppsGreen, Tr("Let's see!"),
             lumora::BindWeak(crossRef, &CrossPromoManager::OnClickYes));
  // Closing goes to PopupManager, while the yes button goes to CrossPromoManager.
  CloseButton(card, {500, 330}, lumora::BindWeak(manager, &PopupManager::CloseCrossPromo));
  root->SetActive(false);
  root->AddComponent<BackLayer>("cross-promo", [manager] {
    if (manager) manager->CloseCrossPromo();
  });
  return root;
}

void RegisterMoreAppsItem() {
  auto& engine = lumora::Engine::Get();
  // Templates belong to the engine and outlast a scene, so a second build finds this one already
  // registered and leaves it.
  if (engine.HasTemplate(kMoreAppsItemTemplate)) return;
  engine.RegisterTemplate(kMoreAppsItemTemplate, [](Node* parent) {
    Node* item = Box("MoreAppsItem", parent, {0, 0}, {480, 290});
    Paint(item, "rounded_rect", kWhite, true);
    auto* entry = item->AddComponent<OtherAppsPromoUIManger>();
    // A 16:9 picture in a 480 x 290 tile leaves a white edge of 16 units at the sides and 19 above
    // and below.
    Node* picture = Box("Picture", item, {0, 0}, {448, 252});
    auto* raw = picture->AddComponent<ui::RawImage>();
    raw->color = Rgb8(225, 215, 250);
    // The tap has to reach the button on the tile itself.
    raw->raycastTarget = false;
    entry->PromoImage = raw;
    entry->Button = item->AddComponent<ui::Button>();
    return item;
  });
}

// The list of apps, sliding in from the right; its "show" parameter moves it.
UIAnimator* BuildMoreAppsPanel(Node* canvas, Node*& items, const Ref<PromoIconManger>& icon) {
  Node* root = Node::Create("MoreAppsPanel", canvas);
  auto* rect = ui::RectTransform::Of(root);
  // Anchored to all four edges with no extra size, the panel is as large as the canvas; only its x
  // changes, and it starts at the hidden position. Unlike the other panels it is put away by
  // moving it, not by deactivating its node.
  rect->SetGeometry({{0, 0}, {1, 1}, {0.5f, 0.5f}, {kListHiddenX, 0}, {}});
  Paint(Stretch("Dim", root), "white", kDimPanel, true);
  Node* sheet = Box("Sheet", root, {0, -40}, {1700, 620});
  Paint(sheet, "rounded_rect", kTitle, true);
  AddText(Box("Title", sheet, {0, 230}, {1200, 110}), Tr("More apps for you"), 72, kWhite);
  // Passed back to the caller, which gives it to JsonManager as the parent of the tiles. Three
  // tiles need 3 * 480 + 2 * 40 = 1520 of the 1560 units, so a fourth would run over the edge.
  items = Box("Items", sheet, {0, -50}, {1560, 300});
  auto* row = items->AddComponent<ui::HorizontalLayoutGroup>();
  row->spacing = 40;
  row->childAlignment = ui::ChildAlignment::MiddleCenter;
  CloseButton(sheet, {790, 250}, lumora::BindWeak(icon, &PromoIconManger::HidePanel));
  auto* animator = root->AddComponent<UIAnimator>();
  Ref<ui::RectTransform> slide(rect);
  // Returns a maker of tweens, not a tween: each change of state builds a new one that reads the
  // current position, so a list reversed halfway turns back from where it is and does not jump. If
  // the panel is gone there is no tween.
  auto moveTo = [slide](float x) {
    return [slide, x]() -> std::shared_ptr<lumora::Tween> {
      if (!slide) return nullptr;
      auto tween = lumora::TweenVec2(
          slide.Get(), [slide] { return slide ? slide->AnchoredPosition() : Vec2{}; },
          lumora::BindWeak(slide, &ui::RectTransform::SetAnchoredPosition), {x, 0}, 0.35);
      tween->SetEase(lumora::Ease::OutCubic);
      return tween;
    };
  };
  animator->AddState("Shown", moveTo(kListShownX));
  animator->AddState("Hidden", moveTo(kListHiddenX));
  // The one flag drives both directions: set it shows the list, cleared it hides it.
  animator->AddBool(PromoIconManger::kShowParameter, "Shown", "Hidden");
  return animator;
}

// Fills area.icon, area.promotion and the tile fields, which the more-apps panel and the gating of
// links use afterwards, so it has to run before them.
void BuildMoreAppsIcon(Node* slot, ParentArea& area, const std::shared_ptr<ParentAreaHost>& host) {
  Node* button = Box("MoreAppsIcon", slot, {0, 0}, {170, 170});
  Node* holder = Stretch("PromoIcon", button);
  // The component sits on the holder and the visible face is a child, so hiding the face does not
  // switch off the component that decides when to show it.
  auto* icon = holder->AddComponent<PromoIconManger>();
  Node* face = Stretch("Icon", holder);
  Paint(face, "rounded_rect", kWhite, true);
  // Its click asks the gate first (GateEveryLinkOut wires it).
  area.moreAppsTile = face->AddComponent<ui::Button>();
  Node* thumb = Box("Thumbnail", face, {0, 0}, {140, 140});
  auto* raw = thumb->AddComponent<ui::RawImage>();
  raw->raycastTarget = false;
  icon->Thumbnail = raw;
  // Tinted because the face behind it is white and a white icon would vanish on it.
  icon->DefaultIcon = Tinted(kAppsIcon, kTitle);
  face->SetActive(false);
  auto* manager = button->AddComponent<JsonManager>(host);
  manager->PromoIconManger_ = icon;
  manager->ItemPrefab = kMoreAppsItemTemplate;
  area.moreAppsButton = button;
  area.promotion = manager;
  area.icon = icon;
}

}  // namespace

// Does nothing in a scene without a PopupManager.
void OfferTimedPanel() {
  if (PopupManager* manager = PopupManager::Instance.Get()) manager->CheckTimerIsDoneOrNot();
}

void ShowMoreAppsWhenOnline(Node* moreAppsSlot, promotion::Connectivity& connectivity) {
  // Offline, the slot is left as it is and not hidden, so a later call once online can still bring
  // it up.
  if (!moreAppsSlot || !connectivity.IsOnline()) return;
  moreAppsSlot->SetActive(true);
  JsonManager* promotion = JsonManager::Instance.Get();
  // Calls may repeat; once the data is loaded InIt is not run again.
  if (promotion && !promotion->DataIsLoaded) promotion->InIt();
}

// Borrows the hold message's panel for the back hint. Hiding it puts the "Keep holding" text back,
// so the next hold button that shows the panel finds its own wording.
void ShowBackAgainMessage(Node* message, bool shown) {
  if (!message) return;
  if (Node* text = message->Find("Text")) {
    if (auto* label = text->GetComponent<ui::Text>())
      label->SetText(Tr(shown ? kBackAgainText : kKeepHoldingText));
  }
  // Moved last among its siblings so that it draws over any open popup.
  message->SetAsLastSibling();
  message->SetActive(shown);
}

// The order of the steps matters, as later ones read fields of `area` that earlier ones fill. The
// icons and the tile template are registered first, since the nodes refer to them by name.
ParentArea BuildParentArea(Node* holdSlot, Node* iconSlot, std::shared_ptr<ParentAreaHost> host,
                           std::shared_ptr<AudioComponentData> sounds) {
  RegisterParentIcons();
  RegisterMoreAppsItem();
  ParentArea area;
  Node* canvas = build::Canvas(node_paths::kParentCanvas, kParentSortingOrder);
  area.canvas = canvas;

  // The scene may have made the manager's place already.
  Node* managerNode = lumora::Engine::Get().FindNode("PopupManager");
  if (!managerNode) managerNode = Node::Create("PopupManager");
  auto* manager = managerNode->AddComponent<PopupManager>(host);
  auto* audio = managerNode->GetComponent<AudioController>();
  // A controller that the scene has already set up is kept, and `sounds` then goes unused.
  if (!audio) {
    audio = managerNode->AddComponent<AudioController>();
    audio->audioData = std::move(sounds);
  }
  manager->audioController = audio;
  area.popups = manager;

  // Made before the hold buttons, each of which copies this handle.
  area.holdMessage = BuildHoldMessage(canvas);
  // Leaves 40 units between neighbours. Each hold ring reaches 14 beyond its button, so two rings
  // side by side use 28 of the 40 and do not touch.
  const float step = kHoldButtonSize + 40;
  area.settings = HoldButton<SettingsButtonHandler>(node_paths::kSettingsButton, holdSlot, -step,
                                                    kSettingsBlue, kGearIcon, area, host);
  area.exit = HoldButton<ExitButtonHandler>(node_paths::kExitButton, holdSlot, 0, kExitRed,
                                            kDoorIcon, area, host);
  area.moreApps = HoldButton<MoreAppButtonHandler>(node_paths::kMoreAppButton, holdSlot, step,
                                                   kAppsGreen, kAppsIcon, area, host);

  BuildMoreAppsIcon(iconSlot, area, host);
  Node* items = nullptr;
  // Needs area.icon, since the list's close button calls it; the icon in turn gets the finished
  // list to open.
  UIAnimator* list = BuildMoreAppsPanel(canvas, items, area.icon);
  area.icon->MoreAppsPanel = list;
  area.promotion->ItemParent = items;

  manager->RateUsPanel = BuildRateUsPanel(canvas, manager);
  manager->CrossPromoPanel = BuildCrossPromoPanel(canvas, manager, host);

  Popup* settings = BuildSettingsPopup(canvas, host);
  area.settingsPopup = settings;
  // Published for pages built later, such as the offline videos, so their buttons act through the
  // same pass as this card.
  area.pass = settings->GetNode()->GetComponent<ParentPass>();
  area.settings->SettingsPanel = settings->GetNode();
  // The closures below capture their own handle and not `area`, which is a local about to be
  // returned.
  Ref<SettingsButtonHandler> handler = area.settings;
  if (Node* close = settings->GetNode()->Find(node_paths::kCard)) {
    // Added here and not in BuildSettingsPopup because closing goes through the settings button's
    // handler, which that function does not receive.
    CloseButton(close, {kSettingsCardSize.x / 2 - 50, kSettingsCardSize.y / 2 - 50},
                lumora::BindWeak(handler, &SettingsButtonHandler::CloseSettingPanel));
  }
  settings->GetNode()->AddComponent<BackLayer>("settings", [handler] {
    if (handler) handler->CloseSettingPanel();
  });
  // Runs once every button that leads out of the app has been built, as it finds them through
  // `area`. The more-apps tile has no click action until then.
  GateEveryLinkOut(area);
  // The hold message draws above the popups.
  area.holdMessage->SetAsLastSibling();
  return area;
}

// Opens the local pill style to other pages, so their buttons match the settings card and a change
// of look is made in one place.
ui::Button* ParentPillButton(const std::string& name, Node* parent, Vec2 position, Vec2 size,
                             Color color, const std::string& text, std::function<void()> action) {
  return PillButton(name, parent, position, size, color, text, std::move(action));
}

ui::Button* ParentCloseButton(Node* parent, Vec2 position, std::function<void()> action) {
  return CloseButton(parent, position, std::move(action));
}

// Returns the card itself; its border is a sibling under `parent`, so hide the parent to hide
// both.
Node* ParentCard(const std::string& name, Node* parent, Vec2 size) {
  return Card(name, parent, size);
}

}  // namespace scenes
