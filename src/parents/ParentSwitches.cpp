/*
 * Puts two on/off pills on a parents' card and keeps each choice in the preference store as 1 or
 * 0. A tap goes through the card's ParentPass to Flip, which stores the opposite of the state in
 * force, applies it where there is something to apply and redraws the pill. StartParentSwitches
 * puts the stored calm-motion choice in force, or follows the desktop's wish while none is stored.
 */
#include "parents/ParentSwitches.h"

#include <functional>
#include <string>

#include "platform/runtime/Component.h"
#include "platform/runtime/Motion.h"
#include "platform/services/prefs/PreferenceStore.h"
#include "platform/services/text/Translations.h"
#include "platform/ui/Button.h"
#include "platform/ui/Graphic.h"
#include "promotion/PopupManager.h"
#include "parents/ParentArea.h"
#include "parents/ParentPalette.h"
#include "parents/ParentPass.h"
#include "ui/SceneBuilding.h"
#include "storage/GameConstants.h"

namespace scenes {
namespace {

using lumora::Color;
using lumora::Node;
using lumora::Ref;
using lumora::text::Tr;
namespace ui = lumora::ui;

constexpr Color kOn = parent_palette::kGreen;
constexpr Color kOff = lumora::render::Rgb8(230, 224, 250);
// On a card of kSettingsCardSize, whose lower edge is at -480, the 64-high pills reach from -408
// to -472.
constexpr float kRowY = -440;

// A key that was never stored reads as 0, so a switch without a choice is off.
bool Kept(const char* key) {
  return lumora::PreferenceStore::Shared().GetInt(key, 0) == 1;
}

bool SingAlongShown() {
  return Kept(GameConstants::SING_ALONG_WORDS);
}

// Calm motion shows what is in force: the parent's choice, or the desktop's wish before one.
bool CalmMotionShown() {
  return lumora::motion::Reduced();
}

// One switch: a pill whose colour says on or off; a tap flips it and keeps it.
class ParentSwitch : public lumora::Component {
 public:
  const char* key = nullptr;
  bool (*isOn)() = nullptr;
  std::function<void(bool)> apply;
  // A picture of its own over the face: the button's press tint owns the face's colour.
  Ref<ui::Image> mark;
  Ref<ui::Text> label;

  void Flip() {
    if (!key || !isOn) return;
    PopupManager::PlayClick();
    // Flips what is in force, not what is stored: if the desktop asked for reduced motion and no
    // choice exists, the first tap stores 0 and turns it off.
    const bool on = !isOn();
    (void)lumora::PreferenceStore::Shared().SetInt(key, on ? 1 : 0);
    // Comes before Show, because the calm-motion state is read back from what this call sets; the
    // other way round the pill would show the old state.
    if (apply) apply(on);
    Show();
  }
  void Show() {
    const bool on = isOn && isOn();
    if (mark) mark->GetNode()->SetActive(on);
    if (label) label->color = on ? parent_palette::kWhite : parent_palette::kTitle;
  }

 protected:
  // The state may have changed while the card was hidden, for example by the desktop's late
  // answer.
  void OnEnabled() override { Show(); }
};

void BuildSwitch(Node* card, ParentPass& pass, const char* name, float x, const char* key,
                 bool (*isOn)(),
                 const std::string& text, std::function<void(bool)> apply) {
  Node* n = build::Centred(name, card, {x, kRowY}, {440, 64});
  auto* image = build::AddImage(n, "rounded_rect", kOff);
  image->type = ui::Image::Type::Sliced;
  auto* button = n->AddComponent<ui::Button>();
  button->targetGraphic = image;
  auto* mark = build::AddImage(build::Stretch("On", n), "rounded_rect", kOn);
  mark->type = ui::Image::Type::Sliced;
  mark->raycastTarget = false;
  auto* label = build::AddText(build::Stretch("Label", n), text, 34, parent_palette::kTitle);
  auto* owner = n->AddComponent<ParentSwitch>();
  owner->key = key;
  owner->isOn = isOn;
  owner->apply = std::move(apply);
  owner->mark = mark;
  owner->label = label;
  Ref<ParentSwitch> ref(owner);
  button->onClick.Add(pass.Guard([ref] {
    if (ref) ref->Flip();
  }));
  owner->Show();
}

}  // namespace

lumora::system::DesktopMotionRequest StartParentSwitches(
    const lumora::system::DesktopEnvironment& desktop) {
  auto& store = lumora::PreferenceStore::Shared();
  // Asks whether a choice exists, not whether it is on: a stored 0 also overrules the desktop, and
  // then no request is made.
  if (store.Has(GameConstants::REDUCED_MOTION)) {
    lumora::motion::SetReduced(Kept(GameConstants::REDUCED_MOTION));
    return {};
  }
  lumora::motion::SetReduced(false);
  return lumora::system::DesktopMotionRequest(desktop, [](lumora::system::DesktopMotion wish) {
    // A parent who chose meanwhile has the last word.
    if (lumora::PreferenceStore::Shared().Has(GameConstants::REDUCED_MOTION)) return;
    lumora::motion::SetReduced(wish == lumora::system::DesktopMotion::Reduced);
  });
}

bool SingAlongWordsOn() {
  return Kept(GameConstants::SING_ALONG_WORDS);
}

Node* BuildParentSwitches(Node* card, ParentPass& pass) {
  // Nothing to apply here: SingAlongWordsOn reads the stored value at each call. With centres at
  // -235 and 235 and a width of 440, the two pills leave a gap of 30.
  BuildSwitch(card, pass, "SingAlongSwitch", -235, GameConstants::SING_ALONG_WORDS, SingAlongShown,
              Tr("Sing-along words"), nullptr);
  BuildSwitch(card, pass, "CalmMotionSwitch", 235, GameConstants::REDUCED_MOTION, CalmMotionShown,
              Tr("Calm motion"), [](bool on) { lumora::motion::SetReduced(on); });
  return card;
}

}  // namespace scenes
