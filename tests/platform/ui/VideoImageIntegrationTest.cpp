// A real clip played by libmpv into a video graphic of a headless UI, pictured by the
// screenshot path that headless runs use.
#include <chrono>

#include <gtest/gtest.h>

#include "platform/services/media/MediaPlayer.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/VideoImage.h"
#include "support/Pixels.h"
#include "support/TempDir.h"
#include "support/UiFixture.h"

namespace lumora::ui {
namespace {

using test::ExpectColor;
using test::PixelAt;

// Video colours pass through YUV: allow a few steps.
constexpr float kVideo = 0.06f;

TEST(VideoImagePlayback, AHeadlessScreenshotShowsTheClipLetterboxedInItsBox) {
  test::UiBench bench;
  // A 4:3 box of 960x720 at the screen's centre (x 480..1440, y 180..900): the 16:9 clip
  // fills 960x540 of it (y 270..810) with bars of 90 above and below.
  Node* node = bench.Box("Video", nullptr, {0, 0}, {960, 720});
  auto* image = node->AddComponent<VideoImage>();

  MediaPlayerOptions options;
  options.video = VideoOutput::Frames;
  options.networkTimeoutSeconds = 2;
  auto created = MediaPlayer::Create(options);
  ASSERT_TRUE(created) << created.message();
  MediaPlayer& player = **created;
  image->SetSurface(player.Surface());
  player.PollEachFrame(bench.engine());
  bool ready = false;
  player.SetEventHandler([&](const MediaEvent& e) {
    if (e.type == MediaEventType::FirstFrameReady) ready = true;
  });
  player.Open(std::string(LUMORA_MEDIA_FIXTURES) + "/halves_3s.mp4");

  // Once the video's size is known, frames are rendered at the size they are shown at.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!(ready && player.Frame().height == 540) && std::chrono::steady_clock::now() < deadline) {
    bench.Frame();
  }
  ASSERT_TRUE(ready);
  ASSERT_EQ(player.Frame().height, 540);
  EXPECT_EQ(player.Frame().width, 960);

  test::TempDir dir;
  ASSERT_TRUE(bench.ui().Screenshot(dir.File("video.png")));
  auto shot = render::LoadImageFile(dir.File("video.png"));
  ASSERT_TRUE(shot) << shot.message();
  ExpectColor(PixelAt(*shot, 700, 540), render::Rgb8(255, 0, 0), "left half: red", kVideo);
  ExpectColor(PixelAt(*shot, 1200, 540), render::Rgb8(0, 0, 255), "right half: blue", kVideo);
  ExpectColor(PixelAt(*shot, 700, 275), render::Rgb8(255, 0, 0), "bottom row of the frame", kVideo);
  ExpectColor(PixelAt(*shot, 700, 230), render::Rgb8(0, 0, 0), "bar below", kVideo);
  ExpectColor(PixelAt(*shot, 1200, 850), render::Rgb8(0, 0, 0), "bar above", kVideo);
  ExpectColor(PixelAt(*shot, 300, 540), bench.ui().clearColor, "outside the box", kVideo);

  // Half faded by a group above: frame and bars halfway to what lies underneath.
  Node* panel = bench.Box("Panel", nullptr, {0, 0}, {1920, 1080});
  node->SetParent(panel);
  panel->AddComponent<CanvasGroup>()->alpha = 0.5f;
  bench.Frame();
  ASSERT_TRUE(bench.ui().Screenshot(dir.File("faded.png")));
  auto faded = render::LoadImageFile(dir.File("faded.png"));
  ASSERT_TRUE(faded) << faded.message();
  const Color clear = bench.ui().clearColor;
  ExpectColor(PixelAt(*faded, 700, 540), {(1 + clear.r) / 2, clear.g / 2, clear.b / 2, 1},
              "faded red", kVideo);
  ExpectColor(PixelAt(*faded, 700, 230), {clear.r / 2, clear.g / 2, clear.b / 2, 1}, "faded bar",
              kVideo);
}

}  // namespace
}  // namespace lumora::ui
