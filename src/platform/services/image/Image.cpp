/*
 * Turns untrusted PNG or JPEG bytes into RGBA pixels, and RGBA pixels back into PNG bytes.
 * Decoding runs as a row of gates: the signature picks the format, the announced size is held
 * against the limit, a PNG has its chunk checksums verified, and only then does SDL_image see the
 * data. Its surface is then blitted into the buffer that the returned Image owns. Encoding goes
 * the other way, through a hand-made SDL stream that appends to a string.
 */
#include "platform/services/image/Image.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "platform/services/files/FileSystem.h"
#include "platform/services/settings/Settings.h"

namespace lumora {
namespace {

// For a surface made over existing pixels, SDL_FreeSurface leaves those pixels alone, so the Image
// buffers wrapped below stay with their vector.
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

// Reports what the header says, zero included; DecodeImage applies the limits.
std::optional<ImageSize> ReadImageSize(std::string_view bytes) {
  auto byteAt = [&bytes](size_t i) {
    // Through unsigned char first, otherwise a byte such as 0xff could be sign-extended and spoil
    // the shifts.
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i]));
  };
  auto be16 = [&](size_t i) { return byteAt(i) << 8 | byteAt(i + 1); };
  auto be32 = [&](size_t i) { return be16(i) << 16 | be16(i + 2); };
  switch (DetectImageFormat(bytes)) {
    case ImageFormat::Png:
      // The signature, then the header chunk: length, "IHDR", width, height.
      if (bytes.size() < 24 || bytes.substr(12, 4) != "IHDR") return std::nullopt;
      // 8 bytes of signature, 4 of length and 4 of type put the width at 16 and the height at 20.
      return ImageSize{be32(16), be32(20)};
    case ImageFormat::Jpeg: {
      // Markers up to the first start-of-frame, which gives the size the decoder allocates.
      size_t i = 2;
      while (i + 4 <= bytes.size()) {
        if (byteAt(i) != 0xff) return std::nullopt;
        const std::uint32_t marker = byteAt(i + 1);
        if (marker == 0xff) {  // fill byte
          ++i;
          continue;
        }
        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd8)) {  // no length
          i += 2;
          continue;
        }
        if (marker == 0xd9 || marker == 0xda) return std::nullopt;  // no frame before data
        // The length counts its own two bytes but not the marker's two, so less than 2 is invalid.
        // A segment at 2 with length 16 is followed by the next marker at 2 + 2 + 16 = 20.
        const std::uint32_t length = be16(i + 2);
        if (length < 2) return std::nullopt;
        // 0xc4, 0xc8 and 0xcc lie in the frame range but do not start a frame.
        const bool frame =
            marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        if (frame) {
          // From i: marker 2 bytes, length 2, precision 1, height 2, width 2. That makes 9 bytes
          // in the file, 7 of them counted by the length, with the height before the width.
          if (length < 7 || i + 9 > bytes.size()) return std::nullopt;
          return ImageSize{be16(i + 7), be16(i + 5)};
        }
        i += 2 + length;
      }
      return std::nullopt;
    }
    case ImageFormat::Unknown:
      break;
  }
  return std::nullopt;
}

namespace {

// The CRC-32 that PNG uses, taken a byte at a time; the table is built once, on the first call.
std::uint32_t Crc32(std::string_view bytes) {
  static const auto table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k)
        c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  std::uint32_t crc = 0xffffffffu;
  for (char b : bytes)
    crc = table[(crc ^ static_cast<unsigned char>(b)) & 0xff] ^ (crc >> 8);
  return crc ^ 0xffffffffu;
}

// Whether every chunk of a PNG lies inside the bytes with a matching checksum, up to IEND.
// NOTE: the decoder underneath can loop for ever on a chunk with a bad checksum, so no
// damaged PNG reaches it.
bool PngChunksIntact(std::string_view bytes) {
  auto be32 = [&bytes](size_t i) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << 24 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 2])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 3]));
  };
  // Starts after the signature. A chunk has 12 bytes around its data: length, type and checksum, 4
  // each.
  size_t i = 8;
  while (i + 12 <= bytes.size()) {
    const std::uint32_t length = be32(i);
    // The loop condition guarantees i + 12 bytes, so this subtraction cannot wrap, and a huge
    // length is refused before it is used as an offset.
    if (length > bytes.size() - i - 12) return false;
    // The checksum covers type and data but not the length.
    const std::string_view typeAndData = bytes.substr(i + 4, 4 + length);
    if (Crc32(typeAndData) != be32(i + 8 + length)) return false;
    if (typeAndData.substr(0, 4) == "IEND") return true;
    i += 12 + length;
  }
  // The bytes ran out before IEND, so the picture is cut short.
  return false;
}

}  // namespace

// Clamped while still 64-bit, so a negative setting becomes 1 instead of wrapping to a huge limit,
// and 70000 becomes 65535.
std::uint32_t MaxImageDimension() {
  return static_cast<std::uint32_t>(
      std::clamp<std::int64_t>(Settings::Global().GetInt(setting::kImageMaxDimension), 1, 65535));
}

Result<Image> DecodeImage(std::string_view bytes) {
  const ImageFormat format = DetectImageFormat(bytes);
  if (format == ImageFormat::Unknown) return Error{"not a PNG or JPEG image"};
  const char* kind = format == ImageFormat::Png ? "PNG" : "JPEG";
  // The size is checked before anything is allocated for the pixels.
  const auto size = ReadImageSize(bytes);
  if (!size) return Error{std::string("cannot read the size of the ") + kind + " image"};
  const std::uint32_t limit = MaxImageDimension();
  if (size->width > limit || size->height > limit) {
    return Error{std::string(kind) + " image too large: " + std::to_string(size->width) + " x " +
                 std::to_string(size->height) + " pixels, the limit is " + std::to_string(limit) +
                 " x " + std::to_string(limit)};
  }
  if (size->width == 0 || size->height == 0) return Error{std::string("empty ") + kind + " image"};
  if (format == ImageFormat::Png && !PngChunksIntact(bytes)) return Error{"damaged PNG image"};

  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  if (!rw) return Error{std::string("cannot read image bytes: ") + SDL_GetError()};
  // Drops older error text of this thread, so that the message below belongs to this decode.
  SDL_ClearError();
  SurfacePtr decoded(format == ImageFormat::Png ? IMG_LoadPNG_RW(rw) : IMG_LoadJPG_RW(rw));
  // The loaders leave the stream open, so it is closed here before the result is tested, on
  // success and failure alike.
  SDL_RWclose(rw);
  if (!decoded) return Error{std::string("cannot decode ") + kind + " image: " + IMG_GetError()};
  // The decoder's own size is checked again, because the buffer below is allocated from it and not
  // from the header.
  if (decoded->w <= 0 || decoded->h <= 0) return Error{std::string("empty ") + kind + " image"};
  if (static_cast<std::uint32_t>(decoded->w) > limit ||
      static_cast<std::uint32_t>(decoded->h) > limit)
    return Error{std::string(kind) + " image too large"};

  // The decoder's pixels are converted straight into the image's own buffer: one copy is
  // kept, not a converted surface beside it.
  Image image(decoded->w, decoded->h);
  // Borrows image.rgba with rows of width * 4 bytes, so the blit writes directly into the result.
  SurfacePtr target(SDL_CreateRGBSurfaceWithFormatFrom(
      image.rgba.data(), image.width, image.height, 32, image.width * 4, SDL_PIXELFORMAT_RGBA32));
  if (!target) return Error{std::string("cannot convert image: ") + SDL_GetError()};
  // With blending on, a picture with alpha would be mixed into the buffer instead of copied, and
  // its transparency would be lost.
  SDL_SetSurfaceBlendMode(decoded.get(), SDL_BLENDMODE_NONE);
  if (SDL_BlitSurface(decoded.get(), nullptr, target.get(), nullptr) != 0)
    return Error{std::string("cannot convert image: ") + SDL_GetError()};
  return image;
}

Result<Image> DecodeImage(const std::vector<std::uint8_t>& bytes) {
  return DecodeImage(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void ReleaseDecoderThreadState() { SDL_TLSCleanup(); }

Result<Image> DecodeImageFile(const std::string& path) {
  auto bytes = files::ReadFile(path);
  if (!bytes) return bytes.error();
  auto image = DecodeImage(*bytes);
  // Decoder messages do not name the file, so the path is put in front.
  if (!image) return Error{path + ": " + image.message()};
  return image;
}

Result<std::string> EncodePng(const Image& image) {
  // SDL trusts the size it is given, so the buffer must match exactly: 2 x 3 pixels need 24 bytes.
  // The factors are widened before multiplying to keep the product out of int.
  if (image.width <= 0 || image.height <= 0 ||
      image.rgba.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4)
    return Error{"cannot encode PNG: pixel buffer does not match the size"};
  // The cast is needed because SDL takes a mutable pointer; saving only reads the pixels.
  SurfacePtr surface(SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<std::uint8_t*>(image.rgba.data()), image.width, image.height, 32, image.width * 4,
      SDL_PIXELFORMAT_RGBA32));
  if (!surface) return Error{std::string("cannot encode PNG: ") + SDL_GetError()};
  std::string out;
  // SDL_image writes through an RWops; a growing memory stream keeps it in memory.
  SDL_RWops* rw = SDL_AllocRW();
  if (!rw) return Error{"cannot encode PNG: out of memory"};
  // The stream points at the local string, so it must not outlive this call.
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
  // SDL expects the number of objects written, not of bytes, hence n.
  rw->write = [](SDL_RWops* ctx, const void* p, size_t size, size_t n) -> size_t {
    static_cast<std::string*>(ctx->hidden.unknown.data1)
        ->append(static_cast<const char*>(p), size * n);
    return n;
  };
  // Frees the stream alone; the string belongs to EncodePng.
  rw->close = [](SDL_RWops* ctx) -> int {
    SDL_FreeRW(ctx);
    return 0;
  };
  // The final 1 makes SDL_image close the stream, which frees it through the close callback.
  if (IMG_SavePNG_RW(surface.get(), rw, 1) != 0)
    return Error{std::string("cannot encode PNG: ") + IMG_GetError()};
  return out;
}

}  // namespace lumora
