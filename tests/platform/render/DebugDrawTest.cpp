/*
 * Checks, by reading back pixels of an offscreen renderer, that debug windows and labels are drawn
 * over the UI canvas and last for a single frame. The calls on the shared DebugDraw only queue
 * items, and the next frame of the bench draws and empties that queue. Code that wants to stay
 * visible therefore asks again in each frame, either directly or from an OnDraw handler.
 */
#include <gtest/gtest.h>

#include "platform/render/DebugDraw.h"
#include "platform/render/SdlRenderer.h"
#include "platform/ui/Graphic.h"
#include "support/UiFixture.h"

namespace lumora::render {
namespace {

constexpr int kWidth = 400, kHeight = 300;

class DebugDrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto renderer = SdlRenderer::CreateOffscreen(kWidth, kHeight);
    ASSERT_TRUE(renderer) << renderer.message();
    bench_ = std::make_unique<test::UiBench>(std::move(*renderer));
    // A blue canvas filling the screen, which the drawing must cover.
    Node* back = bench_->Rect("Back", nullptr, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    back->AddComponent<ui::Image>()->color = {0, 0, 1, 1};
  }

  Image Frame() {
    bench_->Frame();
    auto image = bench_->ui().Renderer().ReadPixels();
    EXPECT_TRUE(image);
    return image ? std::move(*image) : Image();
  }
  // Exact comparison: even a faint translucent layer over the canvas makes this false.
  static bool IsBlue(const Image& image, int x, int yFromTop) {
    const uint8_t* p = image.At(x, yFromTop);
    return p[0] == 0 && p[1] == 0 && p[2] == 255;
  }
  // Pixels of the region (top-left origin) that are nearly white.
  static int WhitePixels(const Image& image, int x0, int y0, int x1, int y1) {
    // The threshold of 200 accepts slightly blended glyph edges, while the blue canvas fails it on
    // red and green.
    int count = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const uint8_t* p = image.At(x, y);
        if (p[0] > 200 && p[1] > 200 && p[2] > 200) ++count;
      }
    return count;
  }

  std::unique_ptr<test::UiBench> bench_;
};

TEST_F(DebugDrawTest, WindowAndLabelDrawAboveTheCanvasOnlyInFramesThatAskForThem) {
  auto& draw = DebugDraw::Shared();
  draw.BeginWindow({50, 50, 300, 200}, "Interstitial && Banner IDS");
  draw.Label({30, 30, 240, 160}, "Inter ID :No_ID,\nBanner ID :No_ID,", Color::White(), 14);
  draw.EndWindow();
  // The window is the first item and the label the second; EndWindow adds none.
  ASSERT_EQ(draw.Pending().size(), 2u);
  // The label's position is relative to the window: 50 + 30 = 80 on both axes, with the size
  // unchanged.
  EXPECT_EQ(draw.Pending()[1].rect, (RectF{80, 80, 240, 160})) << "placed inside the window";

  Image asked = Frame();
  EXPECT_TRUE(draw.Pending().empty());
  EXPECT_TRUE(IsBlue(asked, 20, 20)) << "outside the window the canvas shows";
  EXPECT_FALSE(IsBlue(asked, 60, 200)) << "the window body covers the canvas";
  EXPECT_GT(WhitePixels(asked, 80, 80, 320, 120), 20) << "two lines of white text";
  EXPECT_GT(WhitePixels(asked, 56, 52, 340, 72), 10) << "the title";
  EXPECT_EQ(WhitePixels(asked, 80, 130, 320, 240), 0) << "nothing below the two lines";

  Image notAsked = Frame();
  EXPECT_TRUE(IsBlue(notAsked, 60, 200)) << "gone in a frame that did not ask";
}

TEST_F(DebugDrawTest, HandlersOfOnDrawDrawOnEveryPass) {
  auto& draw = DebugDraw::Shared();
  int passes = 0;
  const EventToken token = draw.OnDraw().Add([&] {
    ++passes;
    draw.BeginWindow({0, 0, 100, 100}, "");
    draw.EndWindow();
  });
  for (int i = 0; i < 3; ++i)
    EXPECT_FALSE(IsBlue(Frame(), 50, 50));
  // Three frames give three passes, so the handler runs once per frame and its window has to be
  // queued anew each time.
  EXPECT_EQ(passes, 3);
  // DebugDraw outlives this test and the handler refers to the local passes, so it must be removed
  // before the test returns.
  draw.OnDraw().Remove(token);
  EXPECT_TRUE(IsBlue(Frame(), 50, 50));
}

}  // namespace
}  // namespace lumora::render
