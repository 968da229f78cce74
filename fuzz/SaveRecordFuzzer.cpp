// The save file: its wrapped form (envelope, Base64, envelope) and the record's JSON. A
// record that loads is written and loads again to the same text.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <variant>

#include "platform/core/Log.h"
#include "platform/services/crypto/Crypto.h"
#include "platform/services/files/FileSystem.h"
#include "storage/LocalSaveData.h"
#include "storage/Utilities.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  lumora::Log::SetEnabled(false);
  // The record reads two counters from the preference store when it is written.
  const auto dir =
      std::filesystem::temp_directory_path() / ("lumora-fuzz-save-" + std::to_string(getpid()));
  (void)lumora::files::SetAppDirectories({(dir / "data").string(), (dir / "config").string()});
  return 0;
}

namespace {

void CheckRecord(std::string_view text) {
  auto record = LocalSaveData::FromJsonText(text);
  if (!record) return;
  const std::string written = record->ToJsonText();
  auto again = LocalSaveData::FromJsonText(written);
  if (!again || again->ToJsonText() != written) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Bytes bytes(data, data + size);
  CheckRecord(std::string_view(reinterpret_cast<const char*>(data), size));
  auto outer = Utilities::ByteArrayToObject(bytes);
  if (!outer || !std::holds_alternative<std::string>(*outer)) return 0;
  auto inner = lumora::crypto::Base64Decode(std::get<std::string>(*outer));
  if (!inner) return 0;
  auto text = Utilities::ByteArrayToObject(Bytes(inner->begin(), inner->end()));
  if (text && std::holds_alternative<std::string>(*text)) CheckRecord(std::get<std::string>(*text));
  return 0;
}
