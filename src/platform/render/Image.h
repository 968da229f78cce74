// Image: pixels in memory, 8 bits per channel in the byte order R, G, B, A, rows from the
// top. The built-in images, decoded files and rasterised text are Images; a renderer turns
// one into a Texture. Plain value type, any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Result.h"
#include "platform/render/Geometry.h"

namespace lumora::render {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // width * height * 4 bytes
  Border border;              // nine-slice insets, when the image stretches by its centre

  Image() = default;
  Image(int w, int h) : width(w), height(h), rgba(static_cast<size_t>(w) * h * 4, 0) {}

  bool Empty() const { return width <= 0 || height <= 0; }
  // (x, y) counts from the top-left pixel.
  uint8_t* At(int x, int y) { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
  const uint8_t* At(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
  void Set(int x, int y, Color c);
  Color Get(int x, int y) const;
};

// Resamples `srcRect` of `src` (pixels from the top-left) bilinearly into the
// `dw` x `dh` block of `dst` at (dx, dy).
void ResampleInto(const Image& src, const RectF& srcRect, Image& dst, int dx, int dy, int dw,
                  int dh);
// `srcRect` of `src` scaled to `width` x `height`, keeping the corners given by `border`
// unscaled (shrunk together when the target is smaller than two borders).
Image ComposeScaled(const Image& src, const RectF& srcRect, const Border& border, int width,
                    int height);

// Writes the image as a PNG file.
// True when the image has pixels and none of them is transparent at all.
bool IsOpaque(const Image& image);
Status SavePng(const Image& image, const std::string& path);
// Reads a PNG (or any format SDL_image decodes) into RGBA.
Result<Image> LoadImageFile(const std::string& path);

}  // namespace lumora::render
