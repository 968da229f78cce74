/*
 * Loads the translations at start, applies the stored language code and rewrites texts on screen
 * when the language changes. A tap on the chip stores the next code and passes it to the global
 * Translations, whose OnChanged leads back here to RetranslateShownTexts. The chip's tap therefore
 * never sets its own label; it relies on the subscription made in StartAppLanguage.
 */
#include "parents/AppLanguage.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/runtime/Engine.h"
#include "platform/services/prefs/PreferenceStore.h"
#include "platform/services/text/Translations.h"
#include "platform/ui/Button.h"
#include "platform/ui/Graphic.h"
#include "promotion/PopupManager.h"
#include "parents/ParentArea.h"
#include "parents/ParentPalette.h"
#include "parents/ParentPass.h"

namespace scenes {
namespace {

using lumora::Node;
using lumora::text::Translations;
namespace ui = lumora::ui;

constexpr const char* kChipName = "LanguageButton";

std::string CurrentName() {
  const Translations& translations = Translations::Global();
  for (const auto& language : translations.Languages()) {
    if (language.code == translations.Current()) return language.name;
  }
  // A current code that the list does not hold is shown as the bare code.
  return translations.Current();
}

void OnLanguageChanged() {
  // A change can arrive while no engine exists; there are then no nodes to rewrite.
  if (lumora::Engine* engine = lumora::Engine::Current()) RetranslateShownTexts(*engine);
}

}  // namespace

void StartAppLanguage() {
  Translations& translations = Translations::Global();
  translations.LoadFrom(Translations::DefaultDirectory());
  translations.Choose(lumora::PreferenceStore::Shared().GetString(kLanguagePreference));
  // The flag outlives the call, so a second start reloads and chooses again without adding a
  // second handler, which would walk all nodes twice per change.
  static bool subscribed = false;
  if (!subscribed) translations.OnChanged.Add(&OnLanguageChanged);
  subscribed = true;
  lumora::Log::Info("language: " + translations.Current());
}

// The result of the save is dropped on purpose: if storing fails, the language still changes for
// this run.
void ChooseAppLanguage(const std::string& code) {
  (void)lumora::PreferenceStore::Shared().SetString(kLanguagePreference, code);
  Translations::Global().Choose(code);
}

void RetranslateShownTexts(lumora::Engine& engine) {
  Translations& translations = Translations::Global();
  engine.VisitNodes(
      [&translations](Node& node) {
        for (ui::Text* text : node.GetComponents<ui::Text>()) {
          // A text for which Retranslate gives nothing keeps its words.
          if (auto words = translations.Retranslate(text->GetText())) text->SetText(*words);
        }
        // The chip shows a language's name, not a translated phrase, so its label is set from
        // CurrentName(). The match is by node name, so renaming the chip must go through
        // kChipName.
        if (node.Name() == kChipName) {
          if (Node* label = node.Find("Label")) {
            if (auto* text = label->GetComponent<ui::Text>()) text->SetText(CurrentName());
          }
        }
        return false;
      },
      /*includeInactive=*/true);
}

Node* BuildLanguageChip(Node* card, ParentPass& pass) {
  auto next = [] {
    PopupManager::PlayClick();
    const auto languages = Translations::Global().Languages();
    auto at = std::find_if(languages.begin(), languages.end(), [](const auto& language) {
      return language.code == Translations::Global().Current();
    });
    // Moves one on and wraps: with three languages, index 2 gives (2 + 1) % 3 = 0. A current code
    // missing from the list starts at 0.
    const size_t index = at == languages.end() ? 0 : (at - languages.begin() + 1) % languages.size();
    ChooseAppLanguage(languages[index].code);
  };
  ui::Button* button = ParentPillButton(kChipName, card, {-kSettingsCardSize.x / 2 + 200, 390},
                                        {320, 100}, parent_palette::kBlue, CurrentName(),
                                        pass.Guard(next));
  // Smaller than the card's buttons: the longest name, "Português (Brasil)", fits on one line.
  if (Node* label = button->GetNode()->Find("Label")) {
    if (auto* text = label->GetComponent<ui::Text>()) text->fontSize = 40;
  }
  return button->GetNode();
}

}  // namespace scenes
