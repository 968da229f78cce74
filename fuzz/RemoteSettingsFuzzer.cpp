// The remote configuration document and the getters' conversions of its values.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/services/remoteconfig/ConfigValues.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto doc = lumora::json::Parse(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!doc || !doc->is_object()) return 0;
  for (const auto& [key, value] : doc->items()) {
    const float number = lumora::ConfigFloat(&value, 0.1f);
    (void)lumora::ConfigString(&value, "default");
    // The version rule compares floats: what comes out is always a usable one.
    if (number != number) return 1;
  }
  return 0;
}
