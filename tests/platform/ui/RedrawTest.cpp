/*
 * Checks which UI changes make the renderer present a frame, and when the screen counts as
 * changing, quiet or hidden. Each test builds a Screen, a small scene on a null renderer that has
 * already been run to rest. It then changes something, steps the bench frame by frame and reads
 * the renderer's stats for the last frame or its running totals. Since those stats cover one frame
 * only, the exact number of frames run between a change and a check matters.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/render/NullRenderer.h"
#include "platform/runtime/Tween.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/ParticleSystem.h"
#include "support/UiFixture.h"

namespace lumora::ui {
namespace {

using test::UiBench;

// The null renderer with a window that can be hidden.
class HideableRenderer : public render::NullRenderer {
 public:
  bool Visible() const override { return visible; }
  bool visible = true;
};

struct Screen {
  explicit Screen(std::unique_ptr<render::Renderer> renderer =
                      std::make_unique<render::NullRenderer>(Vec2{1920, 1080}))
      : bench(std::move(renderer)) {
    panel = bench.Box("Panel", nullptr, {0, 0}, {400, 300});
    image = panel->AddComponent<Image>();
    image->sprite = Sprite::Builtin("rounded_rect");
    group = panel->AddComponent<CanvasGroup>();
    label = bench.Box("Label", panel, {0, 0}, {300, 80})->AddComponent<Text>();
    label->SetText("Hello");
    picture = bench.Box("Picture", nullptr, {500, 0}, {64, 64})->AddComponent<RawImage>();
    pixels = std::make_shared<render::Image>(4, 4);
    picture->SetPixels(pixels);
    // Three frames bring the new scene to rest. The quiet test relies on this, as it reads
    // ScreenState::Quiet straight after construction.
    bench.Frame(3);
  }
  bool Presented() { return bench.ui().Renderer().LastFrameStats().presented; }

  UiBench bench;
  Node* panel;
  Image* image;
  CanvasGroup* group;
  Text* label;
  RawImage* picture;
  std::shared_ptr<render::Image> pixels;
};

TEST(Redraw, AFrameWithNoChangePresentsNothingAndEveryKindOfChangePresents) {
  Screen s;
  struct Case {
    const char* change;
    std::function<void(Screen&)> apply;
  };
  // The cases share one Screen and their changes add up, so the order counts: "shown" needs the
  // label that "hidden" switched off, and "destroyed" looks up the Dot that "added" made.
  const std::vector<Case> cases = {
      {"a node moved", [](Screen& s) { RectTransform::Of(s.panel)->SetAnchoredPosition({5, 0}); }},
      {"a node was resized", [](Screen& s) { RectTransform::Of(s.panel)->SetSizeDelta({420, 300}); }},
      {"a node was scaled", [](Screen& s) { s.panel->SetLocalScale({1.5f, 1.5f, 1}); }},
      {"a colour changed", [](Screen& s) { s.image->color = {1, 0, 0, 1}; }},
      {"a sprite changed", [](Screen& s) { s.image->sprite = Sprite::Builtin("circle"); }},
      {"a fill amount changed",
       [](Screen& s) {
         s.image->type = Image::Type::Filled;
         s.image->fillAmount = 0.5f;
       }},
      {"a text changed", [](Screen& s) { s.label->SetText("Hello again"); }},
      {"a group faded", [](Screen& s) { s.group->alpha = 0.5f; }},
      {"a node was hidden", [](Screen& s) { s.label->GetNode()->SetActive(false); }},
      {"a node was shown", [](Screen& s) { s.label->GetNode()->SetActive(true); }},
      {"a graphic was switched off", [](Screen& s) { s.image->SetEnabled(false); }},
      {"new pixels of the same picture",
       [](Screen& s) {
         s.pixels->Set(0, 0, {1, 1, 1, 1});
         // The picture is handed the same Image object again after one of its pixels changed, so
         // comparing pointers alone would miss this change.
         s.picture->SetPixels(s.pixels, 1);
       }},
      {"a node was added",
       [](Screen& s) {
         s.bench.Box("Dot", nullptr, {-600, 0}, {20, 20})->AddComponent<Image>()->sprite =
             Sprite::Builtin("circle");
       }},
      {"a node was destroyed", [](Screen& s) { Node::Destroy(s.bench.engine().FindNode("Dot")); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    // The previous case's change was presented by its own frame. Two more frames must leave the
    // last one unpresented, or the check after the next change would prove nothing.
    s.bench.Frame(2);
    ASSERT_FALSE(s.Presented()) << "still, before the change";
    c.apply(s);
    s.bench.Frame();
    EXPECT_TRUE(s.Presented());
  }
}

TEST(Redraw, RunningTweensAndParticlesPresentEveryFrame) {
  Screen s;
  TweenLocalPosition(s.panel, {300, 0, 0}, 1.0);
  for (int i = 0; i < 5; ++i) {
    s.bench.Frame();
    EXPECT_TRUE(s.Presented()) << "tween frame " << i;
  }
  // Goes past the 1.0 s tween, so the frame after it finds nothing moving.
  s.bench.engine().Advance(1.2);
  s.bench.Frame();
  EXPECT_FALSE(s.Presented()) << "the tween has ended";

  Node* effect = s.bench.Box("Effect", nullptr, {0, 0}, {0, 0});
  auto* particles = effect->AddComponent<ParticleSystem>();
  particles->settings.burstCount = 10;
  // An equal minimum and maximum give each particle the same 0.5 s life, so the length of the
  // effect does not depend on chance.
  particles->settings.lifetimeMin = particles->settings.lifetimeMax = 0.5f;
  particles->Play();
  for (int i = 0; i < 5; ++i) {
    s.bench.Frame();
    EXPECT_TRUE(s.Presented()) << "particle frame " << i;
  }
}

TEST(Redraw, AHiddenWindowDrawsNothingAndIsDrawnWholeWhenItComesBack) {
  auto owned = std::make_unique<HideableRenderer>();
  // Taken before ownership moves into the Screen, since the test must still switch the window's
  // visibility afterwards.
  HideableRenderer* window = owned.get();
  Screen s(std::move(owned));
  auto& renderer = s.bench.ui().Renderer();
  window->visible = false;
  // Both totals are read after hiding and before the changes, so any increase would come from work
  // done while hidden.
  const uint64_t presents = renderer.TotalPresents();
  const uint64_t textures = renderer.TotalTexturesCreated();
  s.label->SetText("changed while hidden");
  TweenLocalPosition(s.panel, {300, 0, 0}, 0.5);
  s.bench.Frame(10);
  EXPECT_EQ(renderer.TotalPresents(), presents);
  EXPECT_EQ(renderer.TotalTexturesCreated(), textures) << "not even the new text was drawn";
  EXPECT_EQ(s.bench.ui().Screen(), ScreenState::Hidden);

  // One second outlasts the 0.5 s tween. The present expected next therefore comes from the
  // window's return and not from a running animation.
  s.bench.engine().Advance(1);  // the tween ends unseen
  window->visible = true;
  s.bench.Frame();
  EXPECT_TRUE(s.Presented()) << "back on screen";
  EXPECT_FLOAT_EQ(renderer.LastFrameStats().repaintedArea, 1920.f * 1080.f) << "whole";
  EXPECT_GT(renderer.TotalTexturesCreated(), textures) << "the new text";
  s.bench.Frame(2);
  EXPECT_FALSE(s.Presented());
}

TEST(Redraw, TheScreenIsQuietOnlyAfterTwoStillFramesWithoutInput) {
  Screen s;
  EXPECT_EQ(s.bench.ui().Screen(), ScreenState::Quiet);
  s.label->SetText("moved on");
  s.bench.Frame();
  EXPECT_EQ(s.bench.ui().Screen(), ScreenState::Changing) << "it just changed";
  s.bench.Frame();
  EXPECT_EQ(s.bench.ui().Screen(), ScreenState::Changing) << "one still frame";
  s.bench.Frame();
  EXPECT_EQ(s.bench.ui().Screen(), ScreenState::Quiet);
  // The picture does not change in this frame, so the input delays Quiet by one frame only: the
  // next frame without input is enough, where a new text needs two still ones.
  s.bench.MoveTo({1800, 1000});  // a frame with input over nothing: the picture stays
  EXPECT_FALSE(s.Presented());
  EXPECT_EQ(s.bench.ui().Screen(), ScreenState::Changing) << "input is arriving";
  s.bench.Frame();
  EXPECT_EQ(s.bench.ui().Screen(), ScreenState::Quiet);
}

}  // namespace
}  // namespace lumora::ui
