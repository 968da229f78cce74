/*
 * Checks the UI controls from the outside: a bench builds nodes under a canvas, sends pointer
 * input at screen positions and runs frames, and the tests read the result from the controls, the
 * tree dump or the renderer. Canvas positions count from the screen's centre with y up, pointer
 * positions from its lower left corner, and dumped rectangles from its top left. What layout,
 * drawing or inertia produces is read after a frame has run. Counters and logs add up within a
 * test, so a later check depends on the taps before it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/render/DrawList.h"
#include "platform/render/FontLibrary.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Toggle.h"
#include "support/UiFixture.h"

namespace lumora::ui {
namespace {

using test::UiBench;

// A button with an image as its touch target, centred at `position` (canvas = screen).
Button* MakeButton(UiBench& bench, const std::string& name, Node* parent, Vec2 position, Vec2 size,
                   int* clicks) {
  Node* n = bench.Box(name, parent, position, size);
  n->AddComponent<Image>();
  auto* b = n->AddComponent<Button>();
  // The handler keeps the bare pointer, so the counter must stay alive for as long as the button
  // can be clicked.
  b->onClick.Add([clicks] { ++*clicks; });
  return b;
}

// Half of 1920 x 1080. A node at canvas position p is therefore tapped at kCentre + p.
constexpr Vec2 kCentre{960, 540};

// The group sits on the overlay and governs "Above" through it. The five taps add up: above goes
// to 1, below to 1, the third tap changes neither, then above goes to 2 and below to 2.
TEST(HitTesting, TopmostTargetWinsAndGroupsThatDoNotBlockLetInputThrough) {
  UiBench bench;
  int below = 0, above = 0;
  MakeButton(bench, "Below", nullptr, {0, 0}, {200, 200}, &below);
  Node* overlay = bench.Box("Overlay", nullptr, {0, 0}, {400, 400});
  auto* group = overlay->AddComponent<CanvasGroup>();
  Button* top = MakeButton(bench, "Above", overlay, {0, 0}, {100, 100}, &above);

  bench.Tap(kCentre);
  EXPECT_EQ(above, 1) << "the later sibling is drawn on top and takes the tap";
  EXPECT_EQ(below, 0);

  // The flag on the parent takes its child button out of hit testing too, so the same tap now
  // falls through to "Below".
  group->blocksRaycasts = false;
  bench.Tap(kCentre);
  EXPECT_EQ(above, 1);
  EXPECT_EQ(below, 1) << "a group that does not block lets the pointer through";

  // Blocking is restored first, so that the next tap shows the effect of `interactable` alone.
  group->blocksRaycasts = true;
  group->interactable = false;
  bench.Tap(kCentre);
  EXPECT_EQ(above, 1) << "not interactable: no click";
  EXPECT_EQ(below, 1) << "but it still blocks what lies underneath";
  EXPECT_FALSE(top->IsInteractable());

  // A nested group that ignores its parents is interactable again.
  auto* own = top->GetNode()->AddComponent<CanvasGroup>();
  // The button's own group has its default flags, so once the overlay's group is ignored nothing
  // disables the button any more.
  own->ignoreParentGroups = true;
  bench.Tap(kCentre);
  EXPECT_EQ(above, 2);

  // Off the targets nothing is hit; an inactive node is not a target.
  EXPECT_EQ(bench.ui().HitTest({10, 10}), nullptr);
  // Switching off the parent removes "Above" with it, and the tap at the same spot reaches
  // "Below".
  overlay->SetActive(false);
  bench.Tap(kCentre);
  EXPECT_EQ(below, 2);
}

// Alpha multiplies down the tree, 0.5 * 0.5 = 0.25 at the inner node. The interactable flag also
// works downwards only: clearing it on the inner group leaves the outer one as it was.
TEST(HitTesting, OpacityCascadesIntoTheTreeDump) {
  UiBench bench;
  Node* outer = bench.Box("Outer", nullptr, {0, 0}, {100, 100});
  auto* g1 = outer->AddComponent<CanvasGroup>();
  g1->alpha = 0.5f;
  Node* inner = bench.Box("Inner", outer, {0, 0}, {50, 50});
  auto* g2 = inner->AddComponent<CanvasGroup>();
  g2->alpha = 0.5f;
  g2->interactable = false;
  EXPECT_FLOAT_EQ(CanvasGroup::EffectiveAlpha(inner), 0.25f);
  EXPECT_FALSE(CanvasGroup::EffectiveInteractable(inner));
  EXPECT_TRUE(CanvasGroup::EffectiveInteractable(outer));
  auto* text = inner->AddComponent<Text>();
  text->SetText("Hello");
  // Without an indent argument dump() writes no space after a colon, which the searched strings
  // rely on. A search over the whole text shows that some node has the value, not which one.
  auto dump = bench.engine().DumpTree().dump();
  EXPECT_NE(dump.find("\"opacity\":0.5"), std::string::npos) << dump;
  EXPECT_NE(dump.find("\"groupInteractable\":false"), std::string::npos) << dump;
  EXPECT_NE(dump.find("\"text\":\"Hello\""), std::string::npos) << dump;
}

// Children added later lie on top, so the order of creation matters here. "Hidden" is wholly
// inside "Cover", "Covered" wholly inside "Backdrop", while "Over" starts at the middle of "Under"
// and leaves its left half free.
TEST(HitTesting, TheTreeDumpGivesScreenRectanglesAndWhetherAPressWouldReachEachControl) {
  UiBench bench;  // 1920 x 1080, canvas units = pixels
  int clicks = 0;
  MakeButton(bench, "Plain", nullptr, {-600, 300}, {200, 100}, &clicks);
  // Centred on the right edge of the screen: it spans x 1820 to 2020, of which 1820 to 1920 can be
  // seen.
  MakeButton(bench, "HalfOff", nullptr, {960, 0}, {200, 100}, &clicks);
  MakeButton(bench, "Under", nullptr, {0, 300}, {200, 100}, &clicks);
  MakeButton(bench, "Over", nullptr, {100, 300}, {200, 100}, &clicks);
  MakeButton(bench, "Hidden", nullptr, {600, -100}, {100, 50}, &clicks);
  MakeButton(bench, "Cover", nullptr, {600, -100}, {200, 100}, &clicks);
  Node* locked = MakeButton(bench, "Locked", nullptr, {600, 300}, {200, 100}, &clicks)->GetNode();
  locked->AddComponent<CanvasGroup>()->interactable = false;
  MakeButton(bench, "Covered", nullptr, {0, -300}, {200, 100}, &clicks);
  // A backdrop that takes no input of its own, as under a modal card.
  bench.Box("Backdrop", nullptr, {0, -300}, {400, 300})->AddComponent<Image>();
  bench.Box("Label", nullptr, {-600, -300}, {200, 100})->AddComponent<Text>()->SetText("x");
  bench.Frame();
  const auto dump = bench.engine().DumpTree();
  // Looks only at the direct children of the first root. A missing name is recorded as a failure
  // and gives an empty object, so the checks after it still run.
  auto node = [&](const std::string& name) {
    for (const auto& n : dump["roots"][0]["children"])
      if (n["name"] == name) return n;
    ADD_FAILURE() << "no " << name;
    return nlohmann::json::object();
  };
  // The centre is at 960 - 600 = 360 and 540 + 300 = 840 with y up. Less half the size, the left
  // edge is 260, and the top edge, at 890 from below, is 1080 - 890 = 190 from above.
  EXPECT_EQ(node("Plain")["rect"], nlohmann::json({260, 190, 200, 100})) << "origin top-left";
  EXPECT_EQ(node("Plain")["interactable"], true);
  EXPECT_EQ(node("HalfOff")["rect"], nlohmann::json({1820, 490, 200, 100}));
  EXPECT_EQ(node("HalfOff")["interactable"], true) << "its part on the screen takes presses";
  EXPECT_EQ(node("Under")["interactable"], true) << "half under another: left to layout checks";
  EXPECT_EQ(node("Hidden")["interactable"], false) << "wholly under another";
  EXPECT_EQ(node("Locked")["interactable"], false);
  // An image without a button still stops the press, although the dump gives the image itself no
  // `interactable` entry.
  EXPECT_EQ(node("Covered")["interactable"], false);
  EXPECT_FALSE(node("Backdrop").contains("interactable")) << "takes no input";
  EXPECT_FALSE(node("Label").contains("interactable"));
  EXPECT_TRUE(node("Label").contains("rect"));
}

// The list can move by 2000 - 800 = 1200 px, so the 200 px drag is not cut short by the end of the
// content.
TEST(ClickAndDrag, SmallMovesStillClickButADragOfAScrollListDoesNot) {
  UiBench bench;
  Node* view = bench.Box("View", nullptr, {0, 0}, {800, 200});
  auto* scroll = view->AddComponent<ScrollView>();
  scroll->inertia = false;
  // Anchored to the left edge of the view and stretched over its height, with the pivot on its own
  // left edge. An anchored x of 0 puts both left edges together, and scrolling on makes it
  // negative.
  Node* content = bench.Rect("Content", view, {0, 0}, {0, 1}, {0, 0.5f}, {0, 0}, {2000, 0});
  scroll->SetContent(RectTransform::Find(content));
  scroll->SetViewport(RectTransform::Find(view));
  int clicks = 0;
  MakeButton(bench, "Item", content, {0, 0}, {150, 150}, &clicks);
  // Box places a node from its parent's centre. Anchored to the content's left middle instead, the
  // item is centred 100 px from the start of the list and so lies inside the view.
  RectTransform::Find(content->Child(0))->SetAnchors({0, 0.5f}, {0, 0.5f});
  RectTransform::Find(content->Child(0))->SetAnchoredPosition({100, 0});
  bench.Frame();
  Vec2 item = RectTransform::Find(content->Child(0))->WorldRect().Center();

  bench.Drag(item, item + Vec2{6, 0}, 3);  // below the 10 px threshold
  EXPECT_EQ(clicks, 1);
  float before = RectTransform::Find(content)->AnchoredPosition().x;
  // The content moves by the whole 200 px, give or take 1, so the distance used up in passing the
  // threshold is not lost.
  bench.Drag(item, item - Vec2{200, 0}, 4);
  EXPECT_EQ(clicks, 1) << "a drag that the list takes is no click";
  EXPECT_NEAR(RectTransform::Find(content)->AnchoredPosition().x, before - 200, 1)
      << "the content followed the pointer";
}

// Three toggles stand 300 px apart, the middle one at the screen's centre. Their handlers write to
// one log, so it also shows the order in which toggles change.
TEST(ToggleGroupTest, OnlyOneToggleIsOnAndTheLastOneStaysOn) {
  UiBench bench;
  auto* group = bench.canvas()->AddComponent<ToggleGroup>();
  std::vector<Toggle*> toggles;
  std::vector<std::string> log;
  for (int i = 0; i < 3; ++i) {
    Node* n = bench.Box("T" + std::to_string(i), nullptr, {-300.f + 300 * i, 0}, {200, 200});
    n->AddComponent<Image>();
    Node* check = bench.Box("Check", n, {0, 0}, {50, 50});
    auto* t = n->AddComponent<Toggle>();
    // The toggle shows its state by enabling and disabling this image, which is checked after the
    // first tap.
    t->graphic = check->AddComponent<Image>();
    t->SetGroup(group);
    t->onValueChanged.Add(
        [&log, i](bool on) { log.push_back(std::to_string(i) + (on ? "+" : "-")); });
    toggles.push_back(t);
  }
  toggles[0]->SetIsOnWithoutNotify(true);
  EXPECT_TRUE(log.empty()) << "set without notifying";

  // Hits the third toggle. The group switches the old one off before the new one reports itself,
  // hence "0-" ahead of "2+".
  bench.Tap(kCentre + Vec2{300, 0});
  EXPECT_FALSE(toggles[0]->IsOn());
  EXPECT_TRUE(toggles[2]->IsOn());
  EXPECT_EQ(log, (std::vector<std::string>{"0-", "2+"}));
  EXPECT_TRUE(toggles[2]->graphic->Enabled());
  EXPECT_FALSE(toggles[0]->graphic->Enabled());

  bench.Tap(kCentre + Vec2{300, 0});
  EXPECT_TRUE(toggles[2]->IsOn()) << "switching the last one off is not allowed";
  // With this set, the very tap that had no effect before switches the toggle off and leaves the
  // group with none on.
  group->allowSwitchOff = true;
  bench.Tap(kCentre + Vec2{300, 0});
  EXPECT_FALSE(toggles[2]->IsOn());
  EXPECT_FALSE(group->AnyTogglesOn());

  toggles[1]->SetIsOn(true);
  // Asserted rather than expected, since the next line would read past the end of an empty list.
  ASSERT_EQ(group->ActiveToggles().size(), 1u);
  EXPECT_EQ(group->ActiveToggles()[0], toggles[1]);
}

// The slider is 1000 px wide about x = 960, so it runs from 460 to 1460 on the screen and 10 px
// are worth 0.01.
TEST(SliderTest, PressAndDragSetTheValueAndRaiseTheHooks) {
  UiBench bench;
  Node* n = bench.Box("Slider", nullptr, {0, 0}, {1000, 40});
  n->AddComponent<Image>();
  auto* slider = n->AddComponent<Slider>();
  // The fill starts out stretched over the whole slider. The slider then sizes it by moving the
  // right anchor, so AnchorMax().x equals the value.
  Node* fill = bench.Rect("Fill", n, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  slider->fillRect = RectTransform::Find(fill);
  std::vector<std::string> log;
  slider->onPointerDown.Add([&] { log.push_back("down"); });
  slider->onPointerUp.Add([&] { log.push_back("up"); });
  // Logged as whole hundredths, so that small float errors in the value cannot break the
  // comparison of strings.
  slider->onValueChanged.Add([&](float v) { log.push_back(std::to_string(std::lround(v * 100))); });

  bench.Press({460 + 250, 540});
  EXPECT_NEAR(slider->Value(), 0.25f, 1e-4);
  bench.MoveTo({460 + 900, 545});
  // Far beyond the slider's end and off the screen: the drag goes on outside the control, and the
  // value stops at 1.
  bench.MoveTo({2000, 545});
  EXPECT_FLOAT_EQ(slider->Value(), 1.f) << "clamped at the end";
  bench.Release({2000, 545});
  // The press sets the value before it raises onPointerDown, so "25" comes before "down".
  EXPECT_EQ(log, (std::vector<std::string>{"25", "down", "90", "100", "up"}));
  EXPECT_FLOAT_EQ(RectTransform::Find(fill)->AnchorMax().x, 1.f);
  // The fill follows a silent change as well, while the log stays at its five entries.
  slider->SetValueWithoutNotify(0.5f);
  EXPECT_FLOAT_EQ(RectTransform::Find(fill)->AnchorMax().x, 0.5f);
  EXPECT_EQ(log.size(), 5u);
}

// googletest builds a new fixture for each test, so every test starts with the list at its
// beginning. The content can move by 10000 - 1000 = 9000 px, so its anchored x runs from 0 at the
// start to -9000 at the end.
class ScrollFixture : public ::testing::Test {
 protected:
  // A horizontal list: viewport 1000 wide, 50 items of 180 + spacing 20 -> content 10000.
  void SetUp() override {
    view_ = bench_.Box("View", nullptr, {0, 0}, {1000, 200});
    view_->AddComponent<Image>();  // the background catches the pointer between items
    scroll_ = view_->AddComponent<ScrollView>();
    Node* content = bench_.Rect("Content", view_, {0, 0}, {0, 1}, {0, 0.5f}, {0, 0}, {10000, 0});
    auto* layout = content->AddComponent<HorizontalLayoutGroup>();
    layout->spacing = 20;
    // The content's width is set by hand and must agree with these numbers: 10 + 50 * 180 + 49 *
    // 20 + 10 = 10000.
    layout->padding = {10, 10, 10, 10};
    for (int i = 0; i < 50; ++i)
      bench_.Box(std::to_string(i), content, {0, 0}, {180, 180});
    content_ = RectTransform::Find(content);
    scroll_->SetContent(content_);
    scroll_->SetViewport(RectTransform::Find(view_));
    // Lets the layout group place the items before a test looks at them.
    bench_.Frame();
  }
  // Declared before the pointers below, which refer to nodes and components made through it and
  // are of no use without it.
  UiBench bench_;
  Node* view_ = nullptr;
  ScrollView* scroll_ = nullptr;
  RectTransform* content_ = nullptr;
};

TEST_F(ScrollFixture, NormalisedPositionMapsToContentEnds) {
  EXPECT_NEAR(scroll_->HorizontalNormalizedPosition(), 0, 1e-4);
  scroll_->SetHorizontalNormalizedPosition(1);
  EXPECT_NEAR(content_->AnchoredPosition().x, -9000, 0.01);
  scroll_->SetHorizontalNormalizedPosition(0.5f);
  EXPECT_NEAR(content_->AnchoredPosition().x, -4500, 0.01);
  EXPECT_NEAR(scroll_->HorizontalNormalizedPosition(), 0.5f, 1e-4);
  // Items laid out by the group: item 3 at 10 + 3 * 200 from the content's left edge.
  bench_.Frame();
  RectF item3 = RectTransform::Find(content_->GetNode()->Child(3))->WorldRect();
  // 460 is the viewport's left edge on the screen, 960 - 500. Scrolled halfway, the item's left
  // edge lies at -3430.
  EXPECT_NEAR(item3.x, 460 - 4500 + 10 + 600, 0.01);
}

TEST_F(ScrollFixture, DraggingPastTheEndsClampsAndInertiaDecays) {
  bench_.Drag(kCentre, kCentre + Vec2{400, 0}, 4);
  EXPECT_NEAR(content_->AnchoredPosition().x, 0, 0.01) << "cannot pull past the start";

  scroll_->SetHorizontalNormalizedPosition(0.5f);
  // That makes about 6000 px per second to the left. The velocity check asks only for more than
  // 1000, which leaves room for smoothing.
  bench_.Drag(kCentre, kCentre - Vec2{300, 0}, 3);  // 100 px per frame at 60 fps
  float released = content_->AnchoredPosition().x;
  EXPECT_LT(scroll_->Velocity().x, -1000) << "fling speed carried over";
  bench_.Frame(10);
  float coasted = content_->AnchoredPosition().x;
  EXPECT_LT(coasted, released - 100) << "keeps moving after release";
  // The velocity is negative here, so speeds are compared by their absolute values.
  float slower = std::fabs(scroll_->Velocity().x);
  bench_.Frame(10);
  EXPECT_LT(std::fabs(scroll_->Velocity().x), slower) << "slows down";
  scroll_->StopMovement();
  float stopped = content_->AnchoredPosition().x;
  bench_.Frame(5);
  EXPECT_FLOAT_EQ(content_->AnchoredPosition().x, stopped);

  scroll_->SetHorizontalNormalizedPosition(1);
  // At 60 frames per second this is some 83 px in the first frame, so without a stop at the end
  // the content would leave -9000 at once.
  scroll_->SetVelocity({-5000, 0});
  bench_.Frame(5);
  EXPECT_NEAR(content_->AnchoredPosition().x, -9000, 0.01) << "inertia stops at the end";
}

// At the start of the list items 0 to 4 fill the viewport, the last from 810 to 990, and item 5
// begins at 1010. At one call an image, drawing all fifty with the background would take 51.
TEST_F(ScrollFixture, ItemsOutsideTheViewportAreNotDrawnOrHit) {
  for (int i = 0; i < 50; ++i)
    content_->GetNode()->Child(i)->AddComponent<Image>();
  bench_.Frame();
  int drawn = bench_.ui().Renderer().LastFrameStats().drawCalls;
  EXPECT_GE(drawn, 1 + 5);
  EXPECT_LE(drawn, 1 + 6) << "background and the five or six 200 px items in 1000 px";
  EXPECT_EQ(bench_.ui().HitTest({100, 540}), nullptr) << "left of the viewport";
  // 100 px into the viewport, inside item 0, which covers 10 to 190 and lies above the background
  // image.
  EXPECT_EQ(bench_.ui().HitTest({560, 540}), content_->GetNode()->Child(0));
}

}  // namespace
}  // namespace lumora::ui

namespace lumora::ui {
namespace {

// Counts the textures in the cache as their users go away. A frame runs before each release, so
// that the cache is judged by what is drawn after the change.
TEST(TextureSharing, ImagesShareASpriteTextureAndReleaseUnusedAssetsDropsOrphans) {
  test::UiBench bench;
  auto sprite = Sprite::Builtin("star");
  Node* a = bench.Box("A", nullptr, {-200, 0}, {100, 100});
  Node* b = bench.Box("B", nullptr, {200, 0}, {100, 100});
  a->AddComponent<Image>()->sprite = sprite;
  b->AddComponent<Image>()->sprite = sprite;
  auto* label = bench.Box("Label", nullptr, {0, 300}, {400, 100})->AddComponent<Text>();
  label->SetText("Hello");
  bench.Frame();
  auto& cache = bench.ui().Renderer().Textures();
  EXPECT_EQ(cache.Size(), 2u) << "one texture for both images, one for the text";
  a->Destroy();
  bench.Frame();
  bench.engine().ReleaseUnusedAssets();
  EXPECT_EQ(cache.Size(), 2u) << "B still draws the star";
  b->Destroy();
  // Two textures lose their last user here, the star's and that of "Hello". `sprite` is still in
  // scope, so holding the sprite does not keep its texture.
  label->SetText("Bye");
  bench.Frame();
  bench.engine().ReleaseUnusedAssets();
  EXPECT_EQ(cache.Size(), 1u) << "only the new text is held";
}

// The size of the one text drawn in the last frame.
Vec2 DrawnTextSize(UiBench& bench) {
  // Takes the first Copy command, so it is right only while the text is the one thing drawn that
  // way. A size of zero means that no such command was found.
  for (const render::DrawCommand& c : bench.ui().Renderer().LastFrame().Commands()) {
    if (c.kind == render::DrawCommand::Kind::Copy) return {c.dst.width, c.dst.height};
  }
  return {0, 0};
}

TEST(TextLayout, OnlyWhatTheBoxCanShowIsLaidOut) {
  UiBench bench;
  auto* label = bench.Box("Label", nullptr, {0, 0}, {400, 100})->AddComponent<Text>();
  label->fontSize = 36;
  const int line = render::FontLibrary::Shared().LineHeight(36, render::FontStyle::Normal);

  // A text that fits is drawn whole, as the font lays it out.
  label->SetText("Twinkle twinkle");
  bench.Frame();
  // Wrapped at the box's width and centred, the expected picture is made by the font library
  // itself, so the sizes must agree exactly.
  const render::Image whole =
      render::FontLibrary::Shared().Rasterize("Twinkle twinkle", 36, render::FontStyle::Normal,
                                              400, render::TextAlign::Center);
  EXPECT_EQ(DrawnTextSize(bench),
            (Vec2{static_cast<float>(whole.width), static_cast<float>(whole.height)}));

  // 64 KB of words would wrap onto some 2,000 lines; the box shows two and a half. What is
  // laid out is what fits the box's lines end to end and one line more, with what wrapping
  // wastes at the lines' ends.
  std::string words;
  while (words.size() < 64 * 1024) words += "sing along ";
  label->SetText(words);
  bench.Frame();
  const Vec2 drawn = DrawnTextSize(bench);
  // Rules out the zero size of a frame without text, which would pass the two upper limits below.
  EXPECT_GT(drawn.y, 0);
  EXPECT_LE(drawn.x, 400);
  EXPECT_LE(drawn.y, 100 + 3 * line) << "laid out far beyond the box";
  EXPECT_EQ(label->GetText(), words) << "the text itself is kept";
  // The preferred size is measured, the same as drawn on one line.
  label->SetText("Twinkle twinkle");
  // No wrap width is given, so the text stays on one line. No frame runs after SetText either: the
  // preferred size does not wait for drawing.
  const render::Image one =
      render::FontLibrary::Shared().Rasterize("Twinkle twinkle", 36, render::FontStyle::Normal);
  EXPECT_EQ(label->PreferredSize(1),
            (Vec2{static_cast<float>(one.width), static_cast<float>(one.height)}));
}

TEST(RawImagePixels, NewPixelsGetTheirOwnTextureAndClearedOnesLetTheOldGo) {
  UiBench bench;
  Node* n = bench.Box("Picture", nullptr, {0, 0}, {100, 100});
  auto* raw = n->AddComponent<RawImage>();
  render::Renderer& renderer = bench.ui().Renderer();
  const size_t before = renderer.Textures().Size();
  raw->SetPixels(std::make_shared<const render::Image>(4, 4));
  bench.Frame();
  EXPECT_GT(raw->LastDrawn(), 0u);
  // The running total is compared, not the cache's size, because a replaced texture may stay in
  // the cache for some frames.
  const uint64_t made = renderer.TotalTexturesCreated();
  // Each new picture is drawn from its own texture, even where memory is reused.
  for (int i = 0; i < 3; ++i) {
    raw->SetPixels(std::make_shared<const render::Image>(4, 4));
    bench.Frame();
  }
  EXPECT_EQ(renderer.TotalTexturesCreated(), made + 3);
  // With no picture left, nothing holds the last texture, so the cache lets it go.
  raw->SetPixels(nullptr);
  // A texture nobody uses is dropped only after a number of frames, so the test runs past that
  // limit with 40 to spare.
  bench.Frame(render::TextureCache::kTransientFrames + 40);
  EXPECT_EQ(renderer.Textures().Size(), before);
}

}  // namespace
}  // namespace lumora::ui
