// URL parts and the names of cached data files: whatever a URL holds, the name written to
// disk is one safe file name, and percent-encoding round-trips.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "cache/UrlForm.h"
#include "platform/services/files/FileSystem.h"
#include "platform/services/http/UrlEncoding.h"
#include "storage/DataFileNaming.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view url(reinterpret_cast<const char*>(data), size);
  if (lumora::http::PercentDecode(lumora::http::PercentEncode(url)) != url) __builtin_trap();
  (void)lumora::http::PercentDecode(url);
  (void)NormalizedAbsoluteUrl(url);
  (void)UrlLastSegment(url);
  (void)UrlKindName(url);
  if (auto file = CachedDataFileOf(url)) {
    const std::string name = file->key + file->extension;
    if (name.find('/') != std::string::npos || name == "." || name == "..") __builtin_trap();
  }
  const std::string safe = lumora::files::SafeFileName(url);
  if (safe.empty() || safe.size() > 200 || safe.find('/') != std::string::npos || safe == "." ||
      safe == "..")
    __builtin_trap();
  return 0;
}
