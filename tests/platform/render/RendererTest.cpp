/*
 * Draws small known scenes and pictures and checks single pixels, so that coordinates, clipping,
 * slicing and glyphs are judged by what comes out. The SDL tests upload a texture, draw between
 * BeginFrame and EndFrame and read the pixels back afterwards. The cache tests use a renderer
 * without output, because there only the number of entries and who holds them matter. Fonts and
 * built-in pictures come from shared objects that outlive a test, so a change made to one stays in
 * force for later tests in the same process. Renderer checks count y from the bottom, image checks
 * from the top.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/render/BuiltinImages.h"
#include "platform/render/FontLibrary.h"
#include "platform/render/NullRenderer.h"
#include "platform/render/SdlRenderer.h"
#include "support/Pixels.h"
#include "support/TempDir.h"

namespace lumora::render {
namespace {

using test::ExpectColor;
using test::PixelAt;

TEST(SdlRenderer, WindowOnOffscreenDriverDrawsRectsTexturesAndClipsWithYUp) {
  // The last argument 0 leaves a driver alone that is already set in the environment, so the test
  // can still be run in a visible window.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  auto made = SdlRenderer::CreateWindowed({.width = 64, .height = 48});
  ASSERT_TRUE(made) << made.message();
  SdlRenderer& r = **made;
  EXPECT_EQ(r.OutputSize(), (Vec2{64, 48}));

  // Two texels of different colours show which half of the texture a source rectangle picks.
  Image checker(2, 1);
  checker.Set(0, 0, Rgb8(255, 0, 0));
  checker.Set(1, 0, Rgb8(0, 0, 255));
  auto texture = r.TextureFor("checker", checker);
  ASSERT_TRUE(texture);

  r.BeginFrame(Color::Black());
  r.FillRect({0, 0, 10, 10}, Rgb8(0, 255, 0));  // bottom-left corner
  // Only the right (blue) texel, stretched over 8x8 pixels.
  r.DrawTexture(*texture, {1, 0, 1, 1}, {20, 20, 8, 8}, Color::White());
  // The clip spans x 40 to 45 and the fill x 30 to 60. Only their overlap may turn white, so x=42
  // is white while 35 and 50, both inside the fill, stay black.
  r.PushClip({40, 0, 5, 48});
  r.FillRect({30, 0, 30, 48}, Color::White());
  r.PopClip();
  r.EndFrame();

  auto pixels = r.ReadPixels();
  ASSERT_TRUE(pixels) << pixels.message();
  ExpectColor(PixelAt(*pixels, 2, 2), Rgb8(0, 255, 0), "fill at bottom-left");
  // With y counted downwards the green square would cover y 38 to 48 and this pixel would be
  // green.
  ExpectColor(PixelAt(*pixels, 2, 40), Color::Black(), "nothing at top-left");
  ExpectColor(PixelAt(*pixels, 24, 24), Rgb8(0, 0, 255), "source sub-rectangle");
  ExpectColor(PixelAt(*pixels, 42, 10), Color::White(), "inside clip");
  ExpectColor(PixelAt(*pixels, 35, 10), Color::Black(), "left of clip");
  ExpectColor(PixelAt(*pixels, 50, 10), Color::Black(), "right of clip");
  // Two fills and one texture make three; setting and removing the clip adds no draw call.
  EXPECT_EQ(r.LastFrameStats().drawCalls, 3);

  test::TempDir dir;
  const std::string path = dir.File("shot.png");
  ASSERT_TRUE(r.Screenshot(path));
  auto back = LoadImageFile(path);
  ASSERT_TRUE(back) << back.message();
  EXPECT_EQ(back->width, 64);
  ExpectColor(PixelAt(*back, 2, 2), Rgb8(0, 255, 0), "PNG round trip");
}

// The same shape is built in two ways, by the renderer and on the CPU, and both are probed at
// matching points.
TEST(SdlRenderer, NineSliceKeepsCornersAndStretchesCentre) {
  auto made = SdlRenderer::CreateOffscreen(200, 100);
  ASSERT_TRUE(made) << made.message();
  SdlRenderer& r = **made;
  Image rounded = MakeRoundedRect(96, 96, 32);
  auto texture = r.TextureFor("rounded", rounded);
  r.BeginFrame(Color::Black());
  r.DrawNineSlice(*texture, rounded.border, {0, 0, 96, 96}, {0, 0, 200, 100}, Color::White());
  r.EndFrame();
  auto pixels = r.ReadPixels();
  ASSERT_TRUE(pixels);
  // The arc's centre is at (32, 32) and its radius is 32. This pixel lies about 44 away from the
  // centre, so it is outside the shape.
  ExpectColor(PixelAt(*pixels, 1, 1), Color::Black(), "rounded corner stays transparent");
  ExpectColor(PixelAt(*pixels, 100, 50), Color::White(), "centre filled");
  ExpectColor(PixelAt(*pixels, 100, 1), Color::White(), "edge middle filled");
  // The corner keeps its 32 px radius rather than stretching to the 200 px width.
  ExpectColor(PixelAt(*pixels, 32, 32), Color::White(), "inside the corner arc");

  // Composed on the CPU at the target size (what software drawing uses), the same shape.
  Image composed = ComposeScaled(rounded, {0, 0, 96, 96}, rounded.border, 200, 100);
  ASSERT_EQ(composed.width, 200);
  // Index 3 is the alpha byte: 0 is fully transparent, 255 fully opaque.
  EXPECT_EQ(composed.At(1, 1)[3], 0) << "corner";
  EXPECT_EQ(composed.At(198, 98)[3], 0) << "opposite corner";
  EXPECT_EQ(composed.At(100, 50)[3], 255) << "centre";
  EXPECT_EQ(composed.At(100, 1)[3], 255) << "edge middle";
  EXPECT_EQ(composed.At(32, 32)[3], 255) << "inside the arc";
  // Two borders of 32 need 64 pixels but only 40 are there, so the corners cannot keep their size.
  Image half = ComposeScaled(rounded, {0, 0, 96, 96}, rounded.border, 40, 40);
  EXPECT_EQ(half.At(0, 0)[3], 0) << "corners shrink together when the target is small";
  EXPECT_EQ(half.At(20, 20)[3], 255);
}

TEST(TextureCache, ReleaseUnusedDropsOnlyUnheldTextures) {
  NullRenderer r;
  Image image(2, 2);
  // Keeping the returned pointer is what marks the texture as in use; the next call drops its
  // result, so only the cache still knows "loose".
  auto held = r.TextureFor("held", image);
  r.TextureFor("loose", image);
  EXPECT_EQ(r.Textures().Size(), 2u);
  EXPECT_EQ(r.TextureFor("held", image), held) << "same key shares one texture";
  // The call returns how many textures it dropped: "loose" and nothing else.
  EXPECT_EQ(r.ReleaseUnusedAssets(), 1u);
  EXPECT_EQ(r.Textures().Size(), 1u);
  EXPECT_EQ(r.TextureFor("held", image), held);
  // An image without pixels gives no texture, so callers have to expect null.
  EXPECT_EQ(r.TextureFor("empty", Image{}), nullptr);
}

TEST(TextureCache, TransientEntriesExpireWhenUnheld) {
  NullRenderer r;
  auto make = [] { return Image(1, 1); };
  // The picture is passed as a function, and true marks the entry as transient, to be dropped
  // after some frames without a holder.
  auto held = r.TextureFor("a", make, true);
  r.TextureFor("b", make, true);
  // Age is counted in frames, so frames are run without drawing. The 40 extra ones leave room for
  // an expiry that does not fall exactly on the limit.
  for (int i = 0; i < TextureCache::kTransientFrames + 40; ++i) {
    r.BeginFrame(Color::Black());
    r.EndFrame();
  }
  EXPECT_EQ(r.Textures().Size(), 1u);
  EXPECT_TRUE(r.Textures().Find("a"));
}

TEST(FontLibrary, FindsComicNeueAndRasterisesWrappedText) {
  auto& fonts = FontLibrary::Shared();
  for (FontStyle style : {FontStyle::Normal, FontStyle::Bold, FontStyle::Italic}) {
    auto file = fonts.FindFontFile(style);
    ASSERT_TRUE(file) << file.message();
    EXPECT_NE(file->find("ComicNeue"), std::string::npos) << *file;
  }
  Image line = fonts.Rasterize("Hello world again", 32, FontStyle::Normal);
  Image wrapped = fonts.Rasterize("Hello world again", 32, FontStyle::Normal, 120);
  ASSERT_FALSE(line.Empty());
  ASSERT_FALSE(wrapped.Empty());
  EXPECT_LE(wrapped.width, 120);
  // Wrapped text needs at least two lines; the 4 pixels of slack allow for lines set slightly
  // closer than two separate pictures.
  EXPECT_GE(wrapped.height, 2 * line.height - 4) << "wrapped onto more lines";
  int opaque = 0;
  // Pixels are four bytes with alpha last, so starting at 3 and stepping by 4 visits only the
  // alpha values.
  for (size_t i = 3; i < line.rgba.size(); i += 4)
    opaque += line.rgba[i] > 128;
  EXPECT_GT(opaque, 100);
  EXPECT_TRUE(fonts.Rasterize("", 32, FontStyle::Normal).Empty());
}

TEST(FontLibrary, MissingFontFolderIsAnErrorNotACrash) {
  FontLibrary& fonts = FontLibrary::Shared();
  // The library is shared and this path is not put back, so the test spoils BoldItalic, a style no
  // other test here rasterises.
  fonts.SetFontFile(FontStyle::BoldItalic, "/nonexistent/font.otf");
  auto file = fonts.FindFontFile(FontStyle::BoldItalic);
  EXPECT_FALSE(file);
  EXPECT_TRUE(fonts.Rasterize("x", 20, FontStyle::BoldItalic).Empty());
}

TEST(BuiltinImages, StandardShapesHaveTheirSilhouettes) {
  auto& images = BuiltinImages::Shared();
  // One point that must be opaque and one that must be clear for each shape. The ring is probed on
  // its band at (64, 6) and in its hole at (64, 64), so a filled disc would fail.
  struct Case {
    const char* name;
    int insideX, insideY;  // top-left pixel coordinates
    int outsideX, outsideY;
  };
  for (const Case& c : std::vector<Case>{{"rounded_rect", 48, 48, 1, 1},
                                         {"circle", 64, 64, 2, 2},
                                         {"ring", 64, 6, 64, 64},
                                         {"star", 64, 66, 4, 120},
                                         {"heart", 64, 80, 64, 126},
                                         {"triangle_right", 40, 64, 110, 20}}) {
    auto image = images.Find(c.name);
    ASSERT_TRUE(image) << c.name;
    // The limits 250 and 5 instead of 255 and 0 leave room for slight smoothing.
    EXPECT_GT(image->At(c.insideX, c.insideY)[3], 250) << c.name << " inside";
    EXPECT_LT(image->At(c.outsideX, c.outsideY)[3], 5) << c.name << " outside";
  }
  // The heart lies wholly inside its texture: round lobes with the notch between them,
  // nothing cut flat at the top.
  auto heart = images.Find("heart");
  for (int x = 0; x < heart->width; ++x)
    ASSERT_LT(heart->At(x, 0)[3], 5) << "the top row is clear at " << x;
  EXPECT_GT(heart->At(38, 10)[3], 250) << "left lobe";
  EXPECT_GT(heart->At(90, 10)[3], 250) << "right lobe";
  // The notch lies at x=64, halfway between the lobes at 38 and 90 and in the same row, so a
  // flat-topped shape would fail here.
  EXPECT_LT(heart->At(64, 10)[3], 5) << "the notch";
  EXPECT_EQ(images.Find("rounded_rect")->border.left, 32);
  auto sky = images.Find("gradient_sky");
  EXPECT_LT(sky->Get(0, 0).r, sky->Get(0, sky->height - 1).r) << "light at the bottom";
  EXPECT_EQ(images.Find("no such image"), nullptr);
  // The pointers are compared, not the pixels: a second request must return the very same picture.
  EXPECT_EQ(images.Find("circle"), images.Find("circle")) << "generated once";
}

TEST(BuiltinImages, LettersAreDrawnFromTheFont) {
  auto a = BuiltinImages::Shared().Find("letter_A");
  auto seven = BuiltinImages::Shared().Find("digit_7");
  ASSERT_TRUE(a && seven);
  auto inked = [](const Image& image) {
    int n = 0;
    for (size_t i = 3; i < image.rgba.size(); i += 4)
      n += image.rgba[i] > 128;
    return n;
  };
  EXPECT_GT(inked(*a), 500);
  EXPECT_GT(inked(*seven), 300);
  // Ink alone would not tell the two apart if both were drawn as the same fallback glyph, so the
  // pixels are compared too.
  EXPECT_NE(a->rgba, seven->rgba);
}

}  // namespace
}  // namespace lumora::render
