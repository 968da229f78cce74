// The parent gate as the parents' corner builds it: drawn headless and read back by its
// pixels, and driven by real taps and holds through the UI's input queue
// (LUMORA_SHOT_DIR=DIR keeps the pictures for a look).
#include <gtest/gtest.h>

#include <string>

#include "parents/ParentArea.h"
#include "parents/ParentGateView.h"
#include "platform/render/Image.h"
#include "platform/services/ads/AdSdk.h"
#include "platform/services/settings/Settings.h"
#include "platform/services/system/SystemActions.h"
#include "platform/ui/Graphic.h"
#include "promotion/Popup.h"
#include "promotion/SettingsButtonHandler.h"
#include "support/AppStorage.h"
#include "support/ParentHosts.h"
#include "support/Pixels.h"
#include "support/UiFixture.h"

namespace {

using lumora::Color;
using lumora::Node;
using lumora::Vec2;
using lumora::test::ExpectColor;
using lumora::test::PixelAt;
namespace render = lumora::render;
namespace ui = lumora::ui;

// Painted by the fixture behind everything else; the other three colours are what the checks
// expect of the gate's own card and buttons.
constexpr Color kBackground = render::Rgb8(120, 200, 110);
constexpr Color kAnswerBlue = render::Rgb8(41, 151, 255);
constexpr Color kCard = render::Rgb8(255, 251, 240);
constexpr Color kHoldGreen = render::Rgb8(67, 189, 92);

// Builds the whole parent area on a test bench, so the gate is reached as the app reaches it,
// through askParent or an ad's click. Tests read the state from the live nodes, and time moves
// only when they call Frame or Advance.
class ParentGateShots : public ::testing::Test {
 protected:
  void SetUp() override {
    // Headless, an opened page becomes a line on standard output, which the ad test captures.
    lumora::system::SetHeadless(true);
    Node* background = bench_.Rect("Background", nullptr, {0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {});
    background->AddComponent<ui::Image>()->color = kBackground;
    Node* holdSlot =
        bench_.Rect("HoldButtons", nullptr, {0, 1}, {0, 1}, {0.5f, 0.5f}, {320, -120}, {600, 200});
    Node* iconSlot = bench_.Rect("MoreAppsSlot", nullptr, {1, 1}, {1, 1}, {0.5f, 0.5f},
                                 {-140, -120}, {200, 200});
    area_ = scenes::BuildParentArea(
        holdSlot, iconSlot, std::make_shared<lumora::test::QuietParentHost>(false), nullptr);
    bench_.Frame(2);
  }
  // The area hands the ads its gate; the next test starts without.
  void TearDown() override { lumora::ads::AdSdk::SetClickThrough(nullptr); }
  // The view that draws the gate; Gate()->Gate() is the ParentGate behind it, which knows the
  // current question.
  scenes::ParentGateView* Gate() { return area_.gate.Get(); }
  Node* Part(const std::string& path) { return Gate()->GetNode()->Find(path); }
  Vec2 Centre(Node* n) {
    // Brings the layout up to date first, or the rectangle could be the one from before the last
    // change, and a tap would miss.
    bench_.ui().ForceUpdateCanvases();
    return ui::RectTransform::Find(n)->WorldRect().Center();
  }
  Node* AnswerButton(int i) { return Part("Card/Task/Answers/Answer_" + std::to_string(i)); }
  // Makes a request whose success is counted in passed_, then runs a frame so that the card is up.
  // During a lock the same call shows the countdown.
  void Ask() {
    area_.askParent([this] { ++passed_; });
    bench_.Frame();
  }

  // The order of these members matters: they are built from the top and destroyed from the bottom,
  // so the seed is set before the area exists and the bench outlives the area built on it.
  lumora::ScopedSettingOverride seed_{"PARENT_GATE_SEED", std::int64_t{3}};
  lumora::test::AppStorage storage_;
  lumora::test::UiBench bench_;
  scenes::ParentArea area_;
  int passed_ = 0;
};

TEST_F(ParentGateShots, TheTaskShowsFourLargeAnswersAboveTheSettingsAndTheRightOnePasses) {
  area_.settings->ActivateSettingsPanel();
  bench_.engine().Advance(0.5);
  Node* rateUs = area_.settingsPopup->GetNode()->Find("Card/RateUsButton");
  ASSERT_NE(rateUs, nullptr);
  const Vec2 rateUsAt = Centre(rateUs);
  // The reference for the dimming check: the same pixel is read again once the gate is open.
  const Color dimmedBySettings = PixelAt(bench_.Shot("settings.png"), 960, 20);
  // A popup added to the canvas later still draws below the gate once it opens.
  Node* later = bench_.Rect("LaterPopup", area_.canvas.Get(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {});
  // Fully transparent, so it changes no pixel, but it covers the canvas and would take the touch
  // below if it lay above the gate.
  later->AddComponent<ui::Image>()->color = {1, 1, 1, 0};
  Ask();

  const render::Image shot = bench_.Shot("gate.png");
  const Vec2 card = Centre(Part("Card"));
  ExpectColor(PixelAt(shot, card.x - 550, card.y - 300), kCard, "the card");
  const Color dimmed = PixelAt(shot, 960, 20);
  // The green must drop by more than a fifth, for example from 0.5 to under 0.4.
  EXPECT_LT(dimmed.g, dimmedBySettings.g * 0.8f) << "the gate dims the settings behind it";
  Node* hit = bench_.ui().HitTest(rateUsAt);
  // The hit may be a child deep inside the gate, so the walk climbs to the gate's node. From a
  // node outside the gate it ends at null and the check fails.
  while (hit && hit != Gate()->GetNode())
    hit = hit->Parent();
  EXPECT_EQ(hit, Gate()->GetNode()) << "nothing behind the gate is reached";
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    Node* answer = AnswerButton(i);
    ASSERT_NE(answer, nullptr);
    const Vec2 at = Centre(answer);
    // A point near the button's corner, clear of the number in the middle.
    ExpectColor(PixelAt(shot, at.x - 95, at.y + 70), kAnswerBlue, "the same blue on every answer");
    const Vec2 size = ui::RectTransform::Find(answer)->Size();
    EXPECT_GE(size.x, 160);
    EXPECT_GE(size.y, 160);
    // The hit must be the button itself, away from its label, so its whole face works and not just
    // the digits.
    EXPECT_EQ(bench_.ui().HitTest(at + Vec2{-90, -60}), answer) << "takes its touch off its label";
  }

  // The right button is read from the live gate, so the test holds for any seed.
  bench_.Tap(Centre(AnswerButton(Gate()->Gate().Current().correctIndex)));
  bench_.Frame(2);
  EXPECT_EQ(passed_, 1);
  EXPECT_FALSE(Gate()->IsShown());
  EXPECT_TRUE(area_.settingsPopup->GetNode()->ActiveSelf()) << "the settings stay open";
}

TEST_F(ParentGateShots, AnAdsAddressOpensOnlyOnceTheGateIsPassed) {
  testing::internal::CaptureStdout();
  // The area has given the ads its gate, so the click raises a question in place of opening the
  // address.
  lumora::ads::AdSdk::ClickThrough("https://ads.example.test/landing");
  bench_.Frame();
  EXPECT_TRUE(Gate()->IsShown());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "nothing opens before the gate";
  // Reading the captured output ended the first capture, so a second one is needed for the passing
  // tap.
  testing::internal::CaptureStdout();
  bench_.Tap(Centre(AnswerButton(Gate()->Gate().Current().correctIndex)));
  bench_.Frame(2);
  // An exact match: the address is opened once and nothing else is printed.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "open-url https://ads.example.test/landing\n");
}

TEST_F(ParentGateShots, AWrongAnswerSaysSoBeforeTheGateClosesAndThreeShowTheCountdown) {
  auto tapWrong = [&] {
    // The next button along, wrapped to 0..3, so never the right one: 3 becomes 0.
    bench_.Tap(Centre(AnswerButton((Gate()->Gate().Current().correctIndex + 1) % 4)));
    bench_.Frame(2);
  };
  // Only two misses here, as the third behaves differently and is checked after the loop.
  for (int miss = 0; miss < 2; ++miss) {
    SCOPED_TRACE(miss);
    Ask();
    tapWrong();
    ASSERT_TRUE(Gate()->IsShown()) << "a wrong answer is said on the card";
    EXPECT_TRUE(Part("Card/Wrong")->ActiveInHierarchy());
    EXPECT_FALSE(Part("Card/Task")->ActiveInHierarchy()) << "no second try at the same sum";
    EXPECT_EQ(Part("Card/Wrong/Text")->GetComponent<ui::Text>()->GetText(),
              "That is not the answer");
    if (miss == 0) {
      const render::Image shot = bench_.Shot("gate-wrong.png");
      const Vec2 card = Centre(Part("Card"));
      ExpectColor(PixelAt(shot, card.x - 435, card.y - 200), kCard,
                  "no answer button where the first one was");
    }
    bench_.engine().Advance(scenes::ParentGateView::kMissSeconds - 0.2);
    EXPECT_TRUE(Gate()->IsShown()) << "long enough to read";
    // 0.2 s short of the limit the card still stands; 0.3 s more takes it 0.1 s past.
    bench_.engine().Advance(0.3);
    EXPECT_FALSE(Gate()->IsShown()) << "then the gate closes";
  }
  // The third miss locks: the card says so with the countdown, and stays until closed.
  Ask();
  tapWrong();
  EXPECT_TRUE(Gate()->IsShown());
  EXPECT_TRUE(Part("Card/Locked")->ActiveInHierarchy());
  // Longer than a plain miss stays up, which shows that the lock is not closed by the same timer.
  bench_.engine().Advance(scenes::ParentGateView::kMissSeconds + 1);
  EXPECT_TRUE(Part("Card/Locked")->ActiveInHierarchy());
  Gate()->Close();
  // Closing does not lift the lock. This new request waits behind it, and that is why a question
  // follows when the countdown ends.
  Ask();
  const render::Image shot = bench_.Shot("gate-locked.png");
  EXPECT_FALSE(Part("Card/Task")->ActiveInHierarchy());
  ExpectColor(PixelAt(shot, Centre(Part("Card")).x - 435, Centre(Part("Card")).y - 200), kCard,
              "no answer button where the first one was");
  auto* countdown = Part("Card/Locked/Countdown")->GetComponent<ui::Text>();
  // The minute has been running since the third miss, through the wait above, and did not start
  // afresh with this request.
  EXPECT_EQ(countdown->GetText(), "Try again in 58 s");
  bench_.engine().Advance(28);
  EXPECT_EQ(countdown->GetText(), "Try again in 30 s");
  // Only 30 s were left on the countdown, so this just passes the end of the lock.
  bench_.engine().Advance(30.1);
  EXPECT_TRUE(Part("Card/Task")->ActiveInHierarchy()) << "the question comes up by itself";
  EXPECT_EQ(passed_, 0);
}

// The lock the third miss shows holds no request: when the minute is over it closes, and
// brings up no question that would lead nowhere.
TEST_F(ParentGateShots, TheLockShownAfterTheThirdMissClosesWhenItEnds) {
  for (int miss = 0; miss < 3; ++miss) {
    Ask();
    bench_.Tap(Centre(AnswerButton((Gate()->Gate().Current().correctIndex + 1) % 4)));
    bench_.Frame(2);
    // The first two misses need their message to run out before the next request; after the third
    // the lock must stay up for the check below.
    if (miss < 2) bench_.engine().Advance(scenes::ParentGateView::kMissSeconds + 0.1);
  }
  ASSERT_TRUE(Part("Card/Locked")->ActiveInHierarchy());
  // No Close and Ask in between, unlike the test before, so no request is waiting when the lock
  // ends.
  bench_.engine().Advance(ParentGate::kLockSeconds + 1);
  EXPECT_FALSE(Gate()->IsShown());
  EXPECT_EQ(passed_, 0);
}

TEST_F(ParentGateShots, InHoldModeOneBigButtonPassesAfterTwoSeconds) {
  // Set after SetUp has built the area, so the test needs the mode to be read when the gate is
  // asked, not when it is built.
  lumora::ScopedSettingOverride hold("PARENT_GATE", std::string("hold"));
  Ask();
  Node* button = Part("Card/Hold/HoldButton");
  ASSERT_NE(button, nullptr);
  const Vec2 at = Centre(button);
  ExpectColor(PixelAt(bench_.Shot("gate-hold.png"), at.x - 80, at.y + 60), kHoldGreen,
              "the green hold button");
  EXPECT_GE(ui::RectTransform::Find(button)->Size().x, 160);

  bench_.Press(at);
  bench_.engine().Advance(1.5);
  bench_.Release(at);
  // 1.5 s held and 1 s let go add up to more than two, so this fails if time after the release
  // were counted.
  bench_.engine().Advance(1.0);
  EXPECT_EQ(passed_, 0) << "a hold that ends early passes nothing";
  EXPECT_TRUE(Gate()->IsShown());

  bench_.Press(at);
  // 2.1 s is enough by itself, with no help from the earlier, broken hold.
  bench_.engine().Advance(2.1);
  bench_.Release(at);
  bench_.Frame();
  // Exactly one pass over both presses.
  EXPECT_EQ(passed_, 1);
  EXPECT_FALSE(Gate()->IsShown());
}

}  // namespace
