#include "storage/LocalizationData.h"

#include <algorithm>

std::optional<std::string> LocalizationData::TextOf(const std::string& tag,
                                                    const std::string& language) const {
  auto binding = LocalizationTextBindings.find(tag);
  if (binding == LocalizationTextBindings.end()) return std::nullopt;
  auto column = std::find(Languages.begin(), Languages.end(), language);
  if (column == Languages.end()) return std::nullopt;
  const auto index = static_cast<size_t>(column - Languages.begin());
  // A binding shorter than the language list has no text for the later columns.
  if (index >= binding->second.size()) return std::nullopt;
  return binding->second[index];
}
