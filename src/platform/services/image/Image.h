// Image decoding: PNG and JPEG bytes or files into RGBA pixels, over SDL2_image.
//
// Thread: any (SDL_image's PNG and JPEG loaders keep no shared state), though the HTTP
// client decodes on the main thread. Ownership: an Image owns its pixels; it is a plain
// movable value. Errors: bytes that are not a PNG or JPEG image, or that the decoder
// rejects, give an error Result naming the cause; nothing throws or crashes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Result.h"

namespace lumora {

struct Image {
  int width = 0;
  int height = 0;
  // width * height pixels, 4 bytes each in the order R, G, B, A, rows top to bottom.
  std::vector<std::uint8_t> rgba;
  // The name callers give it (the file cache names it after the URL's base name).
  std::string name;

  // The size of the raw pixel data in bytes.
  std::size_t RawByteSize() const { return rgba.size(); }
  bool Empty() const { return rgba.empty(); }
};

enum class ImageFormat { Unknown, Png, Jpeg };

// Recognises the format by its signature bytes.
ImageFormat DetectImageFormat(std::string_view bytes);

Result<Image> DecodeImage(std::string_view bytes);
Result<Image> DecodeImage(const std::vector<std::uint8_t>& bytes);
Result<Image> LoadImageFile(const std::string& path);

// Encodes RGBA pixels as PNG (tests, generated sample art, screenshots).
Result<std::string> EncodePng(const Image& image);

}  // namespace lumora
