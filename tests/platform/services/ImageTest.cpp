/*
 * Checks the picture codec on inputs it builds itself: a gradient is encoded to PNG by the code
 * under test or to JPEG by SDL_image, then decoded as it is, cut short or altered. PNG must return
 * the same pixels, JPEG only close ones, and bad bytes must come back as an error with a message.
 * The later tests cover the checks on announced size and on PNG chunks.
 */
#include "platform/services/image/Image.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "platform/services/files/FileSystem.h"
#include "platform/services/settings/Settings.h"
#include "support/TempDir.h"

namespace lumora {
namespace {

// Both sides must be at least 2, since the divisors are w - 1 and h - 1. Alpha falls by one per
// column: at width 17 the last pixel has red 16 * 255 / 16 = 255 and alpha 255 - 16 = 239, so lost
// alpha shows up in a comparison.
Image Gradient(int w, int h) {
  Image image;
  image.width = w;
  image.height = h;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      image.rgba.insert(image.rgba.end(), {static_cast<std::uint8_t>(x * 255 / (w - 1)),
                                           static_cast<std::uint8_t>(y * 255 / (h - 1)), 128,
                                           static_cast<std::uint8_t>(255 - x)});
    }
  }
  return image;
}

// A JPEG written by SDL_image itself, so the fixture needs no stored binary.
std::string JpegOf(const Image& image, const std::string& path) {
  // The surface borrows the image's pixels instead of copying them, so the image must outlive it;
  // freeing the surface leaves them alone.
  SDL_Surface* s =
      SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(image.rgba.data()), image.width,
                                         image.height, 32, image.width * 4, SDL_PIXELFORMAT_RGBA32);
  EXPECT_NE(s, nullptr);
  EXPECT_EQ(IMG_SaveJPG(s, path.c_str(), 95), 0) << IMG_GetError();
  SDL_FreeSurface(s);
  return files::ReadFile(path).value();
}

TEST(ImageDecode, PngRoundTripsExactPixelsIncludingAlpha) {
  const Image source = Gradient(17, 9);
  auto png = EncodePng(source);
  ASSERT_TRUE(png) << png.message();
  EXPECT_EQ(DetectImageFormat(*png), ImageFormat::Png);
  auto decoded = DecodeImage(*png);
  ASSERT_TRUE(decoded) << decoded.message();
  EXPECT_EQ(decoded->width, 17);
  EXPECT_EQ(decoded->height, 9);
  EXPECT_EQ(decoded->rgba.size(), 17u * 9u * 4u);
  EXPECT_EQ(decoded->rgba, source.rgba);
}

TEST(ImageDecode, JpegFileDecodesToCloseColours) {
  test::TempDir dir;
  const Image source = Gradient(32, 16);
  const std::string jpeg = JpegOf(source, dir.File("thumb.jpg"));
  EXPECT_EQ(DetectImageFormat(jpeg), ImageFormat::Jpeg);
  auto decoded = DecodeImageFile(dir.File("thumb.jpg"));
  ASSERT_TRUE(decoded) << decoded.message();
  ASSERT_EQ(decoded->width, 32);
  ASSERT_EQ(decoded->height, 16);
  // JPEG is lossy, so only the largest error in a colour channel is bounded. Alpha is compared
  // with 255, not with the source, whose alpha drops to 224 at column 31.
  int worst = 0;
  for (size_t i = 0; i < source.rgba.size(); i += 4) {
    for (size_t c = 0; c < 3; ++c)
      worst = std::max(worst, std::abs(int(decoded->rgba[i + c]) - int(source.rgba[i + c])));
    EXPECT_EQ(decoded->rgba[i + 3], 255) << "JPEG has no alpha";
  }
  EXPECT_LT(worst, 40);
}

TEST(ImageDecode, BadBytesGiveAnErrorNeverACrash) {
  test::TempDir dir;
  const std::string png = EncodePng(Gradient(40, 40)).value();
  const std::string jpeg = JpegOf(Gradient(40, 40), dir.File("x.jpg"));
  std::string flipped = png;
  // Bytes 0 to 32 are the PNG signature and the header chunk. Starting at 40 leaves them intact,
  // so the picture still announces 40 x 40 and the damage lies after that.
  for (size_t i = 40; i < flipped.size(); i += 3)
    flipped[i] = static_cast<char>(~flipped[i]);
  const std::pair<std::string, std::string> cases[] = {
      {"empty", ""},
      {"text", "<html>404</html>"},
      {"png signature only", png.substr(0, 8)},
      {"truncated png", png.substr(0, png.size() / 2)},
      {"corrupted png", flipped},
      {"jpeg marker then junk", std::string("\xff\xd8\xff") + std::string(200, '\x13')},
      {"gif", "GIF89a\x01\x00\x01\x00"},
  };
  for (const auto& [why, bytes] : cases) {
    auto decoded = DecodeImage(bytes);
    EXPECT_FALSE(decoded) << why;
    if (!decoded) {
      EXPECT_FALSE(decoded.message().empty()) << why;
    }
  }
  EXPECT_FALSE(DecodeImageFile(dir.File("absent.png")));
  EXPECT_TRUE(DecodeImage(jpeg));
}

TEST(ImageDecode, SizeIsReadFromTheHeaderAndPicturesOverTheLimitAreRefused) {
  test::TempDir dir;
  const std::string png = EncodePng(Gradient(17, 9)).value();
  const std::string jpeg = JpegOf(Gradient(32, 16), dir.File("x.jpg"));
  struct Case {
    const char* why;
    std::string bytes;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> size;
  };
  // PNG width sits at bytes 16 to 19 and height at 20 to 23, so a cut at 20 keeps one and loses
  // the other. A JPEG segment length counts its own two bytes, so zero would give a parser no step
  // forward; the explicit 6 keeps the zero bytes that a plain C string would drop.
  const Case cases[] = {
      {"png", png, {{17, 9}}},
      {"jpeg", jpeg, {{32, 16}}},
      {"png cut inside its header", png.substr(0, 20), std::nullopt},
      {"jpeg cut before its frame", jpeg.substr(0, 30), std::nullopt},
      {"jpeg with a zero-length segment", std::string("\xff\xd8\xff\xe0\x00\x00", 6), std::nullopt},
      {"text", "hello", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    auto size = ReadImageSize(c.bytes);
    // Has to be fatal, because the lines below dereference the expected size as well.
    ASSERT_EQ(size.has_value(), c.size.has_value());
    if (size) {
      EXPECT_EQ(size->width, c.size->first);
      EXPECT_EQ(size->height, c.size->second);
    }
  }
  // A small file may announce a huge picture: refused from the header alone.
  std::string huge = png;
  const unsigned char side[4] = {0x00, 0x00, 0x3e, 0x80};  // 16000
  // The header's checksum is not recomputed, so getting the message about 16000 x 16000 also shows
  // that the size is judged before the checksum.
  huge.replace(16, 4, reinterpret_cast<const char*>(side), 4);
  huge.replace(20, 4, reinterpret_cast<const char*>(side), 4);
  auto refused = DecodeImage(huge);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.message().find("16000 x 16000"), std::string::npos) << refused.message();
  // The 32 wide JPEG is one over this limit, while the 17 x 9 PNG is within it.
  ScopedSettingOverride limit(std::string(setting::kImageMaxDimension), std::int64_t{31});
  EXPECT_FALSE(DecodeImage(jpeg));
  EXPECT_TRUE(DecodeImage(png));
}

TEST(ImageDecode, APngWithADamagedChunkIsRefusedBeforeTheDecoder) {
  // Found by fuzzing: a 213-byte PNG whose pHYs chunk fails its checksum made the decoder
  // underneath loop for ever.
  auto found = files::ReadFile(std::string(LUMORA_SOURCE_DIR) +
                               "/fuzz/regressions/image/png-bad-checksum-loops");
  ASSERT_TRUE(found) << found.message();
  auto decoded = DecodeImage(*found);
  ASSERT_FALSE(decoded);
  EXPECT_NE(decoded.message().find("damaged PNG"), std::string::npos) << decoded.message();
  // One flipped bit in any chunk, or a chunk that runs past the end, is refused too.
  const std::string png = EncodePng(Gradient(5, 5)).value();
  std::string flipped = png;
  // The last 12 bytes are the empty IEND chunk and the 4 before them the previous chunk's
  // checksum, so this bit lies in that chunk's data.
  flipped[png.size() - 20] ^= 1;
  EXPECT_FALSE(DecodeImage(flipped));
  EXPECT_FALSE(DecodeImage(png.substr(0, png.size() - 12))) << "no IEND";
  EXPECT_TRUE(DecodeImage(png));
}

}  // namespace
}  // namespace lumora
