/*
 * Checks that a renderer presents a frame only when it differs visibly from the one before, and
 * that repainting just the changed parts gives the same pixels as drawing everything. Scene issues
 * the same sequence of draws each time, so a test changes one field, draws again and looks at the
 * frame statistics or the damaged area. The comparison is always with the last frame drawn, which
 * makes the order of the draws part of each test. The null renderer is enough for the decisions,
 * and two SDL renderers are compared for the pixels.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/render/NullRenderer.h"
#include "platform/render/SdlRenderer.h"

namespace lumora::render {
namespace {

// A small scene the cases below change one thing of at a time.
struct Scene {
  Color clear = Rgb8(10, 20, 30);
  RectF box{10, 10, 40, 30};
  Color boxColor = Rgb8(200, 0, 0);
  std::shared_ptr<Texture> picture;
  RectF pictureAt{60, 20, 32, 32};
  Color pictureTint = Color::White();
  std::optional<RectF> clip;
  // Adds a draw in the middle of the list, so the ones after it shift by one place.
  bool extraFill = false;
  bool cover = false;

  void Draw(Renderer& r) const {
    r.BeginFrame(clear);
    r.FillRect(box, boxColor);
    if (clip) r.PushClip(*clip);
    r.DrawTexture(*picture, {0, 0, 8, 8}, pictureAt, pictureTint);
    if (clip) r.PopClip();
    if (extraFill) r.FillRect({100, 60, 10, 10}, Rgb8(0, 0, 255, 128));
    r.FillRect({0, 90, 160, 10}, Rgb8(255, 255, 255, 200));  // over everything
    // The right edge lies at 80.5, so the cover fills pixel column 80 only by half and fully hides
    // just what lies to the left of it.
    if (cover) r.FillRect({0, 0, 80.5f, 100}, Rgb8(0, 128, 0));
    r.EndFrame();
  }
};

Image Checker(int size, Color a, Color b) {
  Image image(size, size);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x)
      image.Set(x, y, (x + y) % 2 ? a : b);
  }
  return image;
}

TEST(Repaint, AnUnchangedFrameIsNotPresentedAndEachKindOfChangeIs) {
  NullRenderer r({160, 100});
  Scene scene;
  scene.picture = r.TextureFor("picture", Checker(8, Color::White(), Color::Black()));
  auto video = r.CreateStreamingTexture(8, 8);
  ASSERT_TRUE(video);
  // An 8 by 8 picture with four bytes per pixel, which makes the row length passed below 8 * 4 =
  // 32.
  std::vector<uint8_t> frame(8 * 8 * 4, 0x80);

  struct Case {
    const char* change;
    std::function<void(Scene&)> apply;
  };
  // The changes pile up on one scene, so each case is compared with the result of the case before
  // it and not with the original scene.
  const std::vector<Case> cases = {
      {"a rectangle moved", [](Scene& s) { s.box.x += 1; }},
      {"a rectangle moved by a fraction", [](Scene& s) { s.box.y += 0.25f; }},
      {"a colour changed", [](Scene& s) { s.boxColor.g = 0.5f; }},
      {"opacity changed", [](Scene& s) { s.pictureTint.a = 0.5f; }},
      {"a clip appeared", [](Scene& s) { s.clip = RectF{60, 20, 16, 32}; }},
      {"a draw was added", [](Scene& s) { s.extraFill = true; }},
      {"the clear colour changed", [](Scene& s) { s.clear = Rgb8(0, 0, 0); }},
      {"another texture under the same key",
       [&r](Scene& s) {
         r.ReleaseUnusedAssets();
         // The scene's handle has to go before the second release, or TextureFor would return the
         // texture still kept under the key. The new texture has identical pixels, so the change
         // is noticed by the texture's identity and not by its content.
         s.picture.reset();
         r.ReleaseUnusedAssets();
         s.picture = r.TextureFor("picture", Checker(8, Color::White(), Color::Black()));
       }},
      {"a video frame arrived",
       [&](Scene& s) {
         s.picture = video;
         // The bytes are the same at each upload. Filling the texture counts as a change by
         // itself, without a comparison of the pixels.
         ASSERT_TRUE(r.UpdateStreaming(*video, {frame.data(), 8, 8, 32}));
       }},
      {"the same video texture refilled",
       [&](Scene&) { ASSERT_TRUE(r.UpdateStreaming(*video, {frame.data(), 8, 8, 32})); }},
      {"the screen was resized", [&r](Scene&) { r.SetOutputSize({200, 100}); }},
      {"the window asked for a repaint", [&r](Scene&) { r.Invalidate(); }},
  };
  // Gives the first case a previous frame to be compared with.
  scene.Draw(r);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    // Draws the scene unchanged first, so the present counted below can only come from this case's
    // change.
    scene.Draw(r);
    EXPECT_FALSE(r.LastFrameStats().presented) << "nothing changed yet";
    const uint64_t presents = r.TotalPresents();
    c.apply(scene);
    scene.Draw(r);
    EXPECT_TRUE(r.LastFrameStats().presented);
    EXPECT_EQ(r.TotalPresents(), presents + 1);
  }
  // And the draw that was added going away again.
  scene.extraFill = false;
  scene.Draw(r);
  EXPECT_TRUE(r.LastFrameStats().presented) << "a draw was removed";
}

TEST(Repaint, OnlyTheChangedMiddleOfTheFrameIsDamaged) {
  NullRenderer r({160, 100});
  Scene scene;
  scene.picture = r.TextureFor("picture", Checker(8, Color::White(), Color::Black()));
  scene.Draw(r);
  // A copy, because the next Draw replaces the renderer's last frame.
  const DrawList before = r.LastFrame();
  scene.box = {20, 12, 10, 10};
  scene.Draw(r);
  const auto damage = r.LastFrame().DamageSince(before, {0, 0, 160, 100});
  // The old and the new place of the box overlap, so they make one area; the picture and
  // the bar above everything, unchanged, add nothing.
  ASSERT_EQ(damage.size(), 1u);
  // The old box spans 10 to 50 by 10 to 40 and the new one lies inside it, so their union is {10,
  // 10, 40, 30}. One pixel of margin on each side makes that {9, 9, 42, 32}.
  EXPECT_EQ(damage[0], (RectF{9, 9, 42, 32}));
}

TEST(Repaint, AChangeUnderAnOpaqueCoverPresentsNothing) {
  NullRenderer r({160, 100});
  Image solid = Checker(8, Color::White(), Color::Black());
  Image holed = solid;
  // An alpha of 0.99 in one of the 64 pixels is enough to make the whole texture count as not
  // opaque.
  holed.Set(3, 3, {0, 0, 0, 0.99f});
  auto opaque = r.TextureFor("opaque", solid);
  auto translucent = r.TextureFor("holed", holed);
  struct Case {
    const char* cover;
    std::function<void()> draw;
    bool hides;
  };
  // The box moves from x = 10 to x = 12, so the changed area spans 10 to 52 by 10 to 40. The
  // clipped fill covers 5 to 55 by 5 to 45 and hides it. The fill at 9.5 ends at 50.5, short of
  // the moved box's edge at 52, so that change must be presented.
  const std::vector<Case> cases = {
      {"an opaque fill", [&] { r.FillRect({0, 0, 160, 100}, Color::White()); }, true},
      {"an opaque picture",
       [&] { r.DrawTexture(*opaque, {0, 0, 8, 8}, {0.5f, 0, 159, 100}, Color::White()); }, true},
      {"an opaque fill clipped to the changing box",
       [&] {
         r.PushClip({5, 5, 50, 40});
         r.FillRect({0, 0, 160, 100}, Color::White());
         r.PopClip();
       },
       true},
      {"a translucent fill", [&] { r.FillRect({0, 0, 160, 100}, {1, 1, 1, 0.9f}); }, false},
      {"an opaque picture drawn faded",
       [&] { r.DrawTexture(*opaque, {0, 0, 8, 8}, {0, 0, 160, 100}, {1, 1, 1, 0.5f}); }, false},
      {"a picture with one transparent pixel",
       [&] { r.DrawTexture(*translucent, {0, 0, 8, 8}, {0, 0, 160, 100}, Color::White()); },
       false},
      {"an opaque fill over part of the box",
       [&] { r.FillRect({0, 0, 30, 100}, Color::White()); }, false},
      {"an opaque fill whose edge meets the box's",
       [&] { r.FillRect({9.5f, 9.5f, 41, 31}, Color::White()); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cover);
    float x = 10;
    auto frame = [&] {
      r.BeginFrame(Color::Black());
      r.FillRect({x, 10, 40, 30}, Rgb8(200, 0, 0));
      c.draw();
      r.EndFrame();
    };
    // The renderer still holds the last frame of the previous case. These draws bring in this
    // case's cover and settle it, so that only the move of the box is left to judge.
    frame();
    frame();
    x = 12;
    frame();
    EXPECT_EQ(r.LastFrameStats().presented, !c.hides);
  }
}

TEST(Repaint, ThePartsRepaintedGiveTheSamePixelsAsAWholeFrame) {
  // The second renderer draws every frame whole; the first only what changed.
  auto partial = SdlRenderer::CreateOffscreen(160, 100);
  auto whole = SdlRenderer::CreateOffscreen(160, 100);
  ASSERT_TRUE(partial && whole);
  const Image checker = Checker(8, Rgb8(255, 128, 0), Rgb8(0, 64, 255, 128));
  // Two scenes with equal values, because a texture belongs to the renderer that made it.
  Scene a, b;
  a.picture = (*partial)->TextureFor("picture", checker);
  b.picture = (*whole)->TextureFor("picture", checker);
  // Applies the same change to both scenes, so that the two renderers differ only in how much they
  // repaint.
  auto both = [&](const std::function<void(Scene&)>& change) {
    change(a);
    change(b);
    a.Draw(**partial);
    (*whole)->Invalidate();
    b.Draw(**whole);
  };
  // The first frame has nothing to be compared with; drawing it here lets the steps start from a
  // partial repaint.
  both([](Scene&) {});
  struct Step {
    const char* change;
    std::function<void(Scene&)> apply;
  };
  // The steps build on each other. Fractional positions such as 61.5 and 125.5 leave pixels partly
  // covered at the edge of a repainted area, where a wrongly rounded area would leave old pixels
  // behind.
  const std::vector<Step> steps = {
      {"a stretched picture moves by a fraction under a translucent bar",
       [](Scene& s) { s.pictureAt = {61.5f, 40.25f, 45, 50}; }},
      {"a box and the picture change at opposite corners",
       [](Scene& s) {
         // Two changes far apart, which must both be repainted without the area growing to the
         // whole frame.
         s.box = {2, 2, 12, 9};
         s.pictureAt = {120, 60, 30, 30};
       }},
      {"a clip cuts the picture", [](Scene& s) { s.clip = RectF{125.5f, 0, 10, 100}; }},
      {"a translucent box appears over the picture", [](Scene& s) { s.extraFill = true; }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.change);
    both(step.apply);
    EXPECT_TRUE((*partial)->LastFrameStats().presented);
    // Guards the test itself: if everything were repainted, the pixels would agree without proving
    // anything about partial drawing.
    EXPECT_LT((*partial)->LastFrameStats().repaintedArea, 160.f * 100.f)
        << "drawn in part, not whole";
    auto got = (*partial)->ReadPixels();
    auto want = (*whole)->ReadPixels();
    ASSERT_TRUE(got && want);
    int differing = 0;
    // No tolerance is allowed. Translucent draws blended twice over old pixels would already show
    // up as differing bytes.
    for (size_t i = 0; i < got->rgba.size(); ++i)
      differing += got->rgba[i] != want->rgba[i];
    EXPECT_EQ(differing, 0);
  }
  // Under an opaque cover a change is not drawn at all, and the pixels still agree.
  both([](Scene& s) { s.cover = true; });
  // The box ends at x = 50, well to the left of the cover's edge at 80.5, so both its old and its
  // new place are hidden.
  both([](Scene& s) { s.box = {20, 30, 30, 30}; });
  EXPECT_FALSE((*partial)->LastFrameStats().presented);
  auto got = (*partial)->ReadPixels();
  auto want = (*whole)->ReadPixels();
  ASSERT_TRUE(got && want);
  EXPECT_TRUE(got->rgba == want->rgba);
}

}  // namespace
}  // namespace lumora::render
