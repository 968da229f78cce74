// Calm motion, as a child sees it: the break screen still fades in, but its picture does not
// breathe; effects emit no particles; a group's character stays on its first frame. Each
// case runs with calm motion off too, so the test shows the motion it takes away.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "browsing/GroupThumbnailAnimator.h"
#include "parents/BreakScreen.h"
#include "platform/runtime/Motion.h"
#include "platform/runtime/Tween.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/ParticleSystem.h"
#include "support/AppStorage.h"
#include "support/ParentHosts.h"
#include "support/UiFixture.h"

namespace {

using lumora::Node;
namespace ui = lumora::ui;

class CalmMotion : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { lumora::motion::SetReduced(GetParam()); }
  void TearDown() override { lumora::motion::SetReduced(false); }
  bool Calm() const { return GetParam(); }

  lumora::test::AppStorage storage_;
  lumora::test::UiBench bench_;
};

TEST_P(CalmMotion, TheBreakScreenFadesInWithoutBreathing) {
  scenes::BreakScreen* screen =
      scenes::BuildBreakScreen(std::make_unique<lumora::test::QuietBreakHost>(true));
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
    if (image->sprite != first) moved = true;
  }
  EXPECT_EQ(moved, !Calm());
}

INSTANTIATE_TEST_SUITE_P(Motion, CalmMotion, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Calm" : "Full"; });

}  // namespace
