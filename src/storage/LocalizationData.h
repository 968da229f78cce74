// LocalizationData: the localization table of the content configuration. A language's
// position in `Languages` is its column in every binding.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

struct LocalizationData {
  std::vector<std::string> Languages;
  std::map<std::string, std::vector<std::string>> LocalizationTextBindings;
  std::map<std::string, std::vector<std::string>> LocalizationAudioBindings;

  // The text of `tag` in `language`; absent when the tag has no binding, the language is
  // not in the table, or the binding has no entry in that column.
  std::optional<std::string> TextOf(const std::string& tag, const std::string& language) const;

  template <typename V>
  void Fields(V& v) {
    v("Languages", Languages);
    v("LocalizationTextBindings", LocalizationTextBindings);
    v("LocalizationAudioBindings", LocalizationAudioBindings);
  }
};
