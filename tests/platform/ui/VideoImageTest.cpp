// The video graphic on synthetic frames: what it uploads to each renderer, where it puts
// the frame and its bars, and how a fade reaches it.
#include <gtest/gtest.h>

#include "platform/render/SdlRenderer.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/VideoImage.h"
#include "support/Pixels.h"
#include "support/TempDir.h"
#include "support/UiFixture.h"

namespace lumora::ui {
namespace {

using test::ExpectColor;
using test::PixelAt;

using render::Rgb8;

// A "bgr0" frame whose left half is red and right half blue, rows padded past the width.
void Fill(VideoFrame& frame, int width, int height, uint64_t serial) {
  frame.width = width;
  frame.height = height;
  frame.stride = width * 4 + 16;
  frame.serial = serial;
  frame.pixels.assign(static_cast<size_t>(frame.stride) * height, 0x77);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* p = frame.pixels.data() + y * frame.stride + x * 4;
      const bool left = x < width / 2;
      p[0] = left ? 0 : 255;  // B
      p[1] = 0;               // G
      p[2] = left ? 255 : 0;  // R
      p[3] = 0;
    }
  }
}

struct Scene {
  explicit Scene(std::unique_ptr<render::Renderer> renderer =
                     std::make_unique<render::NullRenderer>(render::Vec2{1920, 1080}))
      : bench(std::move(renderer)) {
    node = bench.Box("Video", nullptr, {0, 0}, {800, 400});
    image = node->AddComponent<VideoImage>();
    surface = std::make_shared<VideoSurface>();
    image->SetSurface(surface);
  }
  test::UiBench bench;
  Node* node;
  VideoImage* image;
  std::shared_ptr<VideoSurface> surface;
};

TEST(VideoImageUploads, OnlyNewSerialsAreUploadedIntoOneTexturePerSize) {
  Scene scene;
  render::Renderer& renderer = scene.bench.ui().Renderer();
  scene.bench.Frame(2);
  EXPECT_EQ(renderer.TotalUploads(), 0u) << "nothing to upload before the first frame";
  EXPECT_EQ(renderer.TotalTexturesCreated(), 0u);
  EXPECT_EQ(scene.surface->boxWidth.load(), 800) << "the player is told the shown size";
  EXPECT_EQ(scene.surface->boxHeight.load(), 400);

  Fill(scene.surface->frame, 64, 32, 1);
  scene.bench.Frame(3);
  EXPECT_EQ(renderer.TotalUploads(), 1u) << "a frame already shown is not uploaded again";
  EXPECT_EQ(renderer.TotalTexturesCreated(), 1u);

  for (uint64_t serial = 2; serial <= 10; ++serial) {
    Fill(scene.surface->frame, 64, 32, serial);
    scene.bench.Frame();
  }
  EXPECT_EQ(renderer.TotalUploads(), 10u);
  EXPECT_EQ(renderer.TotalTexturesCreated(), 1u) << "the texture is refilled, not remade";

  Fill(scene.surface->frame, 32, 16, 11);
  scene.bench.Frame();
  EXPECT_EQ(renderer.TotalTexturesCreated(), 2u) << "a new size needs a new texture";
  EXPECT_EQ(renderer.TotalUploads(), 11u);

  // A screenshot of a headless run draws with a renderer of its own, which gets its own
  // texture; the window's is not uploaded again.
  test::TempDir dir;
  ASSERT_TRUE(scene.bench.ui().Screenshot(dir.File("shot.png")));
  scene.bench.Frame();
  EXPECT_EQ(renderer.TotalUploads(), 11u);
}

TEST(VideoImageLayout, LetterboxKeepsTheAspectAndCentres) {
  struct Case {
    const char* name;
    RectF box;
    int w, h;
    RectF expected;
    Vec2 alignment{0.5f, 0.5f};
  };
  const Case cases[] = {
      {"wide frame in a square: bars above and below", {0, 0, 400, 400}, 1280, 720, {0, 88, 400, 225}},
      {"tall frame in a wide box: bars at the sides", {10, 20, 400, 200}, 100, 200, {160, 20, 100, 200}},
      {"same aspect fills the box", {5, 5, 320, 180}, 640, 360, {5, 5, 320, 180}},
      {"no frame yet: the box", {0, 0, 50, 60}, 0, 0, {0, 0, 50, 60}},
      {"portrait: the frame at the top (y up)", {0, 0, 1080, 2340}, 1920, 1080, {0, 1732, 1080, 608},
       {0.5f, 1}},
      {"aligned left", {10, 20, 400, 200}, 100, 200, {10, 20, 100, 200}, {0, 0.5f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(VideoImage::Letterbox(c.box, c.w, c.h, c.alignment), c.expected);
  }
}

TEST(VideoImageDrawing, FrameSitsBetweenBarsAndFadesWithItsGroup) {
  // 1920x1080 screen; the 800x400 box is centred: x 560..1360, y 340..740. A square frame
  // fills 400x400 in the middle (x 760..1160) with bars on both sides.
  Scene scene;
  Fill(scene.surface->frame, 100, 100, 1);
  test::TempDir dir;
  const Color clear = scene.bench.ui().clearColor;

  ASSERT_TRUE(scene.bench.ui().Screenshot(dir.File("opaque.png")));
  auto shot = render::LoadImageFile(dir.File("opaque.png"));
  ASSERT_TRUE(shot) << shot.message();
  ExpectColor(PixelAt(*shot, 800, 540), Rgb8(255, 0, 0), "left half of the frame");
  ExpectColor(PixelAt(*shot, 1120, 540), Rgb8(0, 0, 255), "right half of the frame");
  ExpectColor(PixelAt(*shot, 600, 540), Rgb8(0, 0, 0), "left bar");
  ExpectColor(PixelAt(*shot, 1300, 700), Rgb8(0, 0, 0), "right bar");
  ExpectColor(PixelAt(*shot, 500, 540), clear, "outside the box");

  scene.node->AddComponent<CanvasGroup>()->alpha = 0.5f;
  ASSERT_TRUE(scene.bench.ui().Screenshot(dir.File("faded.png")));
  auto faded = render::LoadImageFile(dir.File("faded.png"));
  ASSERT_TRUE(faded) << faded.message();
  auto half = [&](Color c) {
    return Color{(c.r + clear.r) / 2, (c.g + clear.g) / 2, (c.b + clear.b) / 2, 1};
  };
  ExpectColor(PixelAt(*faded, 800, 540), half(Rgb8(255, 0, 0)), "faded frame");
  ExpectColor(PixelAt(*faded, 600, 540), half(Rgb8(0, 0, 0)), "faded bar");
}

}  // namespace
}  // namespace lumora::ui
