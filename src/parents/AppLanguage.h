// The app's language: the catalogues loaded at start, the parent's kept choice applied,
// and every text already on screen following a change (the parent area's language chip).
// Main thread only.
#pragma once

#include <string>

#include "platform/runtime/Node.h"

namespace lumora {
class Engine;
}

namespace scenes {

class ParentPass;

// The preference that keeps the parent's choice: a language code, or absent for the
// system's language.
inline constexpr const char* kLanguagePreference = "app_language";

// Loads the translations, applies the kept choice and makes shown texts follow changes.
void StartAppLanguage();
// Keeps `code` (a code of Translations::Languages()) and shows the app in it.
void ChooseAppLanguage(const std::string& code);
// Gives every text of the loaded scenes that the lookup made the current language's words.
void RetranslateShownTexts(lumora::Engine& engine);

// The chip in the settings card that shows the language and moves to the next on a tap,
// through the card's pass.
lumora::Node* BuildLanguageChip(lumora::Node* card, ParentPass& pass);

}  // namespace scenes
