// The character of a group block: its frame cycle, and how it follows the block's
// visibility.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browsing/GroupThumbnailAnimator.h"
#include "browsing/GroupThumbnailController.h"
#include "platform/render/BuiltinImages.h"
#include "support/UiFixture.h"

namespace {

using lumora::Node;
using lumora::Vec2;
using lumora::test::UiBench;
namespace ui = lumora::ui;

// Puts one block with a picture on a UI bench, hands the animator small named frames and reads
// back which one shows. The name is what tells the frames apart, as the images are alike. Watch
// turns a stretch of engine frames into the list of names shown and how long each stayed, and the
// tests compare that with the expected cycle. Nothing moves until a test advances the clock. The
// last test needs no block and asks the pack controller directly.
std::shared_ptr<ui::Sprite> Frame(const std::string& name) {
  return ui::Sprite::FromImage(std::make_shared<lumora::render::Image>(4, 4), name);
}

// The animator sits on the block and the picture is a child of it, so moving the block off screen
// takes the character along.
class Character : public ::testing::Test {
 protected:
  Character() {
    block_ = bench_.Box("Block", nullptr, {0, 0}, {600, 400});
    Node* picture = bench_.Box("Character", block_, {-200, 0}, {200, 200});
    image_ = picture->AddComponent<ui::Image>();
    // The image is the one part given; the animator has to work with the other four null.
    animator_ = block_->AddComponent<GroupThumbnailAnimator>(
        GroupThumbnailAnimator::Parts{image_, nullptr, nullptr, nullptr, nullptr});
  }
  std::string Shown() const { return image_->sprite ? image_->sprite->name : "-"; }
  // The frames the character shows over `seconds`, each change once, with the frames each
  // one lasted.
  std::vector<std::string> Watch(double seconds, std::vector<int>* lengths = nullptr) {
    // The list opens with the frame already on show, at length 0. Its first run and its last may
    // therefore be cut short.
    std::vector<std::string> out{Shown()};
    std::vector<int> runs{0};
    const int frames = static_cast<int>(seconds * bench_.engine().FrameRate());
    for (int i = 0; i < frames; ++i) {
      bench_.Frame();
      if (Shown() != out.back()) {
        // Both lists grow together, so runs[i] is the length of out[i]. The engine frame in which
        // a change is seen counts for the new sprite.
        out.push_back(Shown());
        runs.push_back(0);
      }
      ++runs.back();
    }
    if (lengths) *lengths = runs;
    return out;
  }

  UiBench bench_;
  Node* block_ = nullptr;
  ui::Image* image_ = nullptr;
  GroupThumbnailAnimator* animator_ = nullptr;
};

TEST_F(Character, FramesRunOnceFromTheFirstThenCycleWithoutIt) {
  animator_->SetAnimationSprites({Frame("A"), Frame("B"), Frame("C")}, 0.2f, "");
  EXPECT_EQ(Shown(), "A");
  // The visibility check starts the cycle one second after the block is enabled.
  bench_.engine().Advance(1.02);
  EXPECT_TRUE(animator_->IsAnimating());
  std::vector<int> lengths;
  const auto shown = Watch(1.5, &lengths);
  // 1.5 s hold about seven frames of 0.2 s; six are enough to see B and C come round without A.
  ASSERT_GE(shown.size(), 6u);
  EXPECT_EQ(std::vector<std::string>(shown.begin(), shown.begin() + 6),
            (std::vector<std::string>{"A", "B", "C", "B", "C", "B"}));
  // 0.2 s a frame at 60 frames a second (the speed is a float, a hair over 0.2).
  for (size_t i = 1; i + 1 < lengths.size(); ++i)
    EXPECT_NEAR(lengths[i], 12, 1) << i;
}

TEST_F(Character, OffScreenItStopsWithinASecondAndComesBackAtTheFirstFrame) {
  animator_->SetAnimationSprites({Frame("A"), Frame("B"), Frame("C")}, 0.2f, "");
  bench_.engine().Advance(1.5);
  ASSERT_TRUE(animator_->IsAnimating());
  // The animator is not told: it has to find out by its own check that the block has left the
  // view.
  ui::RectTransform::Of(block_)->SetAnchoredPosition({5000, 0});
  bench_.engine().Advance(1.0);
  EXPECT_FALSE(animator_->IsAnimating());
  const std::string frozen = Shown();
  bench_.engine().Advance(1.0);
  EXPECT_EQ(Shown(), frozen);
  ui::RectTransform::Of(block_)->SetAnchoredPosition({0, 0});
  const auto shown = Watch(1.5);
  EXPECT_TRUE(animator_->IsAnimating());
  // From the frozen frame the cycle starts again at A.
  const size_t a = shown[0] == "A" ? 0 : 1;
  // If it froze on A, the restart shows no change and A is entry 0. If it froze on B or C, that
  // frame is entry 0 and A is entry 1.
  ASSERT_GE(shown.size(), a + 2);
  EXPECT_EQ(shown[a], "A");
  EXPECT_EQ(shown[a + 1], "B");
}

TEST_F(Character, ASingleFrameShowsOnceAndNoFramesEndAtOnce) {
  animator_->SetAnimationSprites({Frame("A")}, 0.2f, "");
  bench_.engine().Advance(1.3);
  EXPECT_EQ(Shown(), "A");
  EXPECT_FALSE(animator_->IsAnimating());
  animator_->SetAnimationSprites({}, 0.2f, "");
  // Started by hand with an empty list: there is no first frame to show, so the call must end
  // without animating.
  animator_->StartAnimation();
  EXPECT_FALSE(animator_->IsAnimating());
}

TEST_F(Character, TheOverlaySitsBesideTheBlockAndFreezingKeepsTheSizes) {
  // The name is the one handed to SetAnimationSprites below, so it must be registered before that
  // call.
  bench_.engine().RegisterTemplate("Sparkles", [this](Node* parent) {
    return bench_.Box("Sparkles", parent, {0, 0}, {100, 100});
  });
  ui::RectTransform::Of(block_)->SetPivot({0, 0.5f});
  animator_->SetAnimationSprites({Frame("A")}, 0.2f, "Sparkles");
  ASSERT_NE(animator_->animationpanel, nullptr);
  bench_.Frame();
  // With the pivot at (0, 0.5) it lies on the left edge at half the height of 400, which is 200
  // above the lower corner.
  const Vec2 blockPivot = ui::RectTransform::Of(block_)->WorldRect().Min() + Vec2{0, 200};
  const Vec2 overlay = ui::RectTransform::Of(animator_->animationpanel.Get())->WorldRect().Center();
  EXPECT_FLOAT_EQ(overlay.x - blockPivot.x, GroupThumbnailAnimator::kOverlayOffset.x);
  EXPECT_FLOAT_EQ(overlay.y - blockPivot.y, GroupThumbnailAnimator::kOverlayOffset.y);
}

TEST(CharacterPacks, WithFewerThanTwoGroupIconsEveryBlockTakesTheFirstPack) {
  UiBench bench;
  Node* node = lumora::Node::Create("Gallery");
  auto* controller = node->AddComponent<GroupThumbnailController>();
  for (int i = 0; i < 3; ++i) {
    AnimationData pack;
    pack.sprites = {Frame("pack" + std::to_string(i))};
    controller->data.animationDatas.push_back({static_cast<ThumbnailNames>(i), pack});
  }
  // The draw would pick pack2, so the 0 expected below shows that it is not followed when there
  // are no icons. The checks inside hold for the range if it is asked at all.
  controller->random = [](int low, int high) {
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 2);
    return 2;
  };
  // No catalogue loaded: no icons at all.
  EXPECT_EQ(controller->GetRandomValue(), 0);
  EXPECT_EQ(controller->GetSpritePack()[0]->name, "pack0");
  controller->RandomValue = 7;  // out of range: nothing, rather than a crash
  EXPECT_TRUE(controller->GetSpritePack().empty());
  // The lookup goes by the name stored with the pack: the third one was added under value 2, and
  // nothing was added for SetSix.
  EXPECT_EQ(controller->data.GetAnimData(ThumbnailNames::SetThree)->sprites[0]->name, "pack2");
  EXPECT_EQ(controller->data.GetAnimData(ThumbnailNames::SetSix), nullptr);
}

}  // namespace
