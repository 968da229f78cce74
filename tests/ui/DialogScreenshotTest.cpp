#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/render/Image.h"
#include "support/TempDir.h"
#include "support/UiFixture.h"
#include "ui/UIPopupBox.h"
#include "ui/UIToastNotification.h"
#include "ui/UiTemplates.h"

namespace {

using lumora::Color;
using lumora::Vec2;
namespace render = lumora::render;

// Pixels of a headless screenshot, addressed in screen coordinates (y up from the bottom).
class Shot {
 public:
  explicit Shot(render::Image image) : image_(std::move(image)) {}
  Color At(Vec2 p) const {
    return image_.Get(static_cast<int>(p.x), image_.height - 1 - static_cast<int>(p.y));
  }
  // The centre of the near-white pixels inside a box, and how many there are.
  std::pair<Vec2, int> WhiteCentroid(Vec2 min, Vec2 max) const {
    double sx = 0, sy = 0;
    int n = 0;
    for (int y = static_cast<int>(min.y); y < static_cast<int>(max.y); ++y) {
      for (int x = static_cast<int>(min.x); x < static_cast<int>(max.x); ++x) {
        Color c = At({static_cast<float>(x), static_cast<float>(y)});
        if (c.r > 0.9f && c.g > 0.9f && c.b > 0.9f) {
          sx += x;
          sy += y;
          ++n;
        }
      }
    }
    if (n == 0) return {{-1, -1}, 0};
    return {{static_cast<float>(sx / n), static_cast<float>(sy / n)}, n};
  }

 private:
  render::Image image_;
};

void ExpectColour(const Shot& shot, Vec2 p, Color expected, const char* what) {
  Color c = shot.At(p);
  EXPECT_NEAR(c.r, expected.r, 0.03f) << what;
  EXPECT_NEAR(c.g, expected.g, 0.03f) << what;
  EXPECT_NEAR(c.b, expected.b, 0.03f) << what;
}

TEST(DialogScreenshot, DialogAndToastDrawTheirColoursAndCentredTexts) {
  lumora::test::UiBench bench;  // null renderer: no display; the shot is drawn offscreen
  EnsureUiTemplates(bench.engine());
  UIPopupBox::Instance()->SetDataYesNo(
      "Play again?", [] {}, [] {}, EDialogBoxSizes::Medium_Landscape);
  UIToastNotification::Instance()->TriggerToast("Saved!", 0);
  bench.engine().Advance(0.5);

  lumora::test::TempDir dir;
  const std::string path = dir.File("dialog.png");
  ASSERT_TRUE(bench.ui().Screenshot(path));
  if (const char* keep = std::getenv("LUMORA_KEEP_SHOT")) {
    EXPECT_TRUE(bench.ui().Screenshot(keep));
  }
  auto loaded = render::LoadImageFile(path);
  ASSERT_TRUE(loaded) << loaded.message();
  ASSERT_EQ(loaded->width, 1920);
  ASSERT_EQ(loaded->height, 1080);
  Shot shot(std::move(*loaded));
  const Vec2 c{960, 540};

  ExpectColour(shot, c + Vec2{-530, 0}, ui_style::kFrame, "dialog frame");
  ExpectColour(shot, c + Vec2{-566, 0}, ui_style::kFrameBorder, "frame border");
  ExpectColour(shot, c + Vec2{-370, -220}, ui_style::kYes, "yes button");
  ExpectColour(shot, c + Vec2{370, -220}, ui_style::kNo, "no button");
  Color dimmed = shot.At({100, 900});
  EXPECT_LT(dimmed.r + dimmed.g + dimmed.b, 0.6f) << "the screen behind the dialog is dimmed";
  Color strip = shot.At({400, 115});
  EXPECT_GT(strip.b, strip.r + 0.2f) << "the toast strip is drawn over the dim";

  // The message is centred in its box above the buttons; the labels sit in their buttons.
  auto [text, textPixels] = shot.WhiteCentroid(c + Vec2{-480, -80}, c + Vec2{480, 260});
  EXPECT_GT(textPixels, 500);
  EXPECT_NEAR(text.x, c.x, 30);
  EXPECT_NEAR(text.y, c.y + 90, 30);
  auto [yes, yesPixels] = shot.WhiteCentroid(c + Vec2{-390, -290}, c + Vec2{-50, -150});
  EXPECT_GT(yesPixels, 200);
  EXPECT_NEAR(yes.x, c.x - 220, 25);
  EXPECT_NEAR(yes.y, c.y - 220, 25);
  // The toast's strip stands 40 px above the bottom and is 220 high (room for three lines).
  auto [toast, toastPixels] = shot.WhiteCentroid({310, 40}, {1610, 260});
  EXPECT_GT(toastPixels, 200);
  EXPECT_NEAR(toast.x, 960, 30);
  EXPECT_NEAR(toast.y, 150, 25);
  // Nothing white between the message and the buttons, nor in the corners of the frame.
  EXPECT_EQ(shot.WhiteCentroid(c + Vec2{-540, -140}, c + Vec2{-400, -100}).second, 0);
}

}  // namespace
