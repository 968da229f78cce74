// The break screen and the settings' screen-time row on the UI bench, on the virtual clock:
// the break driven by hooks the test holds (its "ask a parent" action among them), the row
// over a watcher with a real preference store.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "parents/BreakScreen.h"
#include "parents/ParentArea.h"
#include "parents/ParentGateView.h"
#include "parents/ParentPass.h"
#include "parents/ScreenTimeRow.h"
#include "platform/services/prefs/PreferenceStore.h"
#include "platform/services/settings/Settings.h"
#include "platform/ui/Button.h"
#include "platform/ui/Graphic.h"
#include "playback/ScreenTimeWatcher.h"
#include "storage/GameConstants.h"
#include "support/AppStorage.h"
#include "support/UiFixture.h"

namespace {

using lumora::Node;
using lumora::Vec2;
namespace ui = lumora::ui;

class BreakScreenBench : public ::testing::Test {
 protected:
  // Records what the break asks of the scene into the bench, which outlives the screen.
  class RecordingHost final : public scenes::BreakScreen::Host {
   public:
    explicit RecordingHost(BreakScreenBench& bench) : b_(bench) {}
    bool IsDue() override { return b_.due_; }
    void AskParent(std::function<void()> onPassed) override {
      ++b_.asks_;
      b_.passed_ = std::move(onPassed);
    }
    void GrantMoreTime() override { ++b_.grants_; }
    void LiftForToday() override { ++b_.lifts_; }
    void QuietMusic() override { ++b_.quiets_; }
    void ResumeMusic() override { ++b_.resumes_; }

   private:
    BreakScreenBench& b_;
  };

  void SetUp() override {
    // The gallery under the break: one button over the whole screen.
    Node* gallery = bench_.Rect("Gallery", nullptr, {0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {});
    gallery->AddComponent<ui::Image>();
    gallery->AddComponent<ui::Button>()->onClick.Add([this] { ++galleryTaps_; });

    screen_ = scenes::BuildBreakScreen(std::make_unique<RecordingHost>(*this));
    bench_.Frame();
  }

  // Finds a node by its path under the screen and returns the middle of its rectangle, ready for a
  // tap. The layout is updated first, since a panel that was just shown may not have been
  // measured.
  Vec2 Centre(const std::string& path) {
    bench_.ui().ForceUpdateCanvases();
    Node* node = screen_->GetNode()->Find(path);
    // A fatal assertion cannot be used in a function that returns a value, so a missing node is
    // reported here and the zero point returned instead of following null.
    EXPECT_NE(node, nullptr) << path;
    return node ? ui::RectTransform::Find(node)->WorldRect().Center() : Vec2{};
  }
  bool ChoicesShown() { return screen_->choices->ActiveInHierarchy(); }

  bool due_ = false;
  int galleryTaps_ = 0, asks_ = 0, grants_ = 0, lifts_ = 0, quiets_ = 0, resumes_ = 0;
  std::function<void()> passed_;
  lumora::test::UiBench bench_;
  scenes::BreakScreen* screen_ = nullptr;
};

TEST_F(BreakScreenBench, CoversTheGalleryUntilNoLongerDueAndKeepsTheMusicQuiet) {
  // Proves that the gallery button does react at this spot, otherwise the untouched count during
  // the break would mean nothing.
  bench_.Tap({960, 540});
  EXPECT_EQ(galleryTaps_, 1) << "no break yet";

  due_ = true;
  // The screen asks isDue as time passes, so the clock has to move before the change shows.
  bench_.engine().Advance(1);
  EXPECT_TRUE(screen_->screen->ActiveInHierarchy());
  // How often the music is quieted during a break is left open, but resuming must happen exactly
  // once.
  EXPECT_GT(quiets_, 0);
  for (Vec2 p : {Vec2{960, 540}, Vec2{100, 1000}, Vec2{1800, 900}})
    bench_.Tap(p);
  EXPECT_EQ(galleryTaps_, 1) << "taps under the break reach nothing";

  due_ = false;
  bench_.engine().Advance(1);
  EXPECT_FALSE(screen_->screen->ActiveInHierarchy());
  EXPECT_EQ(resumes_, 1);
  // The count so far is kept to show that it stops growing once the break is over.
  const int quiet = quiets_;
  bench_.Tap({960, 540});
  EXPECT_EQ(galleryTaps_, 2);
  EXPECT_EQ(quiets_, quiet) << "the music is left alone after the break";
}

TEST_F(BreakScreenBench, TheParentsButtonAsksAParentAndOnlyAPassedGateOffersTheChoices) {
  bench_.Tap(Centre("BreakScreen/ParentsButton"));
  EXPECT_EQ(asks_, 0) << "no break, no button";

  due_ = true;
  bench_.engine().Advance(1);
  bench_.Tap(Centre("BreakScreen/ParentsButton"));
  ASSERT_EQ(asks_, 1);
  EXPECT_FALSE(ChoicesShown()) << "nothing before the gate is passed";
  passed_();
  EXPECT_TRUE(ChoicesShown());

  // Closing the choices keeps the break; the grant closes them and leaves the rest to the
  // counter.
  bench_.Tap(Centre("BreakScreen/Choices/Card/CloseButton"));
  EXPECT_FALSE(ChoicesShown());
  EXPECT_EQ(grants_ + lifts_, 0);
  passed_();
  bench_.Tap(Centre("BreakScreen/Choices/Card/MoreTimeButton"));
  EXPECT_EQ(grants_, 1);
  EXPECT_FALSE(ChoicesShown());
  passed_();
  bench_.Tap(Centre("BreakScreen/Choices/Card/NoLimitButton"));
  EXPECT_EQ(lifts_, 1);
  EXPECT_TRUE(screen_->screen->ActiveInHierarchy()) << "until the counter says the break is over";

  // A gate passed after the break ended opens nothing.
  due_ = false;
  bench_.engine().Advance(1);
  passed_();
  EXPECT_FALSE(ChoicesShown());
}

TEST(ScreenTimeRowBench, AChipSetsTheLimitAndOnlyTheChosenOneIsMarked) {
  lumora::test::AppStorage storage;
  lumora::test::UiBench bench;
  auto* watcher = Node::Create("ScreenTime")->AddComponent<ScreenTimeWatcher>();
  Node* card = bench.Box("Card", nullptr, {0, 0}, scenes::kSettingsCardSize);
  // The chips act through a pass; the gate's hold passes it at the first tap.
  lumora::ScopedSettingOverride hold{"PARENT_GATE", std::string("hold")};
  auto* pass = card->AddComponent<scenes::ParentPass>();
  scenes::ParentGateView* gate = scenes::BuildParentGate(bench.canvas());
  pass->gate = gate;
  scenes::ScreenTimeChips* row = scenes::BuildScreenTimeRow(card, *pass);
  bench.Frame();
  auto marked = [&] {
    std::vector<int> out;
    for (const auto& chip : row->chips) {
      if (chip.mark->GetNode()->ActiveInHierarchy()) out.push_back(chip.minutes);
    }
    return out;
  };
  EXPECT_EQ(marked(), std::vector<int>{0}) << "off by default";

  bench.ui().ForceUpdateCanvases();
  Node* chip = card->Find("ScreenTimeRow/Chip_30");
  ASSERT_NE(chip, nullptr);
  bench.Tap(ui::RectTransform::Find(chip)->WorldRect().Center());
  ASSERT_TRUE(gate->IsShown());
  gate->Held();
  EXPECT_EQ(watcher->Time().LimitMinutes(), 30);
  EXPECT_EQ(lumora::PreferenceStore::Shared().GetInt(GameConstants::SCREEN_TIME_LIMIT), 30);
  EXPECT_EQ(marked(), std::vector<int>{30});

  EXPECT_FALSE(card->Find("ScreenTimeRow/NotKept")->ActiveSelf());

  // Shown again, the row reads the limit again.
  watcher->Time().SetLimitMinutes(90);
  row->GetNode()->SetActive(false);
  row->GetNode()->SetActive(true);
  EXPECT_EQ(marked(), std::vector<int>{90});

  // A store that keeps nothing past this run: the choice holds, and the parent is told.
  ASSERT_TRUE(lumora::PreferenceStore::OpenShared(":memory:"));
  bench.Tap(ui::RectTransform::Find(chip)->WorldRect().Center());
  EXPECT_EQ(watcher->Time().LimitMinutes(), 30);
  EXPECT_TRUE(card->Find("ScreenTimeRow/NotKept")->ActiveSelf());
}

}  // namespace
