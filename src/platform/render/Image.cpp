/*
 * Pixel work on in-memory images: colour access, bilinear resampling, nine-slice scaling, an
 * opacity test, and PNG writing and image reading through SDL_image. ComposeScaled is built on
 * ResampleInto, calling it once for a borderless picture or once per slice of a 3 x 3 grid. Rows
 * run from the top throughout, in both source and destination.
 */
#include "platform/render/Image.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace lumora::render {

// ToByte clamps and rounds, so 0.5 is stored as 128 and Get returns about 0.502. The coordinates
// are not checked; the caller keeps them inside the image.
void Image::Set(int x, int y, Color c) {
  uint8_t* p = At(x, y);
  p[0] = ToByte(c.r);
  p[1] = ToByte(c.g);
  p[2] = ToByte(c.b);
  p[3] = ToByte(c.a);
}

Color Image::Get(int x, int y) const {
  const uint8_t* p = At(x, y);
  return Rgb8(p[0], p[1], p[2], p[3]);
}

void ResampleInto(const Image& src, const RectF& r, Image& dst, int dx, int dy, int dw, int dh) {
  if (dw <= 0 || dh <= 0 || r.width <= 0 || r.height <= 0 || src.Empty()) return;
  // Source pixels per destination pixel. Sampling is at pixel centres: stretching 2 pixels to 4
  // gives a step of 0.5, so x = 1 lands at 1.5 * 0.5 - 0.5 = 0.25, a blend of 75% of the first
  // pixel and 25% of the second. Clamping to the rectangle keeps neighbouring sprites of an atlas
  // from bleeding in.
  const float sx = r.width / dw, sy = r.height / dh;
  for (int y = 0; y < dh; ++y) {
    int ty = dy + y;
    if (ty < 0 || ty >= dst.height) continue;
    float fy = std::clamp(r.y + (y + 0.5f) * sy - 0.5f, r.y, r.YMax() - 1);
    int y0 = static_cast<int>(fy), y1 = std::min(y0 + 1, static_cast<int>(r.YMax()) - 1);
    float wy = fy - y0;
    for (int x = 0; x < dw; ++x) {
      int tx = dx + x;
      if (tx < 0 || tx >= dst.width) continue;
      float fx = std::clamp(r.x + (x + 0.5f) * sx - 0.5f, r.x, r.XMax() - 1);
      int x0 = static_cast<int>(fx), x1 = std::min(x0 + 1, static_cast<int>(r.XMax()) - 1);
      float wx = fx - x0;
      const uint8_t *a = src.At(x0, y0), *b = src.At(x1, y0), *c = src.At(x0, y1),
                    *d = src.At(x1, y1);
      uint8_t* out = dst.At(tx, ty);
      for (int k = 0; k < 4; ++k) {
        float top = a[k] + (b[k] - a[k]) * wx, bottom = c[k] + (d[k] - c[k]) * wx;
        out[k] = static_cast<uint8_t>(std::lround(top + (bottom - top) * wy));
      }
    }
  }
}

Image ComposeScaled(const Image& src, const RectF& r, const Border& border, int width, int height) {
  Image out(width, height);
  if (!border.Any()) {
    ResampleInto(src, r, out, 0, 0, width, height);
    return out;
  }
  // With left and right of 10 and a width of 10, kx is 0.5 and both corners become 5 wide, leaving
  // an empty middle that ResampleInto skips. The floor of 1 avoids dividing by zero when an axis
  // has no border.
  float kx = std::min(1.f, width / std::max(1.f, border.left + border.right));
  float ky = std::min(1.f, height / std::max(1.f, border.top + border.bottom));
  int l = static_cast<int>(std::lround(border.left * kx));
  int rr = static_cast<int>(std::lround(border.right * kx));
  int t = static_cast<int>(std::lround(border.top * ky));
  int b = static_cast<int>(std::lround(border.bottom * ky));
  float srcX[4] = {r.x, r.x + border.left, r.XMax() - border.right, r.XMax()};
  float srcY[4] = {r.y, r.y + border.top, r.YMax() - border.bottom, r.YMax()};
  int dstX[4] = {0, l, width - rr, width};
  int dstY[4] = {0, t, height - b, height};
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      RectF s{srcX[col], srcY[row], srcX[col + 1] - srcX[col], srcY[row + 1] - srcY[row]};
      ResampleInto(src, s, out, dstX[col], dstY[row], dstX[col + 1] - dstX[col],
                   dstY[row + 1] - dstY[row]);
    }
  }
  return out;
}

bool IsOpaque(const Image& image) {
  for (size_t i = 3; i < image.rgba.size(); i += 4) {
    if (image.rgba[i] != 255) return false;
  }
  return !image.rgba.empty();
}

Status SavePng(const Image& image, const std::string& path) {
  if (image.Empty()) return Error{"cannot save an empty image to " + path};
  // The surface borrows the image's memory rather than copying it, so the image must outlive it;
  // freeing the surface leaves the pixels alone.
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(image.rgba.data()), image.width,
                                         image.height, 32, image.width * 4, SDL_PIXELFORMAT_RGBA32);
  if (!surface) return Error{std::string("cannot wrap pixels: ") + SDL_GetError()};
  int rc = IMG_SavePNG(surface, path.c_str());
  SDL_FreeSurface(surface);
  if (rc != 0) return Error{"cannot write " + path + ": " + IMG_GetError()};
  return Success();
}

Result<Image> LoadImageFile(const std::string& path) {
  SDL_Surface* loaded = IMG_Load(path.c_str());
  if (!loaded) return Error{"cannot read image " + path + ": " + IMG_GetError()};
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  if (!rgba) return Error{"cannot convert image " + path + ": " + SDL_GetError()};
  Image image(rgba->w, rgba->h);
  // Copied row by row because SDL's pitch may include padding, while Image rows are tightly
  // packed.
  for (int y = 0; y < rgba->h; ++y) {
    std::memcpy(image.At(0, y), static_cast<uint8_t*>(rgba->pixels) + y * rgba->pitch,
                static_cast<size_t>(rgba->w) * 4);
  }
  SDL_FreeSurface(rgba);
  return image;
}

}  // namespace lumora::render
