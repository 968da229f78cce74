/*
 * Saves and loads keyed text files, and accepts a file only if its digest id matches one kept in
 * the preference store. A save encodes the text, records the new id as pending, replaces the file
 * and then makes that id the current one; a load decodes the file, recomputes the id and completes
 * or drops a switch that was interrupted. The ids and the unreadable file form both rest on a
 * small tagged envelope for strings, bytes and Guids. That byte layout is therefore part of the
 * stored format, and changing it would make existing saves fail to load.
 */
#include "storage/Utilities.h"

#include <cstdio>

#include "platform/core/Log.h"
#include "platform/services/crypto/Crypto.h"
#include "platform/services/files/FileSystem.h"
#include "platform/services/prefs/PreferenceStore.h"
#include "storage/GameConstants.h"

namespace files = lumora::files;
namespace crypto = lumora::crypto;
using lumora::Error;
using lumora::PreferenceStore;

namespace {

enum EnvelopeTag : std::uint8_t { kString = 1, kBytes = 2, kGuid = 3 };
// One tag byte followed by a four-byte payload length.
constexpr size_t kEnvelopeHeader = 5;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Expects hex digits only, since the -1 for other characters is not tested here. Two digits make
// one byte, so an MD5 text of 32 digits gives 16.
Bytes FromHex(std::string_view hex) {
  Bytes out(hex.size() / 2);
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = static_cast<std::uint8_t>(HexDigit(hex[2 * i]) << 4 | HexDigit(hex[2 * i + 1]));
  return out;
}

// The result is a view, not a copy, so `bytes` must outlive its use.
std::string_view AsText(const Bytes& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

Bytes AsBytes(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

// The digest id of a file's complete content.
std::string DigestIdOf(std::string_view content) {
  // The hash goes in as raw bytes, not as hex text. The envelope tag differs between the two, so
  // passing the text would give another id and no stored id would match.
  return Utilities::GenerateUniqueId(FromHex(crypto::Md5Hex(content)));
}

std::string PendingDigestKeyOf(std::string_view key) {
  return Utilities::DigestKeyOf(key) + "Pending";
}

std::string DirectoryOf(const std::optional<std::string>& location) {
  return location ? *location : Utilities::SavePath();
}

// The text inside an envelope that must hold a string.
std::optional<std::string> EnvelopedString(const Bytes& bytes) {
  auto value = Utilities::ByteArrayToObject(bytes);
  if (!value || !std::holds_alternative<std::string>(*value)) return std::nullopt;
  return std::get<std::string>(std::move(*value));
}

std::optional<std::string> DecodeStored(const std::string& content, ESaveTypes form) {
  if (form == ESaveTypes::Readable) {
    constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
    // A leading byte order mark is dropped from the returned text only. The digest is taken over
    // the file content as read, mark included.
    if (std::string_view(content).starts_with(kUtf8Bom)) return content.substr(kUtf8Bom.size());
    return content;
  }
  // Undoes the two layers of the unreadable form: the outer envelope holds base64 text, which
  // decodes to an inner envelope holding the data. A failure at any stage gives no text.
  auto base64 = EnvelopedString(AsBytes(content));
  if (!base64) return std::nullopt;
  auto inner = crypto::Base64Decode(*base64);
  if (!inner) return std::nullopt;
  return EnvelopedString(AsBytes(*inner));
}

}  // namespace

// --- Guid ---

Guid Guid::NewGuid() {
  // Dereferenced without a check, so the generator must return the 36-character hyphenated form.
  return *Parse(crypto::NewGuid());
}

std::optional<Guid> Guid::Parse(std::string_view text) {
  if (text.size() != 36) return std::nullopt;
  Guid guid;
  size_t byte = 0;
  for (size_t i = 0; i < text.size();) {
    // With hyphens fixed at these positions, each group has an even number of digits and the pairs
    // line up. The last pair is at 34 and 35, so reading `i + 1` stays within the text, and
    // exactly 16 bytes are filled.
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (text[i] != '-') return std::nullopt;
      ++i;
      continue;
    }
    const int high = HexDigit(text[i]), low = HexDigit(text[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    guid.bytes[byte++] = static_cast<std::uint8_t>(high << 4 | low);
    i += 2;
  }
  return guid;
}

std::string Guid::ToString() const {
  std::string out;
  char hex[3];
  for (size_t i = 0; i < bytes.size(); ++i) {
    // Counted in bytes, these are the places where Parse expects hyphens. Digits come out in lower
    // case, whatever case was parsed.
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    std::snprintf(hex, sizeof hex, "%02x", bytes[i]);
    out += hex;
  }
  return out;
}

namespace Utilities {

std::string SavePath() {
  return files::Join(files::DataDir(), GameConstants::SAVE_FOLDER);
}

Bytes ObjectToByteArray(const EnvelopeValue& value) {
  std::uint8_t tag = kString;
  std::string_view payload;
  if (const auto* text = std::get_if<std::string>(&value)) {
    payload = *text;
  } else if (const auto* bytes = std::get_if<Bytes>(&value)) {
    tag = kBytes;
    payload = AsText(*bytes);
  } else {
    tag = kGuid;
    const auto& guid = std::get<Guid>(value).bytes;
    payload = {reinterpret_cast<const char*>(guid.data()), guid.size()};
  }
  const auto size = static_cast<std::uint32_t>(payload.size());
  Bytes out;
  out.reserve(kEnvelopeHeader + payload.size());
  out.push_back(tag);
  // The length is written with its high byte first. The string "abc" becomes 01 00 00 00 03 61 62
  // 63, and a length of 300 is written 00 00 01 2C.
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<std::uint8_t>(size >> shift));
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

std::optional<EnvelopeValue> ByteArrayToObject(const Bytes& bytes) {
  // Has to precede the size comparison, where subtracting the header from a shorter input would
  // wrap around to a huge number.
  if (bytes.size() < kEnvelopeHeader) return std::nullopt;
  std::uint32_t size = 0;
  for (size_t i = 1; i < kEnvelopeHeader; ++i)
    size = size << 8 | bytes[i];
  // The length must match exactly, so both a cut-off envelope and one with extra bytes at the end
  // are refused.
  if (bytes.size() - kEnvelopeHeader != size) return std::nullopt;
  const auto begin = bytes.begin() + kEnvelopeHeader;
  switch (bytes[0]) {
    case kString:
      return EnvelopeValue(std::string(begin, bytes.end()));
    case kBytes:
      return EnvelopeValue(Bytes(begin, bytes.end()));
    case kGuid: {
      // Without this check a longer payload would be copied past the end of the 16-byte array.
      if (size != 16) return std::nullopt;
      Guid guid;
      std::copy(begin, bytes.end(), guid.bytes.begin());
      return EnvelopeValue(guid);
    }
    default:
      return std::nullopt;
  }
}

std::string GenerateUniqueId(const EnvelopeValue& value) {
  const auto digest = crypto::Sha256(AsText(ObjectToByteArray(value)));
  std::uint64_t number = 0;
  // Six bytes form a 48-bit number, so the id is at most 281,474,976,710,655. The hash covers the
  // envelope, so a string and a byte array with equal content get different ids.
  for (int i = 0; i < 6; ++i)
    number = number << 8 | digest[i];
  return std::to_string(number);
}

// The sum covers the envelope rather than the bare value, so it differs from an MD5 of the text
// alone. Letters are turned to upper case.
std::string GetMD5CheckSum(const EnvelopeValue& value) {
  std::string hex = crypto::Md5Hex(AsText(ObjectToByteArray(value)));
  for (char& c : hex)
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  return hex;
}

std::string FilePathOf(std::string_view key, const std::optional<std::string>& location,
                       const std::optional<std::string>& extension) {
  std::string name(key);
  name += extension ? *extension : std::string(SaveExtensionName);
  return files::Join(DirectoryOf(location), name);
}

// Neither location nor extension goes into the name, so a key stands for one file at a time.
std::string DigestKeyOf(std::string_view key) {
  return std::string(key) + "MD5";
}

lumora::Result<std::string> SaveJson(std::string_view data, std::string_view key,
                                     ESaveTypes saveType,
                                     const std::optional<std::string>& location,
                                     const std::optional<std::string>& extension) {
  // A form outside these two counts as success with an empty result, and nothing is written.
  if (saveType != ESaveTypes::Readable && saveType != ESaveTypes::Unreadable) return std::string();
  const std::string directory = DirectoryOf(location);
  if (auto made = files::CreateDirectories(directory); !made) return made.error();

  std::string content, returned;
  if (saveType == ESaveTypes::Readable) {
    content = data;
    returned = data;
  } else {
    // The caller gets the base64 text, while the file holds that text wrapped in a second
    // envelope. DecodeStored relies on this nesting.
    returned = crypto::Base64Encode(ObjectToByteArray(std::string(data)));
    content = std::string(AsText(ObjectToByteArray(returned)));
  }

  const std::string id = DigestIdOf(content);
  const std::string digestKey = DigestKeyOf(key), pendingKey = PendingDigestKeyOf(key);
  PreferenceStore& prefs = PreferenceStore::Shared();
  // The new id must be on disk before the new file can be: then whichever file a kill
  // leaves in place, one of the two keys vouches for it.
  if (auto s = prefs.SetString(pendingKey, id); !s) return s.error();
  if (auto s = prefs.Flush(); !s) return s.error();
  // If the write fails, the current id has not been touched, so the previous file still loads.
  if (auto s = files::WriteFileAtomic(FilePathOf(key, location, extension), content); !s) {
    (void)prefs.Delete(pendingKey);
    return s.error();
  }
  // The current id is set before the pending one is deleted, so an error here leaves the pending
  // id to match the new file at the next load.
  if (auto s = prefs.SetString(digestKey, id); !s) return s.error();
  (void)prefs.Delete(pendingKey);
  return returned;
}

std::optional<std::string> LoadJsonData(std::string_view key, ESaveTypes loadType,
                                        const std::optional<std::string>& location,
                                        const std::optional<std::string>& extension) {
  if (loadType != ESaveTypes::Readable && loadType != ESaveTypes::Unreadable) return std::nullopt;
  if (!files::IsDirectory(DirectoryOf(location))) return std::nullopt;
  const std::string path = FilePathOf(key, location, extension);
  if (!files::Exists(path)) return std::nullopt;
  if (loadType == ESaveTypes::Readable) lumora::Log::Info("saveFilePath" + path);

  auto content = files::ReadFile(path);
  if (!content) return std::nullopt;
  auto text = DecodeStored(*content, loadType);
  if (!text) return std::nullopt;

  const std::string id = DigestIdOf(*content);
  const std::string digestKey = DigestKeyOf(key), pendingKey = PendingDigestKeyOf(key);
  PreferenceStore& prefs = PreferenceStore::Shared();
  // Take current id A and pending id B. A file hashing to A means the replacement did not happen,
  // and B is dropped; a file hashing to B means it did, and B becomes the current id.
  const bool pending = prefs.Has(pendingKey);
  if (prefs.Has(digestKey) && prefs.GetString(digestKey) == id) {
    // A save that was cut off before its rename: the old file stands.
    if (pending) (void)prefs.Delete(pendingKey);
    return text;
  }
  if (pending && prefs.GetString(pendingKey) == id) {
    // A save that was cut off after its rename: finish the switch of ids.
    (void)prefs.SetString(digestKey, id);
    (void)prefs.Delete(pendingKey);
    return text;
  }
  // Neither id matches, or none is stored, so the file is refused even though it decoded. Content
  // edited outside SaveJson ends here.
  return std::nullopt;
}

}  // namespace Utilities
