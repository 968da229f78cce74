/*
 * Polls the host each frame and turns changes of its answer into a fade in or out of a full-screen
 * cover. The parents' button goes through the host's gate to a card of choices, and those choices
 * change the host, not the screen: the cover leaves once a later poll says the break is no longer
 * due. Both fades drive the same CanvasGroup, whose blocksRaycasts also tells a finishing fade-out
 * whether the break has come back meanwhile. Callbacks hold Ref handles and test them before use,
 * since nodes may be gone by then.
 */
#include "parents/BreakScreen.h"

#include <string>
#include <utility>

#include "art/BreakArt.h"
#include "art/ParentIcons.h"
#include "audio/SceneAudio.h"
#include "audio/SoundNames.h"
#include "parents/ParentPalette.h"
#include "platform/core/Log.h"
#include "platform/runtime/Engine.h"
#include "platform/runtime/Tween.h"
#include "platform/services/text/Translations.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Graphic.h"
#include "promotion/PopupManager.h"
#include "ui/LayerStack.h"
#include "ui/NodePaths.h"
#include "ui/SceneBuilding.h"
#include "ui/UiTemplates.h"

namespace scenes {
namespace {
using lumora::text::Tr;

using build::AddImage;
using build::AddText;
using build::Centred;
using build::Stretch;
using lumora::Color;
using lumora::Node;
using lumora::Ref;
using lumora::Vec2;
using lumora::render::Rgb8;
namespace ui = lumora::ui;

using namespace parent_palette;

// The night's own colours: a soft lavender button and the dimming behind the choices.
constexpr Color kButtonFace = Rgb8(126, 108, 196);
constexpr Color kDim = Rgb8(14, 12, 40, 170);
constexpr float kButtonSize = 120;

// Builds a sliced, rounded button with a centred position and a label stretched over it. The
// action is moved into the click event, so whatever it captures lives as long as that event keeps
// it.
template <typename F>
ui::Button* Pill(const char* name, Node* parent, Vec2 position, Vec2 size, Color color,
                 const std::string& label, F action) {
  Node* n = Centred(name, parent, position, size);
  auto* image = AddImage(n, "rounded_rect", color);
  image->type = ui::Image::Type::Sliced;
  auto* button = n->AddComponent<ui::Button>();
  button->targetGraphic = image;
  AddText(Stretch("Label", n), label, 52, kWhite);
  button->onClick.Add(std::move(action));
  return button;
}

// The parents' button: a tap asks a parent (the gate), so a child's tap opens nothing.
void BuildParentsButton(Node* screenNode, const Ref<BreakScreen>& owner) {
  Node* n = build::Rect("ParentsButton", screenNode, {1, 0}, {1, 0}, {-120, 120},
                        {kButtonSize, kButtonSize});
  // The rim is 132 wide against the face's 120, which leaves a ring 6 wide around it. It is added
  // first so that the face covers its middle.
  AddImage(Centred("Rim", n, {0, 0}, {kButtonSize + 12, kButtonSize + 12}), "circle",
           Rgb8(255, 255, 255, 160))
      ->raycastTarget = false;
  auto* face =
      AddImage(Centred("Face", n, {0, 0}, {kButtonSize, kButtonSize}), "circle", kButtonFace);
  face->raycastTarget = false;
  // The button's own rectangle takes the touch; the pictures above it do not.
  n->AddComponent<ui::Image>()->color = {1, 1, 1, 0};
  AddImage(Centred("Icon", n, {0, 0}, {84, 84}), kGearIcon, kWhite)->raycastTarget = false;
  // The binding is weak, so a tap after the screen component is gone does nothing.
  n->AddComponent<ui::Button>()->onClick.Add(lumora::BindWeak(owner, &BreakScreen::AskParent));
}

// Builds the card of choices, hidden until AskParent's gate is passed. Children are added back to
// front: dimming, border, card, then the controls on the card.
Node* BuildChoices(Node* screenNode, const Ref<BreakScreen>& owner) {
  Node* root = Stretch("Choices", screenNode);
  AddImage(Stretch("Dim", root), "white", kDim);
  // The border is 28 larger than the card in both directions, so 14 shows on each side.
  AddImage(Centred("CardBorder", root, {0, 0}, {1128, 468}), "rounded_rect", ui_style::kFrameBorder)
      ->type = ui::Image::Type::Sliced;
  Node* card = Centred("Card", root, {0, 0}, {1100, 440});
  AddImage(card, "rounded_rect", kCard)->type = ui::Image::Type::Sliced;
  AddText(Centred("Title", card, {0, 120}, {1000, 110}), Tr("Screen time is up for today"), 64,
          kTitle);
  // Wraps a BreakScreen method as a click action that checks at tap time whether the owner still
  // exists.
  auto run = [owner](void (BreakScreen::*method)()) {
    return [owner, method] {
      if (owner) (owner.Get()->*method)();
    };
  };
  // The two pills are 480 wide and centred at -260 and 260, so they span -500 to -20 and 20 to
  // 500: a gap of 40, inside the card's half width of 550.
  Pill("MoreTimeButton", card, {-260, -70}, {480, 150}, kGreen, Tr("15 more minutes"),
       run(&BreakScreen::GrantMoreTime));
  Pill("NoLimitButton", card, {260, -70}, {480, 150}, kBlue, Tr("No limit today"),
       run(&BreakScreen::LiftForToday));
  // Centred at (500, 170) with a half size of 60, the circle reaches 560 and 230, so it overhangs
  // the card's corner (550, 220) by 10.
  Node* close = Centred("CloseButton", card, {500, 170}, {120, 120});
  auto* closeImage = AddImage(close, "circle", ui_style::kClose);
  auto* closeButton = close->AddComponent<ui::Button>();
  closeButton->targetGraphic = closeImage;
  AddText(Stretch("Label", close), "X", 60, kWhite);
  closeButton->onClick.Add(run(&BreakScreen::CloseChoices));
  root->SetActive(false);
  return root;
}

}  // namespace

// --- Showing and hiding ---

void BreakScreen::OnUpdate() {
  // Show and Hide run only when the host's answer differs from shown_. QuietMusic comes last: it
  // already runs in the frame that shows the break, and in the frame that hides it shown_ is
  // false, so it cannot undo ResumeMusic.
  const bool due = host_->IsDue();
  if (due && !shown_) Show();
  if (!due && shown_) Hide();
  if (shown_) host_->QuietMusic();
}

void BreakScreen::Show() {
  // Set before the check for missing nodes, so a cover that is gone does not make OnUpdate call
  // Show again each frame, and the music is still kept quiet.
  shown_ = true;
  if (!screen || !fade) return;
  lumora::Log::Info("screen time is up: the break screen shows");
  // A fade-out may still be running if the break returns quickly; without this, two tweens would
  // drive the same alpha.
  GetEngine().Tweens().KillTarget(fade.Get(), false);
  // Hide leaves the card as it was, so an earlier break may have left it open. A new break must
  // start with it closed, or the choices would appear without the gate.
  if (choices) choices->SetActive(false);
  screen->SetActive(true);
  fade->blocksRaycasts = true;
  fade->alpha = 0;
  Ref<ui::CanvasGroup> group = fade;
  lumora::TweenFloat(
      fade.Get(), [group] { return group ? group->alpha : 0.f; },
      [group](float a) {
        if (group) group->alpha = a;
      },
      1, kFadeInSeconds);
  if (picture) {
    // Ends an earlier breath and resets the scale, so the swell starts from 1 again. It then runs
    // without end between 1 and 1.03, 2.5 seconds each way, until Hide's completion kills it.
    GetEngine().Tweens().KillTarget(picture.Get(), false);
    picture->SetLocalScale({1, 1, 1});
    lumora::TweenScale(picture.Get(), {1.03f, 1.03f, 1}, kBreathSeconds)
        ->SetEase(lumora::Ease::InOutSine)
        .SetLoops(-1, lumora::LoopType::Yoyo);
  }
  if (sounds) sounds->TriggerAudio(SoundNames::OnBreakTime);
}

void BreakScreen::Hide() {
  shown_ = false;
  // Comes before the check for missing nodes, so the music returns even when there is no cover
  // left to fade.
  host_->ResumeMusic();
  if (!screen || !fade) return;
  lumora::Log::Info("the break is over");
  // Taps reach the gallery again at once, while the picture fades.
  fade->blocksRaycasts = false;
  GetEngine().Tweens().KillTarget(fade.Get(), false);
  Ref<ui::CanvasGroup> group = fade;
  Ref<Node> node = screen;
  lumora::TweenFloat(
      fade.Get(), [group] { return group ? group->alpha : 0.f; },
      [group](float a) {
        if (group) group->alpha = a;
      },
      0, kFadeOutSeconds)
      ->OnComplete([node, group, picture = picture] {
        // Blocking is on again if Show ran after this fade began; the cover must then stay active.
        // Otherwise the node is switched off and the endless breath is stopped with it.
        if (!node || !group || group->blocksRaycasts) return;
        node->SetActive(false);
        if (picture) lumora::Engine::Get().Tweens().KillTarget(picture.Get(), false);
      });
}

// --- The parent's way out ---

void BreakScreen::AskParent() {
  // The button can still exist on screen during the fade-out; once the break is over it must not
  // open the gate.
  if (!shown_) return;
  PopupManager::PlayClick();
  Ref<BreakScreen> self(this);
  host_->AskParent([self] {
    // Passing the gate takes time, and the break may have ended or the component gone meanwhile,
    // so both are checked again before the card opens.
    if (self && self->shown_ && self->choices) self->choices->SetActive(true);
  });
}

void BreakScreen::GrantMoreTime() {
  // Closes just the card. The cover goes when OnUpdate next finds that IsDue() is false, so the
  // host's count stays the one source of truth.
  host_->GrantMoreTime();
  CloseChoices();
}

void BreakScreen::LiftForToday() {
  host_->LiftForToday();
  CloseChoices();
}

void BreakScreen::CloseChoices() {
  if (choices) choices->SetActive(false);
}

BreakScreen* BuildBreakScreen(std::unique_ptr<BreakScreen::Host> host) {
  // The pictures are registered before the images below ask for them by name.
  RegisterBreakArt();
  RegisterParentIcons();  // the gear
  Node* canvas = build::Canvas(node_paths::kBreakCanvas, kBreakSortingOrder);
  // The component sits on the canvas, not on the screen node that gets hidden. It must stay there:
  // on an inactive node it would not be updated, and nothing would show the break.
  auto* owner = canvas->AddComponent<BreakScreen>(std::move(host));
  auto* sounds = canvas->AddComponent<AudioController>();
  sounds->audioData = AppSoundList();
  owner->sounds = sounds;

  Node* screen = Stretch(node_paths::kBreakScreen, canvas);
  owner->screen = screen;
  owner->fade = screen->AddComponent<ui::CanvasGroup>();
  // The sky takes every touch, so nothing under the break reacts.
  AddImage(Stretch("Sky", screen), kBreakSky, kWhite)->raycastTarget = true;
  auto* picture =
      AddImage(Centred("Picture", screen, {0, 40}, {1400, 700}), kBreakSunAndMoon, kWhite);
  picture->raycastTarget = false;
  picture->preserveAspect = true;
  owner->picture = picture->GetNode();
  BuildParentsButton(screen, Ref<BreakScreen>(owner));
  // Built last, so the card draws over the sky, the picture and the parents' button.
  owner->choices = BuildChoices(screen, Ref<BreakScreen>(owner));
  // The card closes on back; the break itself is the scene's top level while it shows.
  owner->choices->AddComponent<BackLayer>("break-card", [ref = Ref<BreakScreen>(owner)] {
    if (ref) ref->CloseChoices();
  });
  // Matches shown_, which starts false; the first poll that finds the break due activates the
  // cover.
  screen->SetActive(false);
  return owner;
}

}  // namespace scenes
