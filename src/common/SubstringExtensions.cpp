/*
 * Cuts text at marker strings: Between and Before search for the opening marker from the front,
 * while Between's closing marker and After's marker are sought from the back.
 */
#include "common/SubstringExtensions.h"

namespace SubstringExtensions {

std::string Between(std::string_view text, std::string_view a, std::string_view b) {
  auto posA = text.find(a);
  auto posB = text.rfind(b);
  if (posA == std::string_view::npos || posB == std::string_view::npos) return {};
  auto start = posA + a.size();
  // "x[a][b]y" with "[" and "]" has start 2 and posB 6, giving "a][b"; a posB before start would
  // wrap the unsigned length.
  if (start >= posB) return {};
  return std::string(text.substr(start, posB - start));
}

std::string Before(std::string_view text, std::string_view a) {
  auto pos = text.find(a);
  if (pos == std::string_view::npos) return {};
  return std::string(text.substr(0, pos));
}

std::string After(std::string_view text, std::string_view a) {
  auto pos = text.rfind(a);
  if (pos == std::string_view::npos) return {};
  auto start = pos + a.size();
  if (start >= text.size()) return {};
  return std::string(text.substr(start));
}

}  // namespace SubstringExtensions
