// Image decoding: PNG and JPEG bytes or files into RGBA pixels, over SDL2_image.
//
// Pictures come from outside, so their size is read from the header before anything is
// decoded, and one wider or taller than the setting IMAGE_MAX_DIMENSION (4096 by default)
// is refused: a small file may announce gigabytes of pixels.
//
// Thread: any (SDL_image's PNG and JPEG loaders keep no shared state); the HTTP client
// decodes on a worker thread. Ownership: an Image (render::Image) owns its pixels; it is a
// plain movable value, and decoding keeps no second full-size copy. Errors: bytes that are
// not a PNG or JPEG image, a picture over the limit, or one that the decoder rejects give
// an error Result naming the cause; nothing throws or crashes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Result.h"
#include "platform/render/Image.h"

namespace lumora {

// The pixel type is the renderer's, so a decoded picture goes to a texture without a copy.
// Its raw data size is `rgba.size()`.
using render::Image;

enum class ImageFormat { Unknown, Png, Jpeg };

// Recognises the format by its signature bytes.
ImageFormat DetectImageFormat(std::string_view bytes);

struct ImageSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};
// The size a PNG or JPEG announces in its header, without decoding; absent when the
// header cannot be read.
std::optional<ImageSize> ReadImageSize(std::string_view bytes);
// The setting IMAGE_MAX_DIMENSION: the widest and tallest picture that is decoded.
std::uint32_t MaxImageDimension();

Result<Image> DecodeImage(std::string_view bytes);
Result<Image> DecodeImage(const std::vector<std::uint8_t>& bytes);
Result<Image> DecodeImageFile(const std::string& path);
// Frees what decoding kept for the calling thread (the decoder's error text). A thread the
// app made itself calls it before it ends: the library frees it only for its own threads.
void ReleaseDecoderThreadState();

// Encodes RGBA pixels as PNG bytes in memory (servers in tests, generated sample art).
Result<std::string> EncodePng(const Image& image);

}  // namespace lumora
