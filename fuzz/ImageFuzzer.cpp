// Pictures from outside: the header read that guards decoding, then the decoder.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/core/Log.h"
#include "platform/services/image/Image.h"
#include "platform/services/settings/Settings.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  lumora::Log::SetEnabled(false);
  // Small pictures keep each run short; the limit's logic is the same at any size.
  (void)lumora::Settings::Global().Set(lumora::setting::kImageMaxDimension, std::int64_t{512});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto image = lumora::DecodeImage(bytes);
  if (!image) return 0;
  const auto announced = lumora::ReadImageSize(bytes);
  if (!announced || image->width > 512 || image->height > 512 ||
      image->rgba.size() != static_cast<std::size_t>(image->width) * image->height * 4)
    __builtin_trap();
  return 0;
}
