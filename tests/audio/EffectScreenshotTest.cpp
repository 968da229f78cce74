// Each effect drawn for real (the offscreen software renderer of a headless screenshot):
// it shows around where it was played and nowhere near the far corner. The pictures are
// kept under the build folder's "effects" so that a person can look at them.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "audio/ParticleController.h"
#include "platform/render/Image.h"
#include "platform/ui/Graphic.h"
#include "scenes/EffectTemplates.h"
#include "support/UiFixture.h"

namespace {

using lumora::Color;
using lumora::Vec3;
namespace render = lumora::render;
namespace ui = lumora::ui;

// How many pixels of a box differ from the background colour.
int Changed(const render::Image& shot, Color background, int x0, int y0, int x1, int y1) {
  int count = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      // Screen y runs up, image rows down.
      Color c = shot.Get(x, shot.height - 1 - y);
      if (std::fabs(c.r - background.r) + std::fabs(c.g - background.g) +
              std::fabs(c.b - background.b) > 0.15f) {
        ++count;
      }
    }
  }
  return count;
}

TEST(EffectScreenshot, EachEffectShowsWhereItPlays) {
  struct Case {
    const char* tag;
    Vec3 at;
    Vec3 size;
    double after;  // seconds into the effect when the picture is taken
    int boxHalf;   // the half size of the box around `at` that must change
  };
  const Case cases[] = {
      {"drag", {960, 540, 0}, {}, 0.2, 120},
      {"pop", {960, 540, 0}, {}, 0.25, 120},
      {"blast_small", {960, 540, 0}, {}, 0.3, 250},
      {"music_notes", {960, 540, 0}, {1, 1, 1}, 0.25, 150},
      {"FountainLeft", {80, 60, 0}, {5, 5, 5}, 0.8, 400},
      {"FountainRight", {1840, 60, 0}, {5, 5, 5}, 0.8, 400},
      {"Celebration", {960, 1080, 0}, {5, 5, 5}, 0.9, 500},
  };
  const std::string folder = std::string(LUMORA_BUILD_DIR) + "/effects";
  std::filesystem::create_directories(folder);
  const Color background = render::Rgb8(40, 60, 110);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    lumora::test::UiBench bench;
    bench.ui().clearColor = background;
    scenes::RegisterEffectTemplates(bench.engine());
    ParticleController::Instance()->EmitParticle(c.tag, c.at, c.size, nullptr, 2);
    bench.engine().Advance(0.1 + c.after);
    const std::string path = folder + "/" + c.tag + ".png";
    ASSERT_TRUE(bench.ui().Screenshot(path));
    auto shot = render::LoadImageFile(path);
    ASSERT_TRUE(shot) << shot.message();
    const int x = static_cast<int>(c.at.x), y = static_cast<int>(c.at.y);
    const int near = Changed(*shot, background, std::max(0, x - c.boxHalf),
                             std::max(0, y - c.boxHalf), std::min(1920, x + c.boxHalf),
                             std::min(1080, y + c.boxHalf));
    EXPECT_GT(near, 200) << "the effect is not seen where it plays";
    // The corner farthest from the effect stays as it was.
    const int farX = x < 960 ? 1920 - 200 : 0, farY = y < 540 ? 1080 - 200 : 0;
    EXPECT_EQ(Changed(*shot, background, farX, farY, farX + 200, farY + 200), 0);
  }
}

}  // namespace
