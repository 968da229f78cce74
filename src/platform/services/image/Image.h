// Image decoding: PNG and JPEG bytes or files into RGBA pixels, over SDL2_image.
//
// Thread: any (SDL_image's PNG and JPEG loaders keep no shared state), though the HTTP
// client decodes on the main thread. Ownership: an Image (render::Image) owns its pixels;
// it is a plain movable value. Errors: bytes that are not a PNG or JPEG image, or that the decoder
// rejects, give an error Result naming the cause; nothing throws or crashes.
#pragma once

#include <cstddef>
#include <cstdint>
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

Result<Image> DecodeImage(std::string_view bytes);
Result<Image> DecodeImage(const std::vector<std::uint8_t>& bytes);
Result<Image> DecodeImageFile(const std::string& path);

// Encodes RGBA pixels as PNG bytes in memory (servers in tests, generated sample art).
Result<std::string> EncodePng(const Image& image);

}  // namespace lumora
