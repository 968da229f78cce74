/*
 * Tests the timing and gestures of two playback overlays: a control bar that shows and hides on
 * request, and a filmstrip bar that fades in or slides up on a swipe. Each fixture builds the
 * nodes its component works on. The tests then send requests or drags and move the engine's clock
 * by hand, so delays of several seconds are checked without waiting. Probe times sit just before
 * and just after the moment at which the state should change.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/ui/Fitters.h"
#include "platform/ui/Graphic.h"
#include "playback/FilmStripController.h"
#include "playback/VideoControls.h"
#include "support/UiFixture.h"

namespace {

using lumora::Node;
using lumora::Vec2;
using lumora::test::UiBench;
namespace ui = lumora::ui;

// --- The control bar ---

class VideoControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Node* node = bench_.Rect("Controls", nullptr, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    // Unlike the minimise button, the bar is never assigned to the controls. It is simply a child
    // of their node by the time the component is added.
    bar_ = bench_.Rect("Bar", node, {0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 200});
    minimize_ = bench_.Box("Minimize", node, {0, 0}, {100, 100});
    controls_ = node->AddComponent<VideoControls>();
    controls_->MinimizeButton = minimize_->AddComponent<ui::Button>();
    bench_.Frame();
  }
  bool Shown() const { return bar_->ActiveSelf() && controls_->_canvasGroup->alpha == 1.f; }
  // Not the plain opposite of Shown: an active bar with an alpha of 0, or one caught in mid-fade,
  // is neither. That is why each probe checks both.
  bool Hidden() const { return !bar_->ActiveSelf() && controls_->_canvasGroup->alpha == 0.f; }
  // Runs the clock to `t` seconds after the start of the test's timeline.
  void At(double t) { bench_.engine().Advance(t - (bench_.engine().Time() - start_)); }
  // Each case gets its own zero, so the times in a table hold however far earlier cases moved the
  // clock. Times passed to At must not go backwards, as it advances by the difference.
  void StartTimeline() { start_ = bench_.engine().Time(); }

  UiBench bench_;
  Node* bar_ = nullptr;
  Node* minimize_ = nullptr;
  VideoControls* controls_ = nullptr;
  double start_ = 0;
};

TEST_F(VideoControlsTest, StartsHiddenWithTheMinimiseButtonAway) {
  EXPECT_EQ(controls_->_canvasGroup->alpha, 0.f);
  EXPECT_FALSE(minimize_->ActiveSelf());
}

TEST_F(VideoControlsTest, ShowsAfterItsDelayAndHidesAtTheEndOfEachRequestsOwnPeriod) {
  struct Probe {
    double at;
    bool shown;
  };
  struct Case {
    const char* name;
    std::vector<std::pair<double, bool>> requests;  // (time, show?)
    std::vector<Probe> probes;
  };
  // The probes put the appearance between 0.15 and 0.25 s after a request and the end between 4.15
  // and 4.25 s. With shows at 0 and 1, the second alone would last until about 5.2, but the first
  // one's end hides the bar and it is still hidden at 5.15.
  const std::vector<Case> cases = {
      {"one show", {{0, true}}, {{0.15, false}, {0.25, true}, {4.15, true}, {4.25, false}}},
      {"a hide inside the delay cancels the show", {{0, true}, {0.1, false}},
       {{0.25, false}, {1, false}}},
      {"two shows a second apart: the first hides the bar", {{0, true}, {1, true}},
       {{4.15, true}, {4.25, false}, {5.15, false}}},
      {"a hide while shown", {{0, true}, {1, false}}, {{0.5, true}, {1.05, false}, {4.25, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    controls_->SetControlBar(false);
    StartTimeline();
    size_t next = 0;
    for (const Probe& probe : c.probes) {
      // Sends the requests due by this probe, each at its own time, before moving on to the probe.
      // In the case of two shows the first probe is at 4.15, so the clock stops at 0 and 1 on the
      // way there.
      while (next < c.requests.size() && c.requests[next].first <= probe.at) {
        At(c.requests[next].first);
        controls_->SetControlBar(c.requests[next].second);
        ++next;
      }
      At(probe.at);
      EXPECT_EQ(Shown(), probe.shown) << "at " << probe.at;
      EXPECT_EQ(Hidden(), !probe.shown) << "at " << probe.at;
    }
    // Lets pending hides run out before the next case. The latest would come from a show at 1 and
    // end at about 5.2.
    At(6);
  }
}

TEST_F(VideoControlsTest, FullScreenSwitchesFitTheVideoAndMoveTheBackButton) {
  Node* video = bench_.Box("Video", nullptr, {0, 0}, {800, 600});
  auto* fitter = video->AddComponent<ui::AspectRatioFitter>();
  Node* back = bench_.Rect("Back", nullptr, {0, 1}, {0, 1}, {0, 1}, {40, -40}, {160, 160});
  controls_->aspectRatioFitter = fitter;
  controls_->backBtn = back->AddComponent<ui::Button>();
  auto* rect = ui::RectTransform::Find(back);
  // Kept to show that both switches change the height of the button's offset and leave its x
  // alone.
  const float x = rect->OffsetMax().x;

  controls_->FullScreen();
  EXPECT_EQ(fitter->aspectMode, ui::AspectRatioFitter::AspectMode::EnvelopeParent);
  EXPECT_FLOAT_EQ(fitter->aspectRatio, 2.28f);
  EXPECT_FLOAT_EQ(rect->OffsetMax().y, 1070);
  EXPECT_FLOAT_EQ(rect->OffsetMax().x, x);

  controls_->NotFullScreen();
  EXPECT_EQ(fitter->aspectMode, ui::AspectRatioFitter::AspectMode::HeightControlsWidth);
  EXPECT_FLOAT_EQ(fitter->aspectRatio, 1.14f);
  // A fixed value: y goes to 900, not back to the -40 the button was created with.
  EXPECT_FLOAT_EQ(rect->OffsetMax().y, 900);
  EXPECT_FLOAT_EQ(rect->OffsetMax().x, x);
}

// --- The filmstrip bar ---

class FilmStripControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Node* panelNode = bench_.Rect("VideoPanel", nullptr, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    panel_ = panelNode->AddComponent<UIPanel>();
    Node* bar = bench_.Rect("FilmStrip", panelNode, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    backdrop_ = bench_.Rect("Backdrop", bar, {0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 320});
    backdrop_->AddComponent<ui::Image>();
    container_ = bench_.Rect("Container", bar, {0, 0}, {1, 0}, {0.5f, 0}, {0, -150}, {0, 300});
    // Lies at -150 when at rest. The slide tests expect it to move between there and the showPos
    // of 40.
    container_->AddComponent<ui::Image>();
    Node* scroll = bench_.Rect("Scroll", container_, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    scroll_ = scroll->AddComponent<ui::Image>();
    content_ = bench_.Rect("Content", scroll, {0, 0}, {0, 1}, {0, 0.5f}, {0, 0}, {0, 0});
    close_ = bench_.Box("Close", container_, {800, 100}, {120, 120});
    strip_ = bar->AddComponent<FilmStripController>();
    // These fields are filled in before the clock first runs. By the time a test starts, the
    // controller has recorded the container's resting place, which the first test reads as an
    // OldPos.y of -150.
    strip_->showPos = 40;
    strip_->closeButton = close_;
    strip_->filmStripContainer = container_;
    strip_->fimStripContainerContent = content_;
    strip_->BG_Black_Image = backdrop_;
    strip_->filmStripScroll = scroll_;
    strip_->videoPanel = panel_;
    bench_.engine().Advance(0.3);
    // Swipes are ignored while the panel is hidden, so without this the slide tests would fail for
    // a misleading reason.
    ASSERT_TRUE(panel_->IsVisible);
  }
  float Alpha() const { return strip_->_canvasGroup->alpha; }
  bool TakesTaps() const {
    return strip_->_canvasGroup->interactable && strip_->_canvasGroup->blocksRaycasts;
  }
  float ContainerY() const { return ui::RectTransform::Find(container_)->AnchoredPosition().y; }
  // Only performs the drag. The bar takes time to slide, so callers advance the clock before they
  // read its position.
  void Swipe(Vec2 from, Vec2 to) { bench_.Drag(from, to, 4); }

  UiBench bench_;
  UIPanel* panel_ = nullptr;
  Node* backdrop_ = nullptr;
  Node* container_ = nullptr;
  Node* content_ = nullptr;
  Node* close_ = nullptr;
  ui::Image* scroll_ = nullptr;
  FilmStripController* strip_ = nullptr;
};

TEST_F(FilmStripControllerTest, FadesInTakesTapsAndFadesOutOnItsDefaults) {
  EXPECT_EQ(Alpha(), 0.f);
  EXPECT_FALSE(close_->ActiveSelf());
  EXPECT_EQ(strip_->OldPos.y, -150.f);
  strip_->SetControlBar(true);
  bench_.engine().Advance(0.25);
  EXPECT_GT(Alpha(), 0.f);
  EXPECT_LT(Alpha(), 1.f);
  bench_.engine().Advance(0.27);
  EXPECT_EQ(Alpha(), 1.f);
  EXPECT_TRUE(TakesTaps());
  // Now 0.25 + 0.27 + 5.5 = 6.02 s after the request and partly faded. Taps are still taken during
  // the fade and stop only once alpha has reached 0, seen at 6.52 s.
  bench_.engine().Advance(5.5);
  EXPECT_LT(Alpha(), 1.f);
  EXPECT_TRUE(TakesTaps());
  bench_.engine().Advance(0.5);
  EXPECT_EQ(Alpha(), 0.f);
  EXPECT_FALSE(TakesTaps());
}

TEST_F(FilmStripControllerTest, AHideStopsTheShowAndFadesOut) {
  strip_->SetControlBar(true);
  bench_.engine().Advance(1);
  strip_->SetControlBar(false);
  bench_.engine().Advance(0.52);
  EXPECT_EQ(Alpha(), 0.f);
  EXPECT_FALSE(TakesTaps());
  // Long enough for the stopped show to have run its full course, which must not bring the bar
  // back or change its alpha.
  bench_.engine().Advance(6);
  EXPECT_EQ(Alpha(), 0.f);
}

TEST_F(FilmStripControllerTest, SwipesUpSlideTheBarAndOthersDoNothing) {
  struct Case {
    const char* name;
    Vec2 from, to;
    bool slides;
  };
  // The length needed lies between 8 and 40 pixels, and the upward part has to outweigh the
  // sideways one: 200 across with 100 up does nothing, while 50 across with 200 up slides the bar.
  const Case cases[] = {
      {"up 8 pixels", {900, 500}, {900, 508}, false},
      {"up 40 pixels", {900, 500}, {900, 540}, true},
      {"up and to the right", {900, 500}, {1100, 600}, false},
      {"up and a little to the left", {900, 500}, {850, 700}, true},
      {"exactly left", {900, 500}, {400, 500}, false},
      {"a tap", {900, 500}, {900, 500}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Swipe(c.from, c.to);
    bench_.engine().Advance(0.6);
    // An exact comparison, so a bar stopped partway counts as not slid, and the message prints
    // where it was.
    EXPECT_EQ(ContainerY() == 40.f, c.slides) << ContainerY();
    EXPECT_EQ(close_->ActiveSelf(), c.slides);
    if (c.slides) {
      EXPECT_EQ(Alpha(), 1.f);
      EXPECT_TRUE(TakesTaps());
      EXPECT_FLOAT_EQ(strip_->_activeDuration, 9.f);
      // Brings the bar down again, so that the next case starts from -150 as well.
      strip_->OnHideFilmStrip();
      bench_.engine().Advance(0.6);
    }
    EXPECT_EQ(ContainerY(), -150.f);
  }
}

TEST_F(FilmStripControllerTest, NoSwipeCountsWhileThePanelIsHidden) {
  panel_->DeactivatePanel(false);
  bench_.engine().Advance(0.3);
  Swipe({900, 500}, {900, 700});
  bench_.engine().Advance(0.6);
  EXPECT_EQ(ContainerY(), -150.f);
}

TEST_F(FilmStripControllerTest, SlidUpTheBarComesDownBySwipeOrAfterNineSeconds) {
  Swipe({900, 400}, {900, 700});
  bench_.engine().Advance(0.6);
  ASSERT_EQ(ContainerY(), 40.f);
  EXPECT_FALSE(scroll_->raycastTarget) << "taps reach the items, not the scroll area";
  EXPECT_FALSE(backdrop_->GetComponent<ui::Image>()->raycastTarget);
  // The fixture gives the content no fitter, so the one found here was added by the controller.
  EXPECT_EQ(content_->GetComponent<ui::ContentSizeFitter>()->horizontalFit,
            ui::ContentSizeFitter::FitMode::PreferredSize);

  Swipe({900, 700}, {900, 300});
  bench_.engine().Advance(0.6);
  EXPECT_EQ(ContainerY(), -150.f);
  EXPECT_FALSE(close_->ActiveSelf());
  // Coming down switches off both images and makes the scroll area a raycast target again, undoing
  // what the slide up did.
  EXPECT_FALSE(container_->GetComponent<ui::Image>()->Enabled());
  EXPECT_FALSE(scroll_->Enabled());
  EXPECT_TRUE(scroll_->raycastTarget);
  EXPECT_FLOAT_EQ(strip_->_activeDuration, 2.5f);

  // Up again: the images hidden by the swipe down come back, and nine seconds later the bar
  // slides down by itself.
  Swipe({900, 400}, {900, 700});
  bench_.engine().Advance(0.6);
  EXPECT_EQ(ContainerY(), 40.f);
  EXPECT_TRUE(container_->GetComponent<ui::Image>()->Enabled());
  EXPECT_TRUE(scroll_->Enabled());
  // Counted from the end of the swipe this is 0.6 + 8.3 = 8.9 s, just short of the nine. The next
  // 0.3 s passes the limit and catches the bar on its way down, and 0.6 s more brings it to rest.
  bench_.engine().Advance(8.3);
  EXPECT_EQ(ContainerY(), 40.f);
  bench_.engine().Advance(0.3);
  EXPECT_LT(ContainerY(), 40.f);
  bench_.engine().Advance(0.6);
  EXPECT_EQ(ContainerY(), -150.f);
  EXPECT_FLOAT_EQ(strip_->_activeDuration, 2.5f);
}

}  // namespace
