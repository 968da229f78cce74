// UTF-8 text cut to a number of characters (code points) without splitting one. Pure
// functions, any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lumora::utf8 {

inline constexpr std::string_view kEllipsis = "\xE2\x80\xA6";  // U+2026

// Whether `c` continues a character rather than starting one (10xxxxxx).
constexpr bool IsContinuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The bytes of the first `maxChars` characters of `text` (all of it when it has fewer). A cut
// never lands before a continuation byte, so invalid text is cut between bytes that start
// something too.
constexpr size_t PrefixBytes(std::string_view text, size_t maxChars) {
  size_t chars = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (IsContinuation(text[i])) continue;
    if (chars == maxChars) return i;
    ++chars;
  }
  return text.size();
}

// `text` when it has at most `maxChars` characters; else its first `maxChars - 1` and an
// ellipsis, so that the result has `maxChars`.
inline std::string Truncate(std::string_view text, size_t maxChars) {
  if (text.size() <= maxChars) return std::string(text);
  if (PrefixBytes(text, maxChars) == text.size()) return std::string(text);
  if (maxChars == 0) return {};
  std::string cut(text.substr(0, PrefixBytes(text, maxChars - 1)));
  cut += kEllipsis;
  return cut;
}

}  // namespace lumora::utf8
