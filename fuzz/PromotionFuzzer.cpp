// The more-apps promotion document, as the server or its cache file delivers it.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "promotion/AllAppsData.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto parsed = AllAppsData::Parse(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!parsed) return 0;
  std::size_t links = 0;
  for (const auto& app : parsed->AppsData)
    links += app.GetLink().size();
  return links == static_cast<std::size_t>(-1) ? 1 : 0;
}
