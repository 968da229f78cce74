// EnumeratorExtensions: helpers over enumerations, flags and lists.
//
// Enumerations carry their names and descriptions in a table, declared once per type:
//
//   template <> struct EnumTable<EScenes> {
//     static constexpr EnumEntry<EScenes> entries[] = {
//         {EScenes::Video, "Video", "Video"}, {EScenes::Menu, "Menu", "MainMenu"}};
//   };
//
// A null description means "none" (GetDescription falls back to the name). Random choices
// use one process-wide generator; SeedRandom makes them repeatable in tests.
#pragma once

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/Log.h"

template <typename E>
struct EnumEntry {
  E value;
  const char* name;
  const char* description;
};

template <typename E>
struct EnumTable;  // specialise with `static constexpr EnumEntry<E> entries[]`

// Fields of a web form, in order; Encode() gives application/x-www-form-urlencoded text.
struct WebForm {
  std::vector<std::pair<std::string, std::string>> fields;
  std::string Encode() const;
};

namespace EnumeratorExtensions {

std::mt19937_64& RandomGenerator();
void SeedRandom(std::uint64_t seed);
// Uniform in [0, count).
size_t RandomIndex(size_t count);

// --- Enumerations ---

template <typename E>
std::string GetDescription(E value) {
  static_assert(std::is_enum_v<E>, "EnumerationValue must be of Enum type");
  for (const auto& entry : EnumTable<E>::entries) {
    if (entry.value == value) return entry.description ? entry.description : entry.name;
  }
  return std::to_string(static_cast<std::underlying_type_t<E>>(value));
}

template <typename E>
std::vector<E> GetValues() {
  std::vector<E> values;
  for (const auto& entry : EnumTable<E>::entries)
    values.push_back(entry.value);
  return values;
}

template <typename E>
E GetRandomEnum() {
  const auto& entries = EnumTable<E>::entries;
  return entries[RandomIndex(std::size(entries))].value;
}

// The value whose name is exactly `text`.
template <typename E>
std::optional<E> ToEnum(std::string_view text) {
  for (const auto& entry : EnumTable<E>::entries) {
    if (text == entry.name) return entry.value;
  }
  return std::nullopt;
}

// --- Flags ---

template <typename E>
constexpr bool Has(E flags, E value) {
  using U = std::underlying_type_t<E>;
  return (static_cast<U>(flags) & static_cast<U>(value)) == static_cast<U>(value);
}
template <typename E>
constexpr bool Is(E flags, E value) {
  return flags == value;
}
template <typename E>
constexpr E Add(E flags, E value) {
  using U = std::underlying_type_t<E>;
  return static_cast<E>(static_cast<U>(flags) | static_cast<U>(value));
}
template <typename E>
constexpr E Remove(E flags, E value) {
  using U = std::underlying_type_t<E>;
  return static_cast<E>(static_cast<U>(flags) & ~static_cast<U>(value));
}

// --- Lists ---

// Removes the item at `from` and inserts it at `to`; out-of-range indexes change nothing.
template <typename T>
void MoveItem(std::vector<T>& list, size_t from, size_t to) {
  if (from >= list.size() || to >= list.size()) return;
  T item = std::move(list[from]);
  list.erase(list.begin() + static_cast<long>(from));
  list.insert(list.begin() + static_cast<long>(to), std::move(item));
}

template <typename T>
std::string TextOf(const T& item) {
  if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    return std::string(std::string_view(item));
  } else {
    std::ostringstream out;
    out << item;
    return out.str();
  }
}

// Dictionary order: letters compare ignoring case first, then lower case before upper.
bool TextLess(std::string_view a, std::string_view b);

template <typename T>
void SortByName(std::vector<T>& list) {
  std::stable_sort(list.begin(), list.end(),
                   [](const T& a, const T& b) { return TextLess(TextOf(a), TextOf(b)); });
}

template <typename T>
bool IsEqualTo(const std::vector<T>& list, const std::vector<T>& other) {
  return list == other;
}

// From the last index down to 0.
template <typename T, typename Action>
void Each(std::vector<T>& list, Action action) {
  for (size_t i = list.size(); i-- > 0;)
    action(list[i], static_cast<int>(i));
}

template <typename Sequence, typename Action>
Sequence& ForEach(Sequence& sequence, Action action) {
  for (auto& item : sequence)
    action(item);
  return sequence;
}

// A uniform random permutation: every item is ordered by a fresh random 128-bit key.
template <typename T>
std::vector<T> Shuffle(const std::vector<T>& sequence) {
  std::vector<std::pair<std::array<std::uint64_t, 2>, size_t>> keys;
  keys.reserve(sequence.size());
  auto& random = RandomGenerator();
  for (size_t i = 0; i < sequence.size(); ++i)
    keys.push_back({{random(), random()}, i});
  std::sort(keys.begin(), keys.end());
  std::vector<T> out;
  out.reserve(sequence.size());
  for (const auto& key : keys)
    out.push_back(sequence[key.second]);
  return out;
}

template <typename T>
std::optional<T> PickRandom(const std::vector<T>& sequence) {
  if (sequence.empty()) return std::nullopt;
  return Shuffle(sequence).front();
}

template <typename T>
std::vector<T> PickRandom(const std::vector<T>& sequence, size_t count) {
  auto shuffled = Shuffle(sequence);
  if (shuffled.size() > count) shuffled.resize(count);
  return shuffled;
}

template <typename T>
std::optional<T> RandomAmong(const std::vector<T>& array) {
  if (array.empty()) return std::nullopt;
  return array[RandomIndex(array.size())];
}

// Fills target's slots in order, drawing from `source` without replacement. With a target
// longer than the source, the slots past the source's length keep their values.
template <typename T>
void AssignRandomElementsFromArray(std::vector<T>& target, const std::vector<T>& source) {
  std::vector<T> remaining = source;
  if (target.size() > source.size()) {
    lumora::Log::Error("AssignRandomElementsFromArray: target longer than source");
  }
  for (size_t slot = 0; slot < target.size() && !remaining.empty(); ++slot) {
    size_t index = RandomIndex(remaining.size());
    lumora::Log::Info("randomly picked element from index " + std::to_string(index) +
                      " from array of length " + std::to_string(remaining.size()));
    target[slot] = remaining[index];
    remaining.erase(remaining.begin() + static_cast<long>(index));
  }
}

template <typename T>
std::vector<T> TakeLast(const std::vector<T>& sequence, size_t n) {
  if (n >= sequence.size()) return sequence;
  return std::vector<T>(sequence.end() - static_cast<long>(n), sequence.end());
}

template <typename T>
bool FindAndRemove(std::vector<T>& list, const T& item) {
  auto it = std::find(list.begin(), list.end(), item);
  if (it == list.end()) return false;
  list.erase(it);
  return true;
}

template <typename T>
std::vector<T> Repeated(const T& value, size_t count) {
  return std::vector<T>(count, value);
}
template <typename T>
std::vector<T> RepeatedDefault(size_t count) {
  return std::vector<T>(count, T{});
}

template <typename T>
void NonDuplicatedAdd(std::vector<T>& list, const T& item) {
  if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}

template <typename Map, typename K, typename V>
void SafeAdd(Map& map, const K& key, V&& value) {
  map[key] = std::forward<V>(value);
}
template <typename Map, typename K>
typename Map::mapped_type SafeRetrive(const Map& map, const K& key) {
  auto it = map.find(key);
  return it == map.end() ? typename Map::mapped_type{} : it->second;
}

template <typename T, typename Collection>
bool IsEither(const T& item, const Collection& collection) {
  return std::find(std::begin(collection), std::end(collection), item) != std::end(collection);
}

// The position `step` places from `startIndex` in a list of `count` items, wrapping once
// in either direction, without the checks of JumpIndex below.
inline int WrapOnce(int count, int startIndex, int step) {
  int index = startIndex + step;
  if (index < 0) {
    index += count;
  } else if (index >= count) {
    index -= count;
  }
  return index;
}

// The item `step` places from `startIndex`, wrapping once in either direction. Steps of at
// most the list's size are inside the contract. The list must not be empty.
template <typename T>
const T& JumpBy(const std::vector<T>& list, int startIndex, int step) {
  return list[static_cast<size_t>(WrapOnce(static_cast<int>(list.size()), startIndex, step))];
}

// The checked step: the position `step` places from `startIndex`, wrapping once, or absent
// when the list is empty, the start is not a position of the list, or the single wrap still
// leaves the list.
inline std::optional<size_t> JumpIndex(size_t count, int startIndex, int step) {
  const int n = static_cast<int>(count);
  if (n <= 0 || startIndex < 0 || startIndex >= n) return std::nullopt;
  const int index = WrapOnce(n, startIndex, step);
  if (index < 0 || index >= n) return std::nullopt;
  return static_cast<size_t>(index);
}

// The item of the checked step, or null (see JumpIndex).
template <typename T>
const T* TryJumpBy(const std::vector<T>& list, int startIndex, int step) {
  auto index = JumpIndex(list.size(), startIndex, step);
  return index ? &list[*index] : nullptr;
}

template <typename Map>
WebForm GetWWWForm(const Map& map) {
  WebForm form;
  for (const auto& [key, value] : map)
    form.fields.emplace_back(TextOf(key), TextOf(value));
  return form;
}

}  // namespace EnumeratorExtensions
