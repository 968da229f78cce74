#include "platform/services/image/Image.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>
#include <memory>

#include "platform/services/files/FileSystem.h"

namespace lumora {
namespace {

struct SurfaceDeleter {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

}  // namespace

ImageFormat DetectImageFormat(std::string_view bytes) {
  static const unsigned char kPng[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (bytes.size() >= sizeof kPng && std::memcmp(bytes.data(), kPng, sizeof kPng) == 0)
    return ImageFormat::Png;
  if (bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xff &&
      static_cast<unsigned char>(bytes[1]) == 0xd8 && static_cast<unsigned char>(bytes[2]) == 0xff)
    return ImageFormat::Jpeg;
  return ImageFormat::Unknown;
}

Result<Image> DecodeImage(std::string_view bytes) {
  const ImageFormat format = DetectImageFormat(bytes);
  if (format == ImageFormat::Unknown) return Error{"not a PNG or JPEG image"};
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  if (!rw) return Error{std::string("cannot read image bytes: ") + SDL_GetError()};
  SDL_ClearError();
  SurfacePtr decoded(format == ImageFormat::Png ? IMG_LoadPNG_RW(rw) : IMG_LoadJPG_RW(rw));
  SDL_RWclose(rw);
  const char* kind = format == ImageFormat::Png ? "PNG" : "JPEG";
  if (!decoded) return Error{std::string("cannot decode ") + kind + " image: " + IMG_GetError()};
  if (decoded->w <= 0 || decoded->h <= 0) return Error{std::string("empty ") + kind + " image"};

  SurfacePtr rgba(SDL_ConvertSurfaceFormat(decoded.get(), SDL_PIXELFORMAT_RGBA32, 0));
  if (!rgba) return Error{std::string("cannot convert image: ") + SDL_GetError()};

  Image image(rgba->w, rgba->h);
  const size_t rowBytes = static_cast<size_t>(image.width) * 4;
  if (SDL_MUSTLOCK(rgba.get())) SDL_LockSurface(rgba.get());
  const auto* src = static_cast<const std::uint8_t*>(rgba->pixels);
  for (int y = 0; y < image.height; ++y) {
    std::memcpy(image.rgba.data() + static_cast<size_t>(y) * rowBytes,
                src + static_cast<size_t>(y) * static_cast<size_t>(rgba->pitch), rowBytes);
  }
  if (SDL_MUSTLOCK(rgba.get())) SDL_UnlockSurface(rgba.get());
  return image;
}

Result<Image> DecodeImage(const std::vector<std::uint8_t>& bytes) {
  return DecodeImage(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

Result<Image> DecodeImageFile(const std::string& path) {
  auto bytes = files::ReadFile(path);
  if (!bytes) return bytes.error();
  auto image = DecodeImage(*bytes);
  if (!image) return Error{path + ": " + image.message()};
  return image;
}

Result<std::string> EncodePng(const Image& image) {
  if (image.width <= 0 || image.height <= 0 ||
      image.rgba.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4)
    return Error{"cannot encode PNG: pixel buffer does not match the size"};
  SurfacePtr surface(SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<std::uint8_t*>(image.rgba.data()), image.width, image.height, 32, image.width * 4,
      SDL_PIXELFORMAT_RGBA32));
  if (!surface) return Error{std::string("cannot encode PNG: ") + SDL_GetError()};
  std::string out;
  // SDL_image writes through an RWops; a growing memory stream keeps it in memory.
  SDL_RWops* rw = SDL_AllocRW();
  if (!rw) return Error{"cannot encode PNG: out of memory"};
  rw->hidden.unknown.data1 = &out;
  rw->type = SDL_RWOPS_UNKNOWN;
  rw->size = [](SDL_RWops* ctx) -> Sint64 {
    return static_cast<Sint64>(static_cast<std::string*>(ctx->hidden.unknown.data1)->size());
  };
  rw->seek = [](SDL_RWops* ctx, Sint64, int whence) -> Sint64 {
    auto* s = static_cast<std::string*>(ctx->hidden.unknown.data1);
    return whence == RW_SEEK_END || whence == RW_SEEK_CUR ? static_cast<Sint64>(s->size()) : 0;
  };
  rw->read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
  rw->write = [](SDL_RWops* ctx, const void* p, size_t size, size_t n) -> size_t {
    static_cast<std::string*>(ctx->hidden.unknown.data1)
        ->append(static_cast<const char*>(p), size * n);
    return n;
  };
  rw->close = [](SDL_RWops* ctx) -> int {
    SDL_FreeRW(ctx);
    return 0;
  };
  if (IMG_SavePNG_RW(surface.get(), rw, 1) != 0)
    return Error{std::string("cannot encode PNG: ") + IMG_GetError()};
  return out;
}

}  // namespace lumora
