/*
 * Turns one looked-up JSON value into a float or a string for the remote configuration getters,
 * and gives the caller's default when the pointer is null or the value does not convert.
 */
#include "platform/services/remoteconfig/ConfigValues.h"

#include <charconv>

#include "platform/core/NumberRange.h"

namespace lumora {

float ConfigFloat(const json::Json* value, float defaultValue) {
  if (!value) return defaultValue;
  // A number a float cannot hold (1e39) is as good as missing.
  if (value->is_number()) return ToRange<float>(value->get<double>()).value_or(defaultValue);
  if (value->is_string()) {
    const std::string& text = value->get_ref<const std::string&>();
    double d = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), d);
    // The number must use up the whole text: "2.5" gives 2.5, while "2.5x", " 2.5" and "" give the
    // default.
    if (ec == std::errc() && end == text.data() + text.size())
      return ToRange<float>(d).value_or(defaultValue);
  }
  return defaultValue;
}

std::string ConfigString(const json::Json* value, const std::string& defaultValue) {
  if (!value) return defaultValue;
  if (value->is_string()) return value->get<std::string>();
  if (value->is_number() || value->is_boolean()) return value->dump();
  return defaultValue;
}

}  // namespace lumora
