// ASCII case folding for protocol text: schemes, header names, extensions, event names.
// Only 'A'..'Z' change; every other byte (UTF-8 included) stays as it is, whatever the
// process locale. Pure functions, any thread.
#pragma once

#include <string>
#include <string_view>

namespace lumora::ascii {

constexpr char ToLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string ToLower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower)
    c = ToLower(c);
  return lower;
}

// Whether `text` begins with `prefix`, comparing both folded to lower case.
constexpr bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (ToLower(text[i]) != ToLower(prefix[i])) return false;
  return true;
}

}  // namespace lumora::ascii
