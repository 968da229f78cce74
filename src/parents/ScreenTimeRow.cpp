#include "parents/ScreenTimeRow.h"

#include <string>

#include "parents/ParentArea.h"
#include "parents/ParentPalette.h"
#include "parents/ParentPass.h"
#include "platform/runtime/Engine.h"
#include "platform/services/text/Translations.h"
#include "platform/ui/Button.h"
#include "playback/ScreenTimeWatcher.h"
#include "promotion/PopupManager.h"
#include "ui/SceneBuilding.h"

namespace scenes {
namespace {
using lumora::text::Tr;

using build::AddImage;
using build::AddText;
using build::Centred;
using lumora::Color;
using lumora::Node;
using lumora::Ref;
using lumora::render::Rgb8;
namespace ui = lumora::ui;

using parent_palette::kTitle;
using parent_palette::kWhite;

// The chosen chip in the title's colour, the others in a pale lavender.
constexpr Color kChosen = kTitle;
constexpr Color kOther = Rgb8(230, 224, 250);
constexpr float kChipWidth = 125, kChipStep = 145, kFirstChipX = -170;

// The scene's watcher when there is one; a popup built alone has none and makes none.
ScreenTimeWatcher* Watcher() {
  lumora::Engine* engine = lumora::Engine::Current();
  return engine ? engine->FindComponent<ScreenTimeWatcher>() : nullptr;
}

// The chip's node name stays the same in every language; tests and scripts find it by it.
std::string ChipName(int minutes) {
  return minutes == 0 ? "Off" : std::to_string(minutes);
}

std::string ChipText(int minutes) {
  if (minutes == 0) return lumora::text::TrC("screen time", "Off");
  // TRANSLATORS: a screen-time chip, minutes a day ("15 min").
  return lumora::text::Fill(lumora::text::TrC("screen time", "{minutes} min"), "minutes",
                            std::to_string(minutes));
}

}  // namespace

void ScreenTimeChips::Choose(int minutes) {
  PopupManager::PlayClick();
  if (ScreenTimeWatcher* watcher = Watcher()) {
    const bool kept = watcher->Time().SetLimitMinutes(minutes);
    if (notKept) notKept->SetActive(!kept);
  }
  Refresh();
}

void ScreenTimeChips::Refresh() {
  ScreenTimeWatcher* watcher = Watcher();
  const int limit = watcher ? watcher->Time().LimitMinutes() : -1;
  for (const Chip& chip : chips) {
    const bool chosen = chip.minutes == limit;
    if (chip.mark) chip.mark->GetNode()->SetActive(chosen);
    if (chip.label) chip.label->color = chosen ? kWhite : kTitle;
  }
}

ScreenTimeChips* BuildScreenTimeRow(Node* card, ParentPass& pass) {
  Node* row = Centred("ScreenTimeRow", card, {0, kSettingsRowScreenTime}, {1280, 130});
  auto* label =
      AddText(Centred("Label", row, {-450, 0}, {380, 120}), Tr("Screen time a day"), 46, kTitle);
  label->alignment = ui::TextAnchor::MiddleLeft;
  auto* owner = row->AddComponent<ScreenTimeChips>();
  Ref<ScreenTimeChips> self(owner);
  float x = kFirstChipX;
  for (int minutes : ScreenTime::kLimitChoices) {
    const std::string text = ChipText(minutes);
    Node* chip = Centred(("Chip_" + ChipName(minutes)).c_str(), row, {x, 0}, {kChipWidth, 120});
    AddImage(chip, "rounded_rect", kOther)->type = ui::Image::Type::Sliced;
    // The mark is a picture of its own: the button's press tint owns the face's colour.
    Node* mark = build::Stretch("Chosen", chip);
    auto* markImage = AddImage(mark, "rounded_rect", kChosen);
    markImage->type = ui::Image::Type::Sliced;
    markImage->raycastTarget = false;
    auto* button = chip->AddComponent<ui::Button>();
    button->onClick.Add(pass.Guard(lumora::BindWeak(self, &ScreenTimeChips::Choose, minutes)));
    auto* chipLabel = AddText(build::Stretch("Label", chip), text, 48, kTitle);
    owner->chips.push_back({minutes, markImage, chipLabel});
    x += kChipStep;
  }
  Node* notice = Centred("NotKept", row, {0, -95}, {1200, 50});
  AddText(notice, Tr("This choice could not be saved on this device"), 32, kTitle);
  notice->SetActive(false);
  owner->notKept = notice;
  owner->Refresh();
  return owner;
}

}  // namespace scenes
