/*
 * Draws a whole page of widgets through the SDL renderer and checks the result by reading colours
 * back from saved screenshots. The fixture builds the page and runs one frame. The tests then take
 * rectangles from the live nodes and sample the picture at points derived from them, so layout and
 * drawing are checked against each other. The second test also taps and scrolls before it takes
 * its picture.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/render/SdlRenderer.h"
#include "platform/ui/Button.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Toggle.h"
#include "support/UiFixture.h"

namespace lumora::ui {
namespace {

using render::Rgb8;

constexpr Color kRed = Rgb8(235, 64, 52);
constexpr Color kGreen = Rgb8(46, 190, 90);
constexpr Color kYellow = Rgb8(255, 214, 10);
constexpr Color kWhite{1, 1, 1, 1};
constexpr Color kNavy = Rgb8(20, 30, 90);

// Sum of the differences in red, green and blue, from 0 to 3, with alpha left out. Red against
// white gives (20 + 191 + 203) / 255, about 1.62, so a limit of 0.05 accepts only near matches.
float Distance(Color a, Color b) {
  return std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b);
}

Image* AddImage(Node* n, const char* sprite, Color color, Image::Type type = Image::Type::Simple) {
  auto* image = n->AddComponent<Image>();
  if (sprite) image->sprite = Sprite::Builtin(sprite);
  image->type = type;
  image->color = color;
  return image;
}

Text* AddText(Node* n, const std::string& s, int size, Color color) {
  auto* t = n->AddComponent<Text>();
  t->SetText(s);
  t->fontSize = size;
  t->color = color;
  t->fontStyle = render::FontStyle::Bold;
  return t;
}

// A 1280 x 720 window on SDL's offscreen driver: an image, a text, a button, a toggle and a
// scroll list of 50 items, drawn by the software renderer and saved as PNG.
class Showcase : public ::testing::Test {
 protected:
  void SetUp() override {
    // SDL reads this variable when its video system starts, so it must be set before the window is
    // created.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    auto window = render::SdlRenderer::CreateWindowed({.width = 1280, .height = 720});
    ASSERT_TRUE(window) << window.message();
    bench_ = std::make_unique<test::UiBench>(std::move(*window));
    auto& b = *bench_;
    Node* background = b.Rect("Background", nullptr, {0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {});
    AddImage(background, "gradient_sky", kWhite);

    title_ = b.Rect("Title", nullptr, {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -40}, {900, 160});
    AddText(title_, "Songs and Rhymes", 96, kNavy);

    // Sizes are in reference pixels of a 1920 wide layout and shrink by 1280 / 1920 = 2/3 on this
    // window: 60 from the left becomes 40, and 420 x 160 becomes 280 x about 107.
    button_ = b.Rect("Play", nullptr, {0, 1}, {0, 1}, {0, 1}, {60, -240}, {420, 160});
    AddImage(button_, "rounded_rect", kRed, Image::Type::Sliced);
    button_->AddComponent<Button>()->onClick.Add([this] { ++clicks_; });
    Node* label = b.Rect("Label", button_, {0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {});
    AddText(label, "Play", 72, kWhite);

    Node* toggleNode = b.Rect("Toggle", nullptr, {1, 1}, {1, 1}, {1, 1}, {-60, -240}, {160, 160});
    AddImage(toggleNode, "rounded_rect", kWhite, Image::Type::Sliced);
    check_ = b.Box("Check", toggleNode, {0, 0}, {110, 110});
    toggle_ = toggleNode->AddComponent<Toggle>();
    // The toggle shows and hides this graphic. When it is off, only the white box of the toggle
    // node remains, which the second test looks for.
    toggle_->graphic = AddImage(check_, "circle", kGreen);
    toggle_->SetIsOn(true);

    Node* list = b.Rect("List", nullptr, {0, 0}, {1, 0}, {0.5f, 0}, {0, 60}, {-240, 360});
    AddImage(list, "rounded_rect", Rgb8(255, 255, 255, 120), Image::Type::Sliced);
    auto* scroll = list->AddComponent<ScrollView>();
    Node* viewport = b.Rect("Viewport", list, {0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {-40, -40});
    // 50 items at a step of 300 (280 wide plus a spacing of 20) make 15000. The viewport is 1920 -
    // 240 - 40 = 1640 wide, so only about six items are in view at once.
    Node* content = b.Rect("Content", viewport, {0, 0}, {0, 1}, {0, 0.5f}, {}, {50 * 300, 0});
    auto* layout = content->AddComponent<HorizontalLayoutGroup>();
    layout->spacing = 20;
    layout->padding = {20, 0, 20, 0};
    for (int i = 0; i < 50; ++i) {
      Node* item = b.Box(std::to_string(i), content, {}, {280, 280});
      AddImage(item, "rounded_rect", kYellow, Image::Type::Sliced);
      item->AddComponent<Button>();
      AddText(b.Rect("Number", item, {0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {}), std::to_string(i), 120,
              kNavy);
    }
    scroll->SetContent(RectTransform::Find(content));
    scroll->SetViewport(RectTransform::Find(viewport));
    scroll_ = scroll;
    viewport_ = viewport;
    // Gives the layout a frame to place the items before a test reads their rectangles.
    b.Frame();
  }

  // The PNG as written, and a colour at a screen point (y up).
  render::Image Shot(const std::string& name) {
    auto path = std::filesystem::path(LUMORA_BUILD_DIR) / name;
    Status written = bench_->ui().Screenshot(path.string());
    EXPECT_TRUE(written) << written.message();
    auto image = render::LoadImageFile(path.string());
    EXPECT_TRUE(image) << image.message();
    // The ASSERT macros return without a value and cannot be used in this function, so a failed
    // load ends in an empty image. The first test stops on that at its size checks.
    return image ? std::move(*image) : render::Image{};
  }
  static Color At(const render::Image& image, Vec2 p) {
    // Image rows count down from the top while y counts up: in a 720 high shot, y 715 reads row 4.
    // Fractions are cut off, and p must lie inside the image because nothing here checks its
    // range.
    return image.Get(static_cast<int>(p.x), image.height - 1 - static_cast<int>(p.y));
  }
  static Vec2 Centre(Node* n) { return RectTransform::Find(n)->WorldRect().Center(); }

  std::unique_ptr<test::UiBench> bench_;
  Node* title_ = nullptr;
  Node* button_ = nullptr;
  Node* check_ = nullptr;
  Node* viewport_ = nullptr;
  Toggle* toggle_ = nullptr;
  ScrollView* scroll_ = nullptr;
  int clicks_ = 0;
};

TEST_F(Showcase, DrawsEachPieceWhereItsRectangleIs) {
  render::Image shot = Shot("showcase.png");
  ASSERT_EQ(shot.width, 1280);
  ASSERT_EQ(shot.height, 720);

  // Background gradient: light blue at the top, paler at the bottom.
  Color top = At(shot, {640, 715}), low = At(shot, {4, 4});
  EXPECT_LT(Distance(top, Rgb8(92, 190, 255)), 0.15f);
  EXPECT_GT(low.r, top.r);

  // The button: red body (left of its label), rounded corner shows the background.
  RectF button = RectTransform::Find(button_)->WorldRect();
  EXPECT_NEAR(button.x, 40, 0.5) << "60 reference px at a 2/3 scale";
  EXPECT_LT(Distance(At(shot, {button.x + 12, button.Center().y}), kRed), 0.05f);
  EXPECT_GT(Distance(At(shot, {button.x + 1, button.YMax() - 1}), kRed), 0.3f);
  // The sky sample comes from near the top of the window and the gradient has moved on a little at
  // the button's height, hence the wider limit.
  EXPECT_LT(Distance(At(shot, {button.x + 1, button.YMax() - 1}), top), 0.3f);

  // The label is drawn in white over the red, the title in navy over the sky.
  auto count = [&](RectF r, Color c) {
    int n = 0;
    for (int y = static_cast<int>(r.y); y < static_cast<int>(r.YMax()); ++y) {
      for (int x = static_cast<int>(r.x); x < static_cast<int>(r.XMax()); ++x) {
        // Only nearly pure colour counts. Smoothed glyph edges fall outside the 0.1, so the totals
        // below are compared with low minimums and not with exact figures.
        n += Distance(At(shot, {static_cast<float>(x), static_cast<float>(y)}), c) < 0.1f;
      }
    }
    return n;
  };
  EXPECT_GT(count(button, kWhite), 300) << "label pixels";
  EXPECT_GT(count(RectTransform::Find(title_)->WorldRect(), kNavy), 1500) << "title pixels";

  // The toggle is on: its check mark is green.
  EXPECT_LT(Distance(At(shot, Centre(check_)), kGreen), 0.05f);

  // The list: items are yellow inside the viewport; beyond its right edge nothing of the
  // 50 items is drawn although the content continues there.
  RectF view = RectTransform::Find(viewport_)->WorldRect();
  // The item starts about 13 pixels in (20 x 2/3), so 20 is just inside it. Going 60 up stays
  // within its half height of 93 but clears the number, whose font is 80 pixels high on screen.
  Color firstItem = At(shot, {view.x + 20, view.Center().y + 60});
  EXPECT_LT(Distance(firstItem, kYellow), 0.05f);
  // The viewport ends about 13 pixels before the list does, so 8 past its edge is still on the
  // list's own pale panel.
  Color pastViewport = At(shot, {view.XMax() + 8, view.Center().y});
  EXPECT_GT(Distance(pastViewport, kYellow), 0.3f) << "clipped by the viewport";
  EXPECT_LT(bench_->ui().Renderer().LastFrameStats().drawCalls, 150)
      << "items outside the viewport are culled";
}

TEST_F(Showcase, TapsAndScrollingChangeWhatIsDrawn) {
  // Kept from the time the mark is still shown. The same point is tapped now and sampled in the
  // later screenshot.
  Vec2 check = Centre(check_);
  bench_->Tap(check);
  EXPECT_FALSE(toggle_->IsOn());
  bench_->Tap(Centre(button_));
  EXPECT_EQ(clicks_, 1);

  scroll_->SetHorizontalNormalizedPosition(1);
  bench_->Frame();
  render::Image shot = Shot("showcase_scrolled.png");
  EXPECT_LT(Distance(At(shot, check), kWhite), 0.05f) << "check mark hidden: white box";
  Node* last = viewport_->Find("Content")->Find("49");
  RectF lastRect = RectTransform::Find(last)->WorldRect();
  EXPECT_LE(lastRect.XMax(), RectTransform::Find(viewport_)->WorldRect().XMax() + 1)
      << "the end of the list is in view";
  // The number's text covers the centre of the item, yet the hit must resolve to the item node,
  // which carries the Button.
  EXPECT_EQ(bench_->ui().HitTest(lastRect.Center()), last);
  EXPECT_LT(Distance(At(shot, {lastRect.x + 6, lastRect.Center().y + 60}), kYellow), 0.05f);
}

}  // namespace
}  // namespace lumora::ui
