#include "platform/render/Image.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>

namespace lumora::render {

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

Status SavePng(const Image& image, const std::string& path) {
  if (image.Empty()) return Error{"cannot save an empty image to " + path};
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
  for (int y = 0; y < rgba->h; ++y) {
    std::memcpy(image.At(0, y), static_cast<uint8_t*>(rgba->pixels) + y * rgba->pitch,
                static_cast<size_t>(rgba->w) * 4);
  }
  SDL_FreeSurface(rgba);
  return image;
}

}  // namespace lumora::render
