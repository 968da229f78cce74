// Uploads frames through SDL's software renderer and reads the pixels back.
#include <SDL.h>

#include <gtest/gtest.h>

#include "platform/services/media/VideoTexture.h"

namespace lumora {
namespace {

// A renderer that draws into a surface, needing no window or display.
class VideoTextureTest : public testing::Test {
 protected:
  void SetUp() override {
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, 8, 4, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_TRUE(surface_);
    renderer_ = SDL_CreateSoftwareRenderer(surface_);
    ASSERT_TRUE(renderer_) << SDL_GetError();
  }
  void TearDown() override {
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (surface_) SDL_FreeSurface(surface_);
  }

  // A frame of `width` x `height` in "bgr0" with padded rows; pixel (x, y) gets the colour
  // red = 10x + y + base, green = 100, blue = 200 - base.
  static VideoFrame MakeFrame(int width, int height, uint8_t base, uint64_t serial) {
    VideoFrame frame;
    frame.width = width;
    frame.height = height;
    frame.stride = width * 4 + 12;
    frame.serial = serial;
    frame.pixels.assign(static_cast<size_t>(frame.stride) * height, 0xEE);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        uint8_t* p = frame.pixels.data() + y * frame.stride + x * 4;
        p[0] = static_cast<uint8_t>(200 - base);
        p[1] = 100;
        p[2] = static_cast<uint8_t>(10 * x + y + base);
        p[3] = 0;
      }
    }
    return frame;
  }

  // Draws the texture 1:1 at the origin and returns pixel (x, y) as 0xRRGGBB.
  uint32_t Drawn(VideoTexture& texture, int x, int y) {
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_Rect dst{0, 0, texture.Width(), texture.Height()};
    EXPECT_EQ(SDL_RenderCopy(renderer_, texture.Texture(), nullptr, &dst), 0) << SDL_GetError();
    SDL_Rect at{x, y, 1, 1};
    uint32_t pixel = 0;
    EXPECT_EQ(SDL_RenderReadPixels(renderer_, &at, SDL_PIXELFORMAT_ARGB8888, &pixel, 4), 0);
    return pixel & 0xFFFFFF;
  }

  static uint32_t Rgb(int r, int g, int b) { return (r << 16) | (g << 8) | b; }

  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
};

TEST_F(VideoTextureTest, UploadsBgr0RowsWithTheirStride) {
  VideoTexture texture(renderer_);
  EXPECT_EQ(texture.Texture(), nullptr);
  ASSERT_TRUE(texture.Update(MakeFrame(6, 3, 0, 1)).ok());
  ASSERT_NE(texture.Texture(), nullptr);
  EXPECT_EQ(Drawn(texture, 0, 0), Rgb(0, 100, 200));
  EXPECT_EQ(Drawn(texture, 5, 0), Rgb(50, 100, 200));
  EXPECT_EQ(Drawn(texture, 3, 2), Rgb(32, 100, 200));
}

TEST_F(VideoTextureTest, UploadsOnlyNewFramesAndFollowsSizeChanges) {
  VideoTexture texture(renderer_);
  ASSERT_TRUE(texture.Update(MakeFrame(6, 3, 0, 1)).ok());
  SDL_Texture* first = texture.Texture();

  // The same serial is the frame already shown, whatever its bytes.
  ASSERT_TRUE(texture.Update(MakeFrame(6, 3, 5, 1)).ok());
  EXPECT_EQ(Drawn(texture, 0, 0), Rgb(0, 100, 200));
  ASSERT_TRUE(texture.Update(MakeFrame(6, 3, 5, 2)).ok());
  EXPECT_EQ(Drawn(texture, 0, 0), Rgb(5, 100, 195));
  EXPECT_EQ(texture.Texture(), first) << "same size, yet the texture was remade";

  ASSERT_TRUE(texture.Update(MakeFrame(4, 2, 0, 3)).ok());
  EXPECT_EQ(texture.Width(), 4);
  EXPECT_EQ(texture.Height(), 2);
  EXPECT_EQ(Drawn(texture, 3, 1), Rgb(31, 100, 200));
}

TEST_F(VideoTextureTest, RejectsFramesWhoseBufferIsTooSmall) {
  VideoTexture texture(renderer_);
  VideoFrame frame = MakeFrame(6, 3, 0, 1);
  frame.pixels.resize(frame.pixels.size() - 1);
  EXPECT_FALSE(texture.Update(frame).ok());
  frame = MakeFrame(6, 3, 0, 1);
  frame.stride = 6 * 4 - 4;
  EXPECT_FALSE(texture.Update(frame).ok());
  EXPECT_EQ(texture.Texture(), nullptr);
  // A frame before the first one (serial 0) is nothing to show.
  EXPECT_TRUE(texture.Update(VideoFrame{}).ok());
  EXPECT_EQ(texture.Texture(), nullptr);
}

}  // namespace
}  // namespace lumora
