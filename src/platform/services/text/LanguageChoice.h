// LanguageChoice: which of our languages a person reads, from the system's locale settings
// as gettext reads them (LANGUAGE, then LC_ALL, LC_MESSAGES, LANG), without asking the C
// library: a locale that is not generated on the machine still names the language.
//
// The rules: the first of LC_ALL, LC_MESSAGES and LANG that is set is the locale. A locale
// of "C" or "POSIX" means untranslated English and LANGUAGE is ignored, as gettext does.
// Otherwise the entries of LANGUAGE (a colon-separated list) come first, then the locale.
// Each entry drops its codeset and modifier ("pt_BR.UTF-8@x" → "pt_BR") and is tried whole,
// then as its language alone ("es_MX" → "es"); a language alone also matches our one
// regional variant of it ("pt" → "pt_BR"). Nothing that matches gives English. Pure
// functions, any thread.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumora::text {

inline constexpr const char* kSourceLanguage = "en";

// Reads a variable; absent when unset or empty.
using Environment = std::function<std::optional<std::string>(const char* name)>;
Environment ProcessEnvironment();

// The languages the environment asks for, best first, normalised ("pt_BR", "es").
// Empty for the C locale or nothing set.
std::vector<std::string> RequestedLanguages(const Environment& environment);

// The first of `requested` that `available` has (after the fallbacks above), else
// kSourceLanguage.
std::string MatchLanguage(const std::vector<std::string>& requested,
                          const std::vector<std::string>& available);

// The entry of `byLanguage` (code → text, codes as people write them: "es", "pt-BR",
// "pt_BR") for `language`: the same code, else one of the same language ("pt" for
// "pt_BR", "es-MX" for "es"). Null when none fits.
const std::string* PickForLanguage(const std::vector<std::pair<std::string, std::string>>& byLanguage,
                                   const std::string& language);

// "pt_BR.UTF-8@euro" → "pt_BR"; "de-DE" → "de_DE"; "" for what is not a language tag.
std::string NormaliseLocale(std::string_view locale);

}  // namespace lumora::text
