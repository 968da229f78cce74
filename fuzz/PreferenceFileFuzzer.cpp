// A preference store file as it may be found on disk: damaged, truncated or foreign. The
// store opens (moving aside only what is damaged), answers reads and takes a write.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/Log.h"
#include "platform/services/prefs/PreferenceStore.h"

namespace {

const std::filesystem::path& Folder() {
  static const std::filesystem::path folder = [] {
    auto path =
        std::filesystem::temp_directory_path() / ("lumora-fuzz-prefs-" + std::to_string(getpid()));
    std::filesystem::create_directories(path);
    return path;
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  lumora::Log::SetEnabled(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto path = Folder() / "preferences.db";
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  {
    auto store = lumora::PreferenceStore::Open(path.string());
    if (!store) __builtin_trap();  // it always opens, at worst in memory
    (void)(*store)->GetInt("SessionCount");
    (void)(*store)->FindFloat("JsonVersion");
    (void)(*store)->GetString("LumoraMD5");
    if (!(*store)->SetInt("SessionCount", 1)) __builtin_trap();
  }
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(Folder(), ec))
    std::filesystem::remove(entry.path(), ec);
  return 0;
}
