// The --script input file.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/ui/InputScript.h"

// The parse result is discarded, so an input fails only by crashing or tripping a sanitizer.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)lumora::ui::ParseInputScript(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
