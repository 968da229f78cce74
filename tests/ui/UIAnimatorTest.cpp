/*
 * Plays a two-state animator on a virtual clock and checks when a bool starts a state and what
 * stops it. Each state is a factory for a tween of the one shared value, so started_ counts the
 * plays and value_ shows how far the running tween has come.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/runtime/Engine.h"
#include "platform/runtime/Node.h"
#include "platform/runtime/Tween.h"
#include "ui/UIAnimator.h"

namespace {

using lumora::Node;
using lumora::Ref;

// A controller whose two states move one value to 0 or to 1 over a second.
class Animated : public ::testing::Test {
 protected:
  void SetUp() override {
    animator_ = Node::Create("Panel")->AddComponent<UIAnimator>();
    // The factory runs when a state is played, not when it is added, and the tween reads its start
    // through the getter.
    auto to = [this](float end) {
      return [this, end]() -> std::shared_ptr<lumora::Tween> {
        ++started_;
        auto tween = lumora::TweenFloat(
            nullptr, [this] { return value_; }, [this](float v) { value_ = v; }, end, 1.0);
        // With linear easing the value equals the elapsed share of the second, which the mid-way
        // checks rely on.
        tween->SetEase(lumora::Ease::Linear);
        return tween;
      };
    };
    animator_->AddState("Shown", to(1));
    animator_->AddState("Hidden", to(0));
    animator_->AddBool("show", "Shown", "Hidden");
    engine_.RunFrame();
  }

  lumora::Engine engine_{lumora::ClockKind::Virtual};
  UIAnimator* animator_ = nullptr;
  float value_ = 0;
  int started_ = 0;
};

TEST_F(Animated, ABoolPlaysItsStateOnlyWhenItChanges) {
  animator_->SetBool("show", false);
  EXPECT_EQ(started_, 0) << "already false";
  animator_->SetBool("show", true);
  EXPECT_TRUE(animator_->GetBool("show"));
  EXPECT_TRUE(animator_->IsInState("Shown"));
  engine_.Advance(0.5);
  EXPECT_NEAR(value_, 0.5f, 0.05f);
  animator_->SetBool("show", true);
  EXPECT_EQ(started_, 1);

  // Switching mid-way stops the running tween and goes back from where it is.
  animator_->SetBool("show", false);
  // From about 0.5 the way down to 0 takes a full second, so a quarter of it leaves about 0.375. A
  // restart from 1 would give 0.75 and fail.
  engine_.Advance(0.25);
  EXPECT_LT(value_, 0.5f);
  EXPECT_GT(value_, 0.2f);
  engine_.Advance(1);
  EXPECT_FLOAT_EQ(value_, 0);
  EXPECT_FALSE(animator_->IsAnimating());
}

TEST_F(Animated, ResetForgetsTheStateAndUnknownNamesChangeNothing) {
  animator_->SetBool("show", true);
  animator_->Reset();
  EXPECT_EQ(animator_->CurrentState(), "");
  EXPECT_FALSE(animator_->GetBool("show"));
  engine_.Advance(1);
  EXPECT_FLOAT_EQ(value_, 0) << "the killed tween moves nothing";
  animator_->Play("Nowhere");
  animator_->SetBool("nothing", true);
  EXPECT_EQ(animator_->CurrentState(), "");
  EXPECT_FALSE(animator_->GetBool("nothing"));
}

}  // namespace
