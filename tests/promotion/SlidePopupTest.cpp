/*
 * Follows SlidePopup through its delayed opening and closing on the virtual clock. Open waits half
 * a second before it plays the animator's Open state; Close plays the Close state at once and
 * later moves the popup off screen and switches off its content. A panel passed to Open can
 * trigger the close through its deactivate event. The delays can overlap, so reopening has to
 * cancel a close that is still waiting.
 */
#include <gtest/gtest.h>

#include "platform/ui/Graphic.h"
#include "promotion/SlidePopup.h"
#include "support/UiFixture.h"
#include "ui/UIAnimator.h"
#include "ui/UIPanel.h"

namespace {

using lumora::Node;
namespace ui = lumora::ui;

// Wires the popup's fields by hand: its own rectangle, a background image and an animator on a
// child node.
class SlidePopupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    panel_ = bench_.Box("Panel", nullptr, {0, 0}, {400, 400})->AddComponent<UIPanel>();
    Node* node = bench_.Rect("Slide", nullptr, {0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {});
    popup_ = node->AddComponent<SlidePopup>();
    popup_->rectTransform = ui::RectTransform::Find(node);
    popup_->m_background = bench_.Rect("Background", node, {0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {})
                               ->AddComponent<ui::Image>();
    animator_ = bench_.Box("Animated", node, {0, 0}, {200, 200})->AddComponent<UIAnimator>();
    // The states carry no animation; the tests need only their names, to see which one was
    // entered.
    animator_->AddState("Open", nullptr);
    animator_->AddState("Close", nullptr);
    popup_->animator = animator_;
    bench_.Frame();
  }
  // 0 while the popup is in place and kOffScreenX once it has been pushed away.
  float OffsetX() const { return popup_->rectTransform->OffsetMin().x; }

  lumora::test::UiBench bench_;
  UIPanel* panel_ = nullptr;
  SlidePopup* popup_ = nullptr;
  UIAnimator* animator_ = nullptr;
  int closed_ = 0;
};

TEST_F(SlidePopupTest, OpensAfterHalfASecondAndTheManagersHideClosesItOnce) {
  auto onClosed = [this] { ++closed_; };
  popup_->Open(onClosed, panel_);
  popup_->Open(onClosed, panel_);  // opening again does not subscribe twice
  bench_.engine().Advance(0.45);
  // At 0.45 s no state has been entered yet; at 0.55 s the half second is over.
  EXPECT_EQ(animator_->CurrentState(), "");
  bench_.engine().Advance(0.1);
  EXPECT_TRUE(animator_->IsInState("Open"));
  EXPECT_EQ(OffsetX(), 0);

  // Fires the panel's event directly. Had the second Open subscribed again, closed_ would be 2.
  panel_->CallBackOnPanelDeactivate.Invoke();
  EXPECT_EQ(closed_, 1) << "onClosed runs at once, once";
  EXPECT_TRUE(animator_->IsInState("Close"));
  bench_.engine().Advance(0.35);
  EXPECT_EQ(OffsetX(), SlidePopup::kOffScreenX);
  EXPECT_FALSE(animator_->GetNode()->ActiveSelf());
  EXPECT_FALSE(popup_->m_background->Enabled());
}

TEST_F(SlidePopupTest, OpeningDuringAPendingCloseCancelsIt) {
  // Both the callback and the panel are optional.
  popup_->Open({}, nullptr);
  bench_.engine().Advance(0.6);
  popup_->Close();
  ASSERT_TRUE(popup_->IsClosing());
  bench_.engine().Advance(0.1);
  popup_->Open({}, nullptr);
  // Long enough for the new opening, due after 0.5 s, and for the old close, which would have
  // finished by then had it survived.
  bench_.engine().Advance(0.7);
  EXPECT_EQ(OffsetX(), 0) << "not pushed off screen by the old close";
  EXPECT_TRUE(animator_->GetNode()->ActiveSelf());
  EXPECT_TRUE(animator_->IsInState("Open"));
  // Closing a popup that never opened does not crash either.
  Node* other = bench_.Box("Other", nullptr, {0, 0}, {10, 10});
  // None of the fields set in SetUp are set here, and the clock then moves on so that the delayed
  // part of the close runs without them too.
  other->AddComponent<SlidePopup>()->Close();
  bench_.engine().Advance(0.4);
}

}  // namespace
