// Utilities: the save-file layer. Texts (normally JSON) are written to a file under a key,
// plainly or wrapped so that they are not human-readable, with a digest id of the file
// kept in the preference store under key + "MD5"; a load gives the text back only when
// the file's digest id matches. The same operations name cached files (GenerateUniqueId),
// make checksum strings (GetMD5CheckSum) and copy values (Clone).
//
// Main thread only (the preference store and the files are used synchronously).
//
// A save never leaves a state that loads as nothing: the file appears only by an atomic
// rename of a complete temporary file, and the new digest id is committed under a second
// key (key + "MD5" + "Pending") before that rename. A load accepts either id, so a
// process killed at any moment of a save finds the file before the save or the one being
// saved. Once the file is in place the id moves to key + "MD5" and the second key goes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "platform/core/Result.h"
#include "platform/services/json/JsonRecord.h"

enum class ESaveTypes { Readable = 0, Unreadable = 1 };

// A GUID as its 16 bytes, in the order of its text form.
struct Guid {
  std::array<std::uint8_t, 16> bytes{};

  static Guid NewGuid();
  // Parses 8-4-4-4-12 hexadecimal text (either case).
  static std::optional<Guid> Parse(std::string_view text);
  std::string ToString() const;
  bool operator==(const Guid&) const = default;
};

using Bytes = std::vector<std::uint8_t>;
// What the value envelope can hold.
using EnvelopeValue = std::variant<std::string, Bytes, Guid>;

namespace Utilities {

inline constexpr std::string_view SaveExtensionName = ".lumora";

// The app data directory joined with "Save".
std::string SavePath();

// The envelope: one byte for the value's type (1 string, 2 bytes, 3 GUID), its length as a
// 32-bit big-endian number, then the value's bytes (UTF-8 text, the bytes as they are, or
// the GUID's 16 bytes). Deterministic, so ids computed over it are stable.
Bytes ObjectToByteArray(const EnvelopeValue& value);
// The value, or absent for bytes that are not exactly one envelope.
std::optional<EnvelopeValue> ByteArrayToObject(const Bytes& bytes);

// SHA-256 of the envelope, first six bytes as a big-endian number, in decimal.
std::string GenerateUniqueId(const EnvelopeValue& value);
// MD5 of the envelope as 32 upper-case hexadecimal digits.
std::string GetMD5CheckSum(const EnvelopeValue& value);

// The file a key is stored in: `location` (the save directory when absent) joined with the
// key and `extension` (the standard extension when absent). The key is used as it is.
std::string FilePathOf(std::string_view key, const std::optional<std::string>& location = {},
                       const std::optional<std::string>& extension = {});
// The preference key holding the digest id of a key's file.
std::string DigestKeyOf(std::string_view key);

// Writes `data` in the chosen form and records its digest id. Returns `data` for
// Readable, the Base64 layer for Unreadable, and "" (writing nothing) for any other
// form. A file-system or preference-store failure comes back as the error; the previous
// file and its id are then still what a load finds.
lumora::Result<std::string> SaveJson(std::string_view data, std::string_view key,
                                     ESaveTypes saveType,
                                     const std::optional<std::string>& location = {},
                                     const std::optional<std::string>& extension = {});

// The stored text when the file exists and its digest id matches; absent otherwise
// (never an error). Creates nothing.
std::optional<std::string> LoadJsonData(std::string_view key, ESaveTypes loadType,
                                        const std::optional<std::string>& location = {},
                                        const std::optional<std::string>& extension = {});

// Parses `text` as T: a type with `static std::optional<T> FromJsonText(std::string_view)`
// uses that; a record with Fields() is read member by member (json/JsonRecord.h).
template <typename T>
std::optional<T> ParseJsonAs(std::string_view text) {
  if constexpr (requires { T::FromJsonText(text); }) {
    return T::FromJsonText(text);
  } else {
    auto parsed = lumora::json::ParseRecord<T>(text);
    if (!parsed) return std::nullopt;
    return std::move(parsed).value();
  }
}

template <typename T>
std::optional<T> LoadJsonData(std::string_view key, ESaveTypes loadType,
                              const std::optional<std::string>& location = {},
                              const std::optional<std::string>& extension = {}) {
  auto text = LoadJsonData(key, loadType, location, extension);
  if (!text) return std::nullopt;
  return ParseJsonAs<T>(*text);
}

// An independent deep copy. The app's records are plain values (strings, numbers,
// vectors and nested records), whose copies share nothing.
template <typename T>
T Clone(const T& value) {
  static_assert(std::is_copy_constructible_v<T>, "Clone needs a copyable value type");
  return T(value);
}

}  // namespace Utilities
