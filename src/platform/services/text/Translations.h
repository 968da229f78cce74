// Translations: the one lookup every text a person reads goes through. Messages are written
// in English in the code, wrapped in Tr() (TrC() with a context, TrN() for a count), and
// translated by gettext catalogues compiled from po/ (`<dir>/<lang>/LC_MESSAGES/lumora.mo`).
// `scripts/check-texts` extracts the wrapped texts with xgettext and fails the tests on any
// that the template or a language lacks, and on a bare literal where a text is shown.
//
// The language: the parent's choice when one is kept (Choose), else the system's locale
// settings (LanguageChoice.h). A message a catalogue lacks shows in English. Placeholders
// are named, "{seconds}", and filled by Fill(); TrN fills "{n}" itself.
//
// Main thread only (texts are made while building and updating scenes). Returned strings
// are copies. Translations::Global() lives for the whole process.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/runtime/Event.h"
#include "platform/services/text/LanguageChoice.h"
#include "platform/services/text/MessageCatalogue.h"

namespace lumora::text {

inline constexpr const char* kDomain = "lumora";

struct LanguageInfo {
  std::string code;  // "pt_BR"
  std::string name;  // in its own language: "Português (Brasil)"
};

class Translations {
 public:
  static Translations& Global();

  // Reads every catalogue under `dir` (a folder per language). Unreadable ones are logged
  // and skipped. Keeps the current choice and re-resolves the language.
  void LoadFrom(const std::string& dir);
  // Where the program's catalogues are: the LOCALE_DIR setting when set, else
  // `share/locale` beside the program's `bin` folder, else the build tree's.
  static std::string DefaultDirectory();

  // English first, then the loaded languages in code order.
  std::vector<LanguageInfo> Languages() const;

  // The parent's choice, a code of Languages(), or "" to follow `environment`. An unknown
  // code counts as "". Raises OnChanged when the language shown changes.
  void Choose(const std::string& code);
  const std::string& Chosen() const { return chosen_; }
  // Re-reads the system's settings (tests set their own environment).
  void SetEnvironment(Environment environment);
  // The language shown: a code of Languages().
  const std::string& Current() const { return current_; }

  std::string Get(std::string_view context, std::string_view msgid);
  std::string GetPlural(std::string_view singular, std::string_view plural, std::uint64_t n);

  // The same text in the current language when `shown` is a text this lookup gave out
  // before (in any language), else absent. How texts built before a change of language
  // follow it.
  std::optional<std::string> Retranslate(const std::string& shown);

  Event<> OnChanged;

 private:
  struct Recipe {
    std::string context, msgid, plural;
    std::uint64_t n = 0;
  };
  static constexpr std::size_t kMaxRecipes = 4096;

  const MessageCatalogue* CurrentCatalogue() const;
  void Resolve();
  std::string Make(const Recipe& recipe) const;
  std::string Remember(Recipe recipe);

  std::map<std::string, MessageCatalogue> catalogues_;
  Environment environment_ = ProcessEnvironment();
  std::string chosen_;
  std::string current_ = kSourceLanguage;
  std::unordered_map<std::string, Recipe> given_;
};

// Replaces every "{name}" in `text` with `value`.
std::string Fill(std::string text, std::string_view name, std::string_view value);

inline std::string Tr(const char* msgid) {
  return Translations::Global().Get({}, msgid);
}
inline std::string TrC(const char* context, const char* msgid) {
  return Translations::Global().Get(context, msgid);
}
inline std::string TrN(const char* singular, const char* plural, std::uint64_t n) {
  return Translations::Global().GetPlural(singular, plural, n);
}
// Marks a text for extraction where it is stored, to be looked up with Tr() where shown.
constexpr const char* TrNoop(const char* msgid) {
  return msgid;
}
constexpr const char* TrCNoop(const char* /*context*/, const char* msgid) {
  return msgid;
}

}  // namespace lumora::text
