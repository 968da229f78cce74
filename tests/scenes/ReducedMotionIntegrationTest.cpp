// Calm motion, as a child sees it: the break screen still fades in, but its picture does not
// breathe; effects emit no particles; a group's character stays on its first frame. Each
// case runs with calm motion off too, so the test shows the motion it takes away. At start
// calm motion follows the desktop's wish until a parent has chosen.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "browsing/GroupThumbnailAnimator.h"
#include "parents/BreakScreen.h"
#include "platform/runtime/Motion.h"
#include "platform/runtime/Tween.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/ParticleSystem.h"
#include "parents/ParentSwitches.h"
#include "platform/services/mainthread/MainThreadQueue.h"
#include "platform/services/prefs/PreferenceStore.h"
#include "storage/GameConstants.h"
#include "support/AppStorage.h"
#include "support/ParentHosts.h"
#include "support/UiFixture.h"

namespace {

using lumora::Node;
namespace ui = lumora::ui;

// Sets the process-wide reduced-motion flag from the test parameter before each case and clears it
// afterwards, so the setting does not reach later tests. The cases build one piece of UI on the
// bench, advance its engine in steps of 0.1 and compare what moved with Calm(). The start-up test
// does without this fixture: it hands StartParentSwitches a fake desktop whose answer is held back
// by a promise, and reads the flag once the posted answer has had a frame to run in.
class CalmMotion : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { lumora::motion::SetReduced(GetParam()); }
  void TearDown() override { lumora::motion::SetReduced(false); }
  bool Calm() const { return GetParam(); }

  // Declared before the bench, so it is constructed first and outlives it.
  lumora::test::AppStorage storage_;
  lumora::test::UiBench bench_;
};

TEST_P(CalmMotion, TheBreakScreenFadesInWithoutBreathing) {
  scenes::BreakScreen* screen =
      scenes::BuildBreakScreen(std::make_unique<lumora::test::QuietBreakHost>(true));
  // Both start at the resting scale of 1, so a change in either direction shows, at whichever of
  // the 60 samples it falls.
  float largest = 1, smallest = 1;
  for (int i = 0; i < 60; ++i) {
    bench_.engine().Advance(0.1);
    const float scale = screen->picture->LocalScale().x;
    largest = std::max(largest, scale);
    smallest = std::min(smallest, scale);
  }
  EXPECT_FLOAT_EQ(screen->fade->alpha, 1) << "the fade runs either way";
  if (Calm()) {
    EXPECT_FLOAT_EQ(largest, 1);
    EXPECT_FLOAT_EQ(smallest, 1);
    EXPECT_EQ(bench_.engine().Tweens().ActiveCount(), 0u) << "no tween runs once the fade is done";
  } else {
    EXPECT_GT(largest, 1.01f) << "the sleepers breathe";
    EXPECT_GT(bench_.engine().Tweens().ActiveCount(), 0u);
  }
}

TEST_P(CalmMotion, EffectsEmitNoParticles) {
  Node* node = bench_.Box("Effect", nullptr, {0, 0}, {200, 200});
  auto* effect = node->AddComponent<ui::ParticleSystem>();
  effect->settings.burstCount = 20;
  effect->Play();
  bench_.engine().Advance(0.1);
  // Compares two truths, so one line serves both runs: calm needs a count of 0, full motion a
  // count above 0.
  EXPECT_EQ(effect->ParticleCount() > 0, !Calm()) << effect->ParticleCount() << " particles";
}

TEST_P(CalmMotion, ACharacterStaysOnItsFirstFrame) {
  Node* block = bench_.Box("Block", nullptr, {0, 0}, {400, 400});
  auto* image = block->AddComponent<ui::Image>();
  auto* animator = block->AddComponent<GroupThumbnailAnimator>();
  animator->animationImage = image;
  animator->rect = ui::RectTransform::Of(block);
  const auto first = ui::Sprite::Builtin("star");
  animator->SetAnimationSprites(
      {first, ui::Sprite::Builtin("circle"), ui::Sprite::Builtin("heart")}, 0.2f, "");
  bool moved = false;
  for (int i = 0; i < 40; ++i) {
    bench_.engine().Advance(0.1);
    // Latches on the first change: the animation may be back on its first frame at the last step,
    // so looking only at the end could miss it.
    if (image->sprite != first) moved = true;
  }
  EXPECT_EQ(moved, !Calm());
}

// A desktop that says only through the variable, once `answer` is given.
class WaitingDesktop final : public lumora::system::DesktopEnvironment {
 public:
  // Shared, because get() on a plain std::future is not const and Variable is.
  std::shared_future<std::string> answer;
  mutable std::atomic<bool> asked{false};

  std::optional<std::string> Variable(const char* name) const override {
    if (std::string(name) != "LUMORA_REDUCED_MOTION") return std::nullopt;
    // Set before the wait below, so the request is on record even while the answer is still
    // outstanding.
    asked = true;
    // Blocks the caller until the test fulfils the promise. StartParentSwitches must therefore
    // read this off the test's thread, or the test would never get to set_value.
    return answer.get();
  }
  std::optional<std::string> ReadFile(const std::string&, size_t) const override {
    return std::nullopt;
  }
  std::optional<std::string> Output(const std::vector<std::string>&,
                                    std::chrono::milliseconds) const override {
    return std::nullopt;
  }
};

TEST(CalmMotionAtStart, FollowsTheDesktopUntilAParentHasChosen) {
  struct Case {
    const char* name;
    int kept;                // the parent's choice, -1 for none
    const char* desktop;     // the variable's value
    int choiceWhileReading;  // a choice the parent makes before the answer comes, -1 for none
    bool calm;
    bool desktopAsked;
  };
  // In the last row nothing is stored at the start, so the desktop is asked and says "1"; the
  // parent's 0 arrives meanwhile and must win, hence calm is false although desktopAsked is true.
  const Case cases[] = {
      {"no choice, a calm desktop", -1, "1", -1, true, true},
      {"no choice, a moving desktop", -1, "0", -1, false, true},
      {"the parent chose motion", 0, "1", -1, false, false},
      {"the parent chose calm", 1, "0", -1, true, false},
      {"the parent chooses while the desktop is read", -1, "1", 0, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    lumora::test::AppStorage storage;
    lumora::test::UiBench bench;
    auto queue = lumora::MainThreadQueue::Shared().AttachTo(bench.engine());
    auto& store = lumora::PreferenceStore::Shared();
    if (c.kept >= 0) {
      ASSERT_TRUE(store.SetInt(GameConstants::REDUCED_MOTION, c.kept));
    }
    // Starting from the wrong value means the check can pass only if the start-up code really sets
    // the flag.
    lumora::motion::SetReduced(!c.calm);  // the opposite of what must come

    std::promise<std::string> answer;
    WaitingDesktop desktop;
    desktop.answer = answer.get_future().share();
    {
      // Held until the block ends, so the request is still alive when the posted answer runs.
      auto request = scenes::StartParentSwitches(desktop);
      if (c.choiceWhileReading >= 0) {
        // The promise is not yet fulfilled here, so this choice is certain to come before the
        // desktop's answer.
        ASSERT_TRUE(store.SetInt(GameConstants::REDUCED_MOTION, c.choiceWhileReading));
      }
      answer.set_value(c.desktop);
      if (c.desktopAsked) {
        // Real time, since the answer comes from a thread the virtual clock does not drive; the
        // limit turns a lost answer into a failure instead of a hang.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (lumora::MainThreadQueue::Shared().Pending() == 0 &&
               std::chrono::steady_clock::now() < deadline)
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_EQ(lumora::MainThreadQueue::Shared().Pending(), 1u) << "the answer is posted";
      }
      bench.engine().Advance(0.1);
      EXPECT_EQ(lumora::motion::Reduced(), c.calm);
    }
    // A choice already stored must keep the desktop from being asked at all.
    EXPECT_EQ(desktop.asked.load(), c.desktopAsked);
    lumora::motion::SetReduced(false);
  }
}

INSTANTIATE_TEST_SUITE_P(Motion, CalmMotion, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Calm" : "Full"; });

}  // namespace
