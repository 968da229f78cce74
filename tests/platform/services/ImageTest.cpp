#include "platform/services/image/Image.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/services/files/FileSystem.h"
#include "support/TempDir.h"

namespace lumora {
namespace {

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

}  // namespace
}  // namespace lumora
