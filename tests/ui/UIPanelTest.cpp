/*
 * Checks how a panel fades, switches its controls and reports its visibility, and then how the
 * view controller stacks such panels. The panel cases step virtual time to just before and just
 * after the 0.2 s fade, since callbacks, opacity and controls change at different moments. The
 * stack cases reuse the same fixture with four hidden panels and read the controller's stack, its
 * landed events and the controls of the panels. Time moves only when a test advances the bench, so
 * the order of advances and checks matters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/Graphic.h"
#include "support/UiFixture.h"
#include "ui/UIPanel.h"
#include "ui/UIViewController.h"

namespace {

using lumora::Node;
using lumora::Vec2;
using lumora::test::UiBench;
namespace ui = lumora::ui;

class PanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both scenes are empty; the cases need only their names.
    bench_.engine().RegisterScene("Splash", [](lumora::Scene&) {});
    bench_.engine().RegisterScene("Video", [](lumora::Scene&) {});
  }
  // A full-screen panel under the canvas; the canvas moves with a scene change, so tests
  // that load a scene make their own canvas.
  UIPanel* MakePanel(const std::string& name, UIPanel::Settings settings = {},
                     Node* parent = nullptr) {
    Node* n = bench_.Box(name, parent, {0, 0}, {400, 300});
    return n->AddComponent<UIPanel>(std::move(settings));
  }
  float Alpha(UIPanel* p) { return p->GetCanvasGroup()->alpha; }

  UiBench bench_;
};

TEST_F(PanelTest, CreationShowsThePanelUnlessInactiveOnStartOrInTheSplashScene) {
  struct Case {
    const char* scene;
    bool activeOnStart;
    bool shown;
  };
  const Case cases[] = {{"Video", true, true}, {"Video", false, false}, {"Splash", true, false}};
  for (const Case& c : cases) {
    ASSERT_TRUE(bench_.engine().LoadScene(c.scene));
    Node* canvas = Node::Create("Canvas");
    canvas->AddComponent<ui::Canvas>();
    UIPanel::Settings s;
    s.isActiveOnStart = c.activeOnStart;
    UIPanel* panel = MakePanel("P", s, canvas);
    const std::string what = std::string(c.scene) + (c.activeOnStart ? " active" : " inactive");
    EXPECT_FALSE(panel->IsPanelActive) << what << ": controls come on only after the fade";
    // Half a second is longer than the fade, so a panel that is going to be shown has its controls
    // on by now.
    bench_.engine().Advance(0.5);
    EXPECT_EQ(panel->IsPanelActive, c.shown) << what;
    EXPECT_EQ(Alpha(panel), c.shown ? 1.f : 0.f) << what;
    EXPECT_EQ(panel->GetCanvasGroup()->interactable, c.shown) << what;
    EXPECT_EQ(panel->GetCanvasGroup()->blocksRaycasts, c.shown) << what;
    EXPECT_EQ(panel->IsVisible, c.shown) << what;
  }
}

TEST_F(PanelTest, FadedShowAndHideTimeTheirCallbacksAndControls) {
  UIPanel::Settings s;
  // Starting hidden keeps the creation fade out of the timings and out of the callback log.
  s.isActiveOnStart = false;
  UIPanel* panel = MakePanel("P", s);
  bench_.engine().Advance(0.5);
  std::vector<std::string> log;
  panel->CallBackOnPanelActivate.Add([&] { log.push_back("activate"); });
  panel->CallBackOnPanelDeactivate.Add([&] { log.push_back("deactivate"); });

  panel->ActivatePanel(false);
  bench_.engine().Advance(0.03);
  EXPECT_EQ(log, std::vector<std::string>{"activate"}) << "raised when the fade starts";
  EXPECT_FALSE(panel->IsPanelActive);
  // 0.03 and 0.07 make 0.1 s, half of the fade, so the opacity is strictly between its ends while
  // the controls are still off.
  bench_.engine().Advance(0.07);
  EXPECT_GT(Alpha(panel), 0.f);
  EXPECT_LT(Alpha(panel), 1.f);
  EXPECT_FALSE(panel->IsPanelActive);
  // Now 0.25 s after the call, past the end of the fade, where the controls and IsVisible are
  // switched on.
  bench_.engine().Advance(0.15);
  EXPECT_TRUE(panel->IsPanelActive);
  EXPECT_TRUE(panel->IsVisible);
  EXPECT_FLOAT_EQ(Alpha(panel), 1.f);

  // A hide vanishes at once, turns the controls off at once and calls back 0.2 s later.
  panel->DeactivatePanel(false);
  EXPECT_EQ(Alpha(panel), 0.f);
  EXPECT_FALSE(panel->IsPanelActive);
  EXPECT_FALSE(panel->GetCanvasGroup()->interactable);
  // IsVisible stays true for the length of the hide although the opacity is already 0: it is
  // cleared when the fade completes, together with the callback.
  bench_.engine().Advance(0.19);
  EXPECT_EQ(log.size(), 1u) << "not before the fade has run";
  EXPECT_TRUE(panel->IsVisible);
  bench_.engine().Advance(0.04);
  EXPECT_EQ(log, (std::vector<std::string>{"activate", "deactivate"})) << "0.2 s after the hide";
  EXPECT_FALSE(panel->IsVisible);
  EXPECT_EQ(Alpha(panel), 0.f) << "the hide fade runs from 0 to 0";

  // A show started during a hide stops it without its completion, and the reverse.
  log.clear();
  panel->DeactivatePanel(false);
  bench_.engine().Advance(0.05);
  panel->ActivatePanel(false);
  bench_.engine().Advance(0.5);
  // The interrupted hide leaves no "deactivate" behind, even half a second later: its callback
  // belonged to the completion that was stopped.
  EXPECT_EQ(log, std::vector<std::string>{"activate"});
  EXPECT_TRUE(panel->IsPanelActive);
  log.clear();
  panel->ActivatePanel(false);
  bench_.engine().Advance(0.05);
  panel->DeactivatePanel(false);
  bench_.engine().Advance(0.5);
  // Here both entries appear, because a show calls back as its fade starts and had done so before
  // the hide stopped it at 0.05 s.
  EXPECT_EQ(log, (std::vector<std::string>{"activate", "deactivate"}));
  EXPECT_FALSE(panel->IsPanelActive) << "the stopped show never turned the controls on";

  // Quick versions act at once.
  log.clear();
  panel->ActivatePanel(true);
  EXPECT_TRUE(panel->IsPanelActive);
  EXPECT_EQ(Alpha(panel), 1.f);
  panel->DeactivatePanel(true);
  // No time is advanced in between, so both callbacks ran inside the calls themselves.
  EXPECT_EQ(log, (std::vector<std::string>{"activate", "deactivate"}));
  EXPECT_FALSE(panel->IsVisible);
}

TEST_F(PanelTest, DisablingTheObjectOnHideDropsTheCallbacks) {
  UIPanel::Settings s;
  // Here the setting takes effect on the hide: the object is switched off inside DeactivatePanel,
  // and the deactivate callback never arrives.
  s.DisableGameObjectOnActivation = true;
  UIPanel* panel = MakePanel("P", s);
  bench_.engine().Advance(0.5);
  int calls = 0;
  panel->CallBackOnPanelDeactivate.Add([&] { ++calls; });
  panel->DeactivatePanel(false);
  EXPECT_FALSE(panel->GetNode()->ActiveSelf());
  bench_.engine().Advance(0.5);
  EXPECT_EQ(calls, 0);
  panel->ActivatePanel(true);
  // A show has to switch the object itself back on, not just the canvas group.
  EXPECT_TRUE(panel->GetNode()->ActiveSelf());
}

TEST_F(PanelTest, VisibilityFollowsTheCanvasRectangleAndTheOpacity) {
  struct Case {
    Vec2 position;  // centre of a 400x300 panel, from the canvas centre (canvas 1920x1080)
    bool visible;
  };
  // The canvas reaches 960 to each side and 540 up and down, the panel 200 and 150. The rectangles
  // therefore touch at an offset of 1160 across or 690 down; touching still counts as visible, one
  // unit more does not.
  const Case cases[] = {
      {{0, 0}, true},     {{960, 0}, true},  // half inside
      {{1160, 0}, true},                     // left edge touching the right edge
      {{1161, 0}, false}, {{0, -691}, false}, {{-1200, 0}, false},
  };
  for (const Case& c : cases) {
    UIPanel::Settings s;
    s.CheckForVisiblity = true;
    UIPanel* panel = MakePanel("P", s);
    int shown = 0, hidden = 0;
    panel->OnBecomeVisible.Add([&] { ++shown; });
    panel->OnBecomeInvisible.Add([&] { ++hidden; });
    panel->ActivatePanel(true);
    // Forces a known start: a panel on the canvas must then raise the visible event exactly once,
    // and one off the canvas has no change to report.
    panel->IsVisible = false;
    ui::RectTransform::Find(panel->GetNode())->SetAnchoredPosition(c.position);
    bench_.engine().Advance(0.1);
    EXPECT_EQ(panel->IsVisible, c.visible) << c.position.x << "," << c.position.y;
    EXPECT_EQ(shown, c.visible ? 1 : 0) << "raised once, not every step";
    if (c.visible) {
      // The panel has not moved, so only the opacity can cause this change.
      panel->GetCanvasGroup()->alpha = 0;
      bench_.engine().Advance(0.1);
      EXPECT_FALSE(panel->IsVisible) << "transparent counts as invisible";
      EXPECT_EQ(hidden, 1);
    }
    // Removes the panel so that the next case starts without it; the handlers above also refer to
    // locals that end with this pass.
    panel->GetNode()->Destroy();
    bench_.Frame();
  }
}

// --- View stack ---

class ViewStackTest : public PanelTest {
 protected:
  // Extends the panel set-up with a controller and four panels that start hidden, so whatever is
  // shown later was shown through the stack. Indexes 0 to 3 of panels_ are Base, A, B and C.
  void SetUp() override {
    PanelTest::SetUp();
    vc_ = UIViewController::Instance();
    vc_->OnLandedOnLastPanel.Add([this](bool last) { landed_.push_back(last); });
    for (const char* name : {"Base", "A", "B", "C"}) {
      UIPanel::Settings s;
      s.isActiveOnStart = false;
      panels_.push_back(MakePanel(name, s));
    }
    bench_.engine().Advance(0.5);
  }
  // Lists the entries from bottom to top as name and kind number: a stacked view is 0, a normal
  // view 1 and the base view 2, so "A:1" is panel A as a normal view.
  std::vector<std::string> Stack() const {
    std::vector<std::string> out;
    for (const auto& v : vc_->mPanelStack)
      out.push_back(v.mPanel->GetNode()->Name() + ":" + std::to_string(static_cast<int>(v.mType)));
    return out;
  }
  // Advances 0.3 s before it looks, so that a running 0.2 s fade is over. Each call therefore
  // moves time on for the whole bench.
  bool Shown(int i) {
    bench_.engine().Advance(0.3);
    return panels_[i]->IsPanelActive;
  }

  UIViewController* vc_ = nullptr;
  std::vector<UIPanel*> panels_;
  std::vector<bool> landed_;
};

TEST_F(ViewStackTest, ActivatingRaisesByKindAndReplacesOnlyNormalViews) {
  int callbacks = 0;
  auto count = [&] { ++callbacks; };
  vc_->Activate(panels_[0], UIType::BaseView, count);
  vc_->Activate(panels_[1], UIType::NormalView, count);
  EXPECT_FALSE(Shown(0)) << "a normal view hides the top below it";
  vc_->Activate(panels_[2], UIType::StackedView, count);
  EXPECT_TRUE(Shown(1)) << "a stacked view leaves it shown";
  EXPECT_TRUE(Shown(2));
  // The flag is true only while a single entry is on the stack, so just the first of the three
  // activations reports it.
  EXPECT_EQ(landed_, (std::vector<bool>{true, false, false}));
  EXPECT_EQ(callbacks, 3);

  // The top again: nothing at all.
  vc_->Activate(panels_[2], UIType::NormalView, count);
  EXPECT_EQ(callbacks, 3);
  EXPECT_EQ(landed_.size(), 3u);
  // B keeps kind 0 although it was just asked for as a normal view: the call on the top panel is
  // ignored before its kind is looked at.
  EXPECT_EQ(Stack(), (std::vector<std::string>{"Base:2", "A:1", "B:0"}));

  // A lower panel brought to the top as a normal view.
  vc_->Activate(panels_[1], UIType::NormalView, count);
  // A is moved, not added twice: its entry leaves the middle and the stack still has three.
  EXPECT_EQ(Stack(), (std::vector<std::string>{"Base:2", "B:0", "A:1"}));
  EXPECT_FALSE(Shown(2)) << "the old top was hidden";
  EXPECT_TRUE(Shown(1));
  EXPECT_EQ(callbacks, 4);
}

TEST_F(ViewStackTest, BackClosesTheTopByItsKind) {
  lumora::ScopedLogCapture logs;
  lumora::Log::SetEnabled(true);
  vc_->Activate(panels_[0], UIType::BaseView);
  vc_->Activate(panels_[1], UIType::NormalView);
  vc_->Activate(panels_[2], UIType::StackedView);
  // Drops the flags of the three activations, so that landed_ holds only what Back raises.
  landed_.clear();

  vc_->Back();  // the stacked view over a normal view
  EXPECT_TRUE(logs->Contains("Deactivated Stacked Panel"));
  EXPECT_EQ(landed_, std::vector<bool>{false}) << "two entries remain";
  EXPECT_FALSE(Shown(2));
  EXPECT_TRUE(Shown(1));
  // Base was hidden when A went over it. Closing B uncovers A, which was still shown, so nothing
  // has to be activated.
  EXPECT_FALSE(Shown(0)) << "nothing below is shown again";

  vc_->Back();  // the normal view over the base view
  EXPECT_TRUE(logs->Contains("Deactivated A Normal View"));
  // One entry is left now, hence true.
  EXPECT_EQ(landed_, (std::vector<bool>{false, true}));
  EXPECT_TRUE(Shown(0)) << "the base view is shown again";

  vc_->Back();  // the base view alone
  EXPECT_TRUE(logs->Contains("Flushing All Views"));
  EXPECT_TRUE(vc_->mPanelStack.empty());
  EXPECT_FALSE(Shown(0));
  // Flushing the last view raises no landed event, so the count stays at the two from the earlier
  // calls.
  EXPECT_EQ(landed_.size(), 2u);
  vc_->Back();  // empty: nothing
  EXPECT_EQ(landed_.size(), 2u);

  // A normal view alone: its removal empties the stack and raises nothing.
  vc_->Activate(panels_[3], UIType::NormalView);
  landed_.clear();
  vc_->Back();
  EXPECT_TRUE(landed_.empty());
  EXPECT_TRUE(vc_->mPanelStack.empty());
}

TEST_F(ViewStackTest, ShowBaseViewAndFlush) {
  vc_->Activate(panels_[0], UIType::BaseView);
  vc_->Activate(panels_[1], UIType::NormalView);
  vc_->Activate(panels_[2], UIType::StackedView);
  landed_.clear();
  vc_->ShowBaseView();
  // Both views above the base go in one call, with a single landed event for the result instead of
  // one per closed view.
  EXPECT_EQ(Stack(), std::vector<std::string>{"Base:2"});
  EXPECT_EQ(landed_, std::vector<bool>{true});
  EXPECT_FALSE(Shown(1));
  EXPECT_FALSE(Shown(2));
  vc_->Flush();
  EXPECT_TRUE(vc_->mPanelStack.empty());
  EXPECT_FALSE(Shown(0));
  vc_->ShowBaseView();
  // The first flag is from the earlier call and Flush added none, so the second comes from this
  // call on the empty stack.
  EXPECT_EQ(landed_, (std::vector<bool>{true, true})) << "raised also on an empty stack";
}

TEST_F(ViewStackTest, BackButtonsGoBackOrHideTheirOwnPanel) {
  auto button = [&](const std::string& name) {
    Node* n = bench_.Box(name, nullptr, {0, 0}, {120, 120});
    n->AddComponent<ui::Image>();
    auto* b = n->AddComponent<ui::Button>();
    // Attached before the panel exists, so the panel has to clear the button's handlers when it
    // takes it over, or the click below fails the test.
    b->onClick.Add([] { FAIL() << "earlier handlers are removed"; });
    return b;
  };
  UIPanel::Settings s;
  s.BackButtons = {button("Back")};
  UIPanel* stacked = MakePanel("Stacked", s);
  vc_->Activate(panels_[0], UIType::BaseView);
  vc_->Activate(stacked, UIType::StackedView);
  bench_.engine().Advance(0.5);
  // MakePanel takes the settings by value, so s still lists the button that the panel has wired
  // up.
  s.BackButtons.front()->onClick.Invoke();
  EXPECT_EQ(Stack(), std::vector<std::string>{"Base:2"});
  // Checked without advancing time, since a hide turns the controls off at once.
  EXPECT_FALSE(stacked->IsPanelActive);
  EXPECT_TRUE(Shown(0)) << "the base view stays";

  UIPanel::Settings own;
  // With this setting the button hides its own panel directly. The dialog was never pushed on the
  // stack, so going back through the controller would have closed the base view instead.
  own.DisableOnBackButton = true;
  own.BackButtons = {button("Close")};
  UIPanel* dialog = MakePanel("Dialog", own);
  bench_.engine().Advance(0.5);
  own.BackButtons.front()->onClick.Invoke();
  EXPECT_EQ(Stack(), std::vector<std::string>{"Base:2"}) << "the stack is left alone";
  bench_.engine().Advance(0.5);
  EXPECT_FALSE(dialog->IsPanelActive);
}

}  // namespace
