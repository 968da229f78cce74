/*
 * Turns locale variables into an ordered list of language tags and matches it against the tags on
 * offer. RequestedLanguages reads the variables through the function it is given and passes the
 * entries through NormaliseLocale; MatchLanguage then works down the resulting list.
 * PickForLanguage makes a similar choice among texts keyed by hand-written codes. Tags are
 * compared as exact strings, so the available languages must already be in normalised form.
 */
#include "platform/services/text/LanguageChoice.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace lumora::text {
namespace {

bool IsCLocale(std::string_view locale) {
  return locale == "C" || locale == "POSIX" || locale.substr(0, 2) == "C.";
}

std::string_view LanguagePart(std::string_view tag) {
  return tag.substr(0, tag.find('_'));
}

}  // namespace

Environment ProcessEnvironment() {
  return [](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    // An empty variable counts as unset, so an empty LC_ALL lets RequestedLanguages go on to
    // LC_MESSAGES.
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::string(value);
  };
}

std::string NormaliseLocale(std::string_view locale) {
  locale = locale.substr(0, locale.find_first_of(".@"));
  std::string out;
  for (char c : locale) {
    if (c == '-') c = '_';
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return {};
    out += c;
  }
  // Language lower case, region upper case: "PT_br" is still Brazilian Portuguese.
  const std::size_t split = out.find('_');
  // Without an underscore split is npos, which is above every index, so the whole tag goes to
  // lower case: "DE" gives "de".
  for (std::size_t i = 0; i < out.size(); ++i) {
    const auto c = static_cast<unsigned char>(out[i]);
    out[i] = static_cast<char>(i < split ? std::tolower(c) : std::toupper(c));
  }
  if (out.empty() || out.front() == '_') return {};
  return out;
}

std::vector<std::string> RequestedLanguages(const Environment& environment) {
  std::optional<std::string> locale;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    if ((locale = environment(name))) break;
  }
  if (locale && IsCLocale(*locale)) return {};
  std::vector<std::string> requested;
  // Keeps the first of equal tags: LANGUAGE "pt_BR:pt" with LANG "pt_BR.UTF-8" gives pt_BR, pt.
  auto add = [&requested](std::string_view entry) {
    if (IsCLocale(entry)) return;
    std::string tag = NormaliseLocale(entry);
    if (!tag.empty() && std::find(requested.begin(), requested.end(), tag) == requested.end())
      requested.push_back(std::move(tag));
  };
  if (auto list = environment("LANGUAGE")) {
    std::string_view rest = *list;
    while (!rest.empty()) {
      const std::size_t colon = rest.find(':');
      add(rest.substr(0, colon));
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
  }
  if (locale) add(*locale);
  return requested;
}

std::string MatchLanguage(const std::vector<std::string>& requested,
                          const std::vector<std::string>& available) {
  auto has = [&available](std::string_view tag) {
    return std::find(available.begin(), available.end(), tag) != available.end();
  };
  // Each request goes through its fallbacks before the next is looked at: es_MX then pt, against
  // pt_BR and es, gives es.
  for (const std::string& tag : requested) {
    if (has(tag)) return tag;
    const std::string_view language = LanguagePart(tag);
    if (has(language)) return std::string(language);
    for (const std::string& candidate : available) {
      // With several regional variants on offer, the order of available decides.
      if (LanguagePart(candidate) == language) return candidate;
    }
  }
  return kSourceLanguage;
}

const std::string* PickForLanguage(const std::vector<std::pair<std::string, std::string>>& byLanguage,
                                   const std::string& language) {
  const std::string_view wanted = LanguagePart(language);
  const std::string* sameLanguage = nullptr;
  for (const auto& [code, text] : byLanguage) {
    if (text.empty()) continue;
    const std::string tag = NormaliseLocale(code);
    if (tag == language) return &text;
    // Only remembered, not returned, because an exact match may still follow. The pointer leads
    // into byLanguage and is valid only while that vector is unchanged.
    if (!sameLanguage && !tag.empty() && LanguagePart(tag) == wanted) sameLanguage = &text;
  }
  return sameLanguage;
}

}  // namespace lumora::text
