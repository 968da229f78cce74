/*
 * Lets simulated minutes pass and checks which of two timed panels, rate-us or cross-promotion, a
 * player is offered on returning from a video. Return() asks the manager to check its timers and
 * reports the panel it finds active. Rate-us goes first when both are due, and only
 * cross-promotion needs a connection. The waiting times are shared static values in seconds, so
 * SetUp sets them and TearDown puts them back after a test has changed them.
 */
#include <gtest/gtest.h>

#include "platform/core/Log.h"
#include "platform/services/system/SystemActions.h"
#include "platform/ui/CanvasGroup.h"
#include "promotion/LinkOpener.h"
#include "promotion/PopupManager.h"
#include "services/NewRemoteServices.h"
#include "support/PromotionHosts.h"
#include "support/UiFixture.h"

namespace {

using lumora::Node;
using lumora::test::UiBench;

class TimedPanels : public ::testing::Test {
 protected:
  void SetUp() override {
    lumora::Log::SetEnabled(true);
    lumora::system::SetHeadless(true);
    NewRemoteServices::RATEUS_BUFFER_TIME = 780;
    NewRemoteServices::PROMO_POPUP_BUFFER_TIME = 600;
    rateUs_ = bench_.Box("RateUs", nullptr, {0, 0}, {800, 500});
    cross_ = bench_.Box("CrossPromo", nullptr, {0, 0}, {800, 500});
    Node* content = bench_.Box("Container", cross_, {0, 0}, {800, 500});
    // Starts fully visible, so that a later alpha of 0 must come from closing the panel.
    content->AddComponent<lumora::ui::CanvasGroup>()->alpha = 1;
    rateUs_->SetActive(false);
    cross_->SetActive(false);
    Node* node = Node::Create("PopupManager");
    manager_ = node->AddComponent<PopupManager>(online_);
    manager_->RateUsPanel = rateUs_;
    manager_->CrossPromoPanel = cross_;
    manager_->openLink = promotion::OpenLink;
    bench_.Frame();
  }
  void TearDown() override {
    NewRemoteServices::RATEUS_BUFFER_TIME = 780;
    NewRemoteServices::PROMO_POPUP_BUFFER_TIME = 600;
  }
  void Minutes(double m) { bench_.engine().Advance(m * 60); }
  // A return from a video; which panel (if any) it offered.
  const char* Return() {
    manager_->CheckTimerIsDoneOrNot();
    // Looks at rate-us first, so "rate-us" alone does not rule out that the other panel is up too;
    // a test that cares has to check that as well.
    const char* shown = rateUs_->ActiveSelf() ? "rate-us" : cross_->ActiveSelf() ? "cross" : "none";
    return shown;
  }
  void HideBoth() {
    rateUs_->SetActive(false);
    cross_->SetActive(false);
  }

  UiBench bench_;
  Node* rateUs_ = nullptr;
  Node* cross_ = nullptr;
  PopupManager* manager_ = nullptr;
  std::shared_ptr<lumora::test::SwitchedConnectivity> online_ =
      std::make_shared<lumora::test::SwitchedConnectivity>();
};

TEST_F(TimedPanels, WithTheBuiltInTimesCrossPromotionComesAtTenMinutesAndRateUsAtThirteen) {
  EXPECT_EQ(PopupManager::Instance.Get(), manager_);
  Minutes(9.9);
  EXPECT_STREQ(Return(), "none");
  // 9.9 + 0.2 minutes are 606 s, past the 600 s of cross-promotion; three minutes later it is 786
  // s, past the 780 s of rate-us.
  Minutes(0.2);
  EXPECT_STREQ(Return(), "cross");
  HideBoth();
  Minutes(3);
  EXPECT_STREQ(Return(), "rate-us") << "both are due: only rate-us is offered";
  EXPECT_FALSE(cross_->ActiveSelf());
}

TEST_F(TimedPanels, RateUsStaysDueUntilClosedAndRestartsHalfASecondAfterTheCloseTap) {
  Minutes(13.1);
  EXPECT_STREQ(Return(), "rate-us");
  EXPECT_STREQ(Return(), "rate-us") << "offered again on every return until closed";
  manager_->CloseRateUsPanel();
  bench_.engine().Advance(0.4);
  EXPECT_TRUE(rateUs_->ActiveSelf());
  // 0.4 + 0.15 puts the clock 0.55 s after the tap, just past the delayed hide.
  bench_.engine().Advance(0.15);
  EXPECT_FALSE(rateUs_->ActiveSelf());
  // The timer counts from the hide, 0.5 s after the tap.
  EXPECT_NEAR(manager_->RateUsTimer.ElapsedSeconds(), 0.05, 0.03);
}

TEST_F(TimedPanels, CrossPromotionRestartsAtTheTapAndItsContentStartsInvisible) {
  // Moved out of the way: this test runs for about 20 minutes, and at 780 s rate-us would be
  // offered instead.
  NewRemoteServices::RATEUS_BUFFER_TIME = 3600;
  Minutes(10.1);
  EXPECT_STREQ(Return(), "cross");
  manager_->CloseCrossPromo();
  EXPECT_NEAR(manager_->CrossPromoTimer.ElapsedSeconds(), 0, 1e-9);
  bench_.engine().Advance(0.55);
  EXPECT_FALSE(cross_->ActiveSelf());
  EXPECT_EQ(cross_->Child(0)->GetComponent<lumora::ui::CanvasGroup>()->alpha, 0);
  EXPECT_NEAR(manager_->CrossPromoTimer.ElapsedSeconds(), 0.55, 0.03);
  // With the 0.55 s since the tap this makes 594.55 s, still short of 600; the next 0.2 minutes
  // bring it to 606.55 s.
  Minutes(9.9);
  EXPECT_STREQ(Return(), "none");
  Minutes(0.2);
  EXPECT_STREQ(Return(), "cross");
}

TEST_F(TimedPanels, OfflineOffersNoCrossPromotionButRateUsStill) {
  online_->online = false;
  // 630 s, so cross-promotion is due and only the missing connection holds it back.
  Minutes(10.5);
  EXPECT_STREQ(Return(), "none");
  Minutes(3);
  EXPECT_STREQ(Return(), "rate-us");
}

TEST_F(TimedPanels, TheRateButtonOpensThePageAtOnceAndLeavesThePanelOpen) {
  NewRemoteServices::RATE_US_URL = "https://store.example.test/rate";
  manager_->OpenRateUsPanel();
  testing::internal::CaptureStdout();
  manager_->OnClickRateUsButton();
  // No engine time passes between the tap and this check, so a delayed opening would fail here.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "open-url https://store.example.test/rate\n");
  EXPECT_TRUE(rateUs_->ActiveSelf());
}

}  // namespace
