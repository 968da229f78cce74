// JSON helpers over nlohmann-json for plain data records.
//
// A record lists its members once, in declaration order:
//
//   struct VideoData {
//     std::string VideoUrl;
//     int Views = 0;
//     template <typename V> void Fields(V& v) { v("VideoUrl", VideoUrl); v("Views", Views); }
//   };
//
// Reading (`FromJson`, `ParseRecord`) never throws: a member that is missing, null or of
// the wrong type keeps the record's default. Integers accept whole numbers in range only;
// floats accept any number the float type can hold (1e39 is missing, not an infinity);
// strings only strings; bools only booleans. Arrays read into
// std::vector element by element, and objects into std::map<std::string, T> member by
// member, skipping entries of the wrong type; nested records work the same way. Writing
// (`ToJson`, `Dump`) emits the members in declaration order without indentation; a float
// is written as the shortest text that reads back as the same float, and a NaN or
// infinity (which JSON cannot hold) as null.
//
// Thread: any. The one error: text that is not JSON (or not an object, for a record) gives
// an error Result.
#pragma once

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/NumberRange.h"
#include "platform/core/Result.h"

namespace lumora::json {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// Parses without throwing.
inline Result<Json> Parse(std::string_view text) {
  Json doc = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded()) return Error{"invalid JSON"};
  return doc;
}

namespace detail {

struct Probe {
  template <typename T>
  void operator()(const char*, T&) {}
};

template <typename T, typename = void>
struct IsRecord : std::false_type {};
template <typename T>
struct IsRecord<T, std::void_t<decltype(std::declval<T&>().Fields(std::declval<Probe&>()))>>
    : std::true_type {};

template <typename T>
struct IsVector : std::false_type {};
template <typename T, typename A>
struct IsVector<std::vector<T, A>> : std::true_type {};

template <typename T>
struct IsStringMap : std::false_type {};
template <typename T, typename C, typename A>
struct IsStringMap<std::map<std::string, T, C, A>> : std::true_type {};

}  // namespace detail

template <typename T>
bool ReadValue(const Json& j, T& out);

template <typename T>
void ReadRecord(const Json& j, T& record);

template <typename T>
bool ReadValue(const Json& j, T& out) {
  if constexpr (std::is_same_v<T, bool>) {
    if (!j.is_boolean()) return false;
    out = j.get<bool>();
    return true;
  } else if constexpr (std::is_integral_v<T>) {
    if (j.is_number_integer()) {
      if (j.is_number_unsigned()) {
        auto v = j.get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) return false;
        out = static_cast<T>(v);
        return true;
      }
      auto v = j.get<std::int64_t>();
      if (v < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
          (v > 0 && static_cast<std::uint64_t>(v) >
                        static_cast<std::uint64_t>(std::numeric_limits<T>::max())))
        return false;
      out = static_cast<T>(v);
      return true;
    }
    if (j.is_number_float()) {
      const double v = j.get<double>();
      if (v != std::floor(v)) return false;
      auto whole = ToRange<T>(v);
      if (!whole) return false;
      out = *whole;
      return true;
    }
    return false;
  } else if constexpr (std::is_floating_point_v<T>) {
    if (!j.is_number()) return false;
    auto v = ToRange<T>(j.get<double>());
    if (!v) return false;
    out = *v;
    return true;
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (!j.is_string()) return false;
    out = j.get<std::string>();
    return true;
  } else if constexpr (std::is_enum_v<T>) {
    std::underlying_type_t<T> raw{};
    if (!ReadValue(j, raw)) return false;
    out = static_cast<T>(raw);
    return true;
  } else if constexpr (detail::IsVector<T>::value) {
    if (!j.is_array()) return false;
    T items;
    for (const Json& element : j) {
      typename T::value_type item{};
      if (ReadValue(element, item)) items.push_back(std::move(item));
    }
    out = std::move(items);
    return true;
  } else if constexpr (detail::IsStringMap<T>::value) {
    if (!j.is_object()) return false;
    T items;
    for (const auto& [key, element] : j.items()) {
      typename T::mapped_type item{};
      if (ReadValue(element, item)) items.emplace(key, std::move(item));
    }
    out = std::move(items);
    return true;
  } else if constexpr (detail::IsRecord<T>::value) {
    if (!j.is_object()) return false;
    ReadRecord(j, out);
    return true;
  } else if constexpr (std::is_same_v<T, Json>) {
    out = j;
    return true;
  } else {
    static_assert(sizeof(T) == 0, "no JSON reading for this member type");
  }
}

// Reads member `key` of object `j` into `out`; leaves `out` untouched and returns false when
// it is missing, null or of the wrong type.
template <typename T>
bool ReadMember(const Json& j, std::string_view key, T& out) {
  if (!j.is_object()) return false;
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return false;
  return ReadValue(*it, out);
}

template <typename T>
void ReadRecord(const Json& j, T& record) {
  auto visit = [&j](const char* key, auto& member) { ReadMember(j, key, member); };
  record.Fields(visit);
}

// A record with its defaults, overwritten by every usable member of `j`.
template <typename T>
T FromJson(const Json& j) {
  T record{};
  ReadRecord(j, record);
  return record;
}

// Parses `text` into a record; fails only when the text is not a JSON object.
template <typename T>
Result<T> ParseRecord(std::string_view text) {
  auto doc = Parse(text);
  if (!doc) return doc.error();
  if (!doc->is_object()) return Error{"JSON document is not an object"};
  return FromJson<T>(*doc);
}

template <typename T>
OrderedJson ToJson(const T& value) {
  if constexpr (detail::IsRecord<T>::value) {
    OrderedJson out = OrderedJson::object();
    // Fields() is written once for reading and writing; this visitor only reads members.
    auto visit = [&out](const char* key, const auto& member) { out[key] = ToJson(member); };
    const_cast<T&>(value).Fields(visit);
    return out;
  } else if constexpr (detail::IsVector<T>::value) {
    OrderedJson out = OrderedJson::array();
    for (const auto& item : value)
      out.push_back(ToJson(item));
    return out;
  } else if constexpr (detail::IsStringMap<T>::value) {
    OrderedJson out = OrderedJson::object();
    for (const auto& [key, item] : value)
      out[key] = ToJson(item);
    return out;
  } else if constexpr (std::is_enum_v<T>) {
    return OrderedJson(static_cast<std::underlying_type_t<T>>(value));
  } else if constexpr (std::is_same_v<T, float>) {
    // The shortest text that reads back as the same float: 0.1f is written 0.1, not
    // 0.10000000149011612.
    if (!std::isfinite(value)) return OrderedJson(nullptr);
    char text[32];
    auto [end, ec] = std::to_chars(text, text + sizeof text, value);
    double shortest = static_cast<double>(value);
    if (ec == std::errc()) std::from_chars(text, end, shortest);
    return OrderedJson(shortest);
  } else if constexpr (std::is_same_v<T, Json>) {
    return OrderedJson::parse(value.dump());
  } else {
    return OrderedJson(value);
  }
}

// Compact text: members in declaration order, no indentation. Invalid UTF-8 in strings is
// replaced rather than thrown.
template <typename T>
std::string Dump(const T& value) {
  return ToJson(value).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace lumora::json
