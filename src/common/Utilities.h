// Utilities: small numeric, text, file and CSV helpers. The save, load, checksum and
// download operations of the same class live with the storage and cache code.
// Failures give an empty optional or an error Status; nothing throws.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/EnumeratorExtensions.h"
#include "platform/core/Result.h"

namespace Utilities {

// A random float between a random lower bound in [value - down, value] and a random upper
// bound in [value, value + up].
float GetRandomNumberAround(float value, float up, float down);
inline float Fraction(float num, float percentage) {
  return percentage / 100.0f * num;
}
// Clamps to [min, max]; the minimum is tested first.
inline float LimitToRange(float value, float min, float max) {
  if (value < min) return min;
  if (value > max) return max;
  return value;
}
// The text as a 32-bit int (surrounding blanks and a sign allowed); 0 on any failure.
int ToInt(std::string_view text);
// The text as an unsigned 32-bit int, or `fail`.
std::uint32_t TryParseConvinience(std::string_view text, std::uint32_t fail);
// Every run of digits as a 32-bit int, in order ("a12b-7c" gives 12, 7). Runs that do not
// fit in 32 bits are left out.
std::vector<int> GetIntFromString(std::string_view text);
// Rounds to `digits` decimals, ties to even.
double RoundTo(double value, int digits);
inline bool DifferenceCompare(float a, float b, float tolerance) {
  float d = a - b;
  return (d < 0 ? -d : d) < tolerance;
}
// Deletes every file and subdirectory in `directory`; the directory itself stays.
lumora::Status Empty(const std::string& directory);
// The last path segment of an absolute URL up to its first '.'; "" for empty or relative
// input.
std::string GetFileName(std::string_view url);
// Header line, then one JSON object per line, as indented JSON text; empty optional for
// absent input or when the result does not parse (quotes or commas inside fields).
std::optional<std::string> GetJsonFromCSV(const std::optional<std::string>& text);

template <typename A, typename B, typename Combine>
auto Zip(const std::vector<A>& seqA, const std::vector<B>& seqB, Combine combine) {
  using R = decltype(combine(seqA.front(), seqB.front()));
  std::vector<R> out;
  size_t n = std::min(seqA.size(), seqB.size());
  out.reserve(n);
  for (size_t i = 0; i < n; ++i)
    out.push_back(combine(seqA[i], seqB[i]));
  return out;
}

// The item after `item`, wrapping to the first; the first when `item` is not in the list;
// empty for an empty list.
template <typename T>
std::optional<T> NextOf(const std::vector<T>& list, const T& item) {
  if (list.empty()) return std::nullopt;
  auto it = std::find(list.begin(), list.end(), item);
  size_t index = it == list.end() ? 0 : static_cast<size_t>(it - list.begin()) + 1;
  return list[index % list.size()];
}

template <typename E>
E ToEnum(std::string_view text, E fallback) {
  if (text.empty()) return fallback;
  return EnumeratorExtensions::ToEnum<E>(text).value_or(fallback);
}

}  // namespace Utilities
