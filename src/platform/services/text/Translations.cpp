/*
 * Loads compiled catalogues into a map by language code and turns each lookup into a text in the
 * current language. A lookup becomes a recipe, Make builds the text from it, and Remember files
 * the recipe under that text, so Retranslate can later rebuild it in another language. LoadFrom,
 * Choose and SetEnvironment all end in Resolve, the one place that changes current_ and raises
 * OnChanged.
 */
#include "platform/services/text/Translations.h"

#include <algorithm>
#include <filesystem>

#include "platform/core/Log.h"
#include "platform/services/settings/Settings.h"

namespace lumora::text {
namespace {

namespace fs = std::filesystem;

// The catalogue key of a message with a context, as msgfmt writes it.
std::string Key(std::string_view context, std::string_view msgid) {
  // An empty context means no context: "Open" stays "Open", while "menu" and "Open" join into one
  // key with the byte 4 between them.
  if (context.empty()) return std::string(msgid);
  std::string key(context);
  key += '\x04';
  key += msgid;
  return key;
}

// The link exists on Linux; where it cannot be read the result is empty, and DefaultDirectory
// skips the installed folder.
std::string ProgramDir() {
  std::error_code ec;
  const fs::path program = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : program.parent_path().string();
}

}  // namespace

Translations& Translations::Global() {
  static Translations* translations = new Translations();  // outlives every static user
  return *translations;
}

std::string Translations::DefaultDirectory() {
  Settings& settings = Settings::Global();
  // A LOCALE_DIR that is set but empty counts as unset.
  if (settings.Has("LOCALE_DIR") && !settings.GetString("LOCALE_DIR").empty())
    return settings.GetString("LOCALE_DIR");
  std::error_code ec;
  if (const std::string bin = ProgramDir(); !bin.empty()) {
    const fs::path installed = fs::path(bin) / LUMORA_LOCALE_FROM_BINDIR;
    if (fs::is_directory(installed, ec)) return installed.lexically_normal().string();
  }
  return LUMORA_BUILD_LOCALE_DIR;
}

void Translations::LoadFrom(const std::string& dir) {
  catalogues_.clear();
  std::error_code ec;
  // A missing directory sets ec at once, so the body never runs. An error left by the file test
  // below does not end the scan, because increment overwrites ec before the condition reads it.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string code = it->path().filename().string();
    // A folder counts only when its name is already in normalised form. The source language is
    // skipped because its texts are the ones in the code.
    if (NormaliseLocale(code) != code || code == kSourceLanguage) continue;
    const fs::path file = it->path() / "LC_MESSAGES" / (std::string(kDomain) + ".mo");
    if (!fs::is_regular_file(file, ec)) continue;
    auto catalogue = MessageCatalogue::Load(file.string());
    if (!catalogue) {
      Log::Error("translations: " + catalogue.message());
      continue;
    }
    catalogues_.emplace(code, std::move(catalogue).value());
  }
  if (catalogues_.empty()) Log::Info("translations: no catalogues in " + dir + "; English only");
  Resolve();
}

std::vector<LanguageInfo> Translations::Languages() const {
  std::vector<LanguageInfo> out{{kSourceLanguage, "English"}};
  for (const auto& [code, catalogue] : catalogues_) {
    // TRANSLATORS: the name of your language, written in it ("Deutsch"); the language
    // chip of the grown-ups' settings shows it.
    const std::string* name = catalogue.Find(Key("language name", TrCNoop("language name", "English")));
    // Each catalogue is asked for its own name, whatever language is current; one without the
    // message is listed by its code.
    out.push_back({code, name ? *name : code});
  }
  return out;
}

void Translations::Choose(const std::string& code) {
  // Kept even when no such catalogue is loaded, so the choice takes effect if a later LoadFrom
  // brings it.
  chosen_ = code;
  Resolve();
}

void Translations::SetEnvironment(Environment environment) {
  environment_ = std::move(environment);
  Resolve();
}

void Translations::Resolve() {
  std::vector<std::string> available{kSourceLanguage};
  for (const auto& entry : catalogues_) available.push_back(entry.first);
  // A parent's choice is exact and wins; one we no longer ship falls back to the system's.
  std::string language =
      std::find(available.begin(), available.end(), chosen_) != available.end()
          ? chosen_
          : MatchLanguage(RequestedLanguages(environment_), available);
  // Handlers run only when the code differs, and after current_ is set, so their lookups already
  // give the new language.
  if (language == current_) return;
  current_ = std::move(language);
  OnChanged.Invoke();
}

// Null for the source language, which LoadFrom never stores; callers then use the English text.
// The pointer goes into the map and is good until the next LoadFrom.
const MessageCatalogue* Translations::CurrentCatalogue() const {
  auto it = catalogues_.find(current_);
  return it == catalogues_.end() ? nullptr : &it->second;
}

std::string Translations::Make(const Recipe& recipe) const {
  const MessageCatalogue* catalogue = CurrentCatalogue();
  if (recipe.plural.empty()) {
    const std::string* found = catalogue ? catalogue->Find(Key(recipe.context, recipe.msgid)) : nullptr;
    return found ? *found : recipe.msgid;
  }
  const std::string* found = catalogue ? catalogue->FindPlural(recipe.msgid, recipe.n) : nullptr;
  // English fallback: with "{n} star" and "{n} stars", 1 gives "1 star", while 0 and 3 give "0
  // stars" and "3 stars".
  std::string text = found ? *found : (recipe.n == 1 ? recipe.msgid : recipe.plural);
  return Fill(std::move(text), "n", std::to_string(recipe.n));
}

std::string Translations::Remember(Recipe recipe) {
  std::string text = Make(recipe);
  // The set of texts is small and fixed; the bound only guards against a caller that
  // feeds counts without end.
  if (given_.size() >= kMaxRecipes) given_.clear();
  // When two recipes make the same text, the first one stays. The text is made before the recipe
  // is moved from.
  given_.emplace(text, std::move(recipe));
  return text;
}

std::string Translations::Get(std::string_view context, std::string_view msgid) {
  return Remember({std::string(context), std::string(msgid), {}, 0});
}

std::string Translations::GetPlural(std::string_view singular, std::string_view plural,
                                    std::uint64_t n) {
  return Remember({{}, std::string(singular), std::string(plural), n});
}

std::optional<std::string> Translations::Retranslate(const std::string& shown) {
  auto it = given_.find(shown);
  if (it == given_.end()) return std::nullopt;
  // Passed by value, so the recipe survives if Remember clears given_. The new text is recorded
  // too and can follow the next change.
  return Remember(it->second);
}

std::string Fill(std::string text, std::string_view name, std::string_view value) {
  const std::string marker = "{" + std::string(name) + "}";
  // The search resumes after the inserted value, so a value that contains the marker is not
  // expanded again and the loop ends.
  for (std::size_t at = text.find(marker); at != std::string::npos;
       at = text.find(marker, at + value.size()))
    text.replace(at, marker.size(), value);
  return text;
}

}  // namespace lumora::text
