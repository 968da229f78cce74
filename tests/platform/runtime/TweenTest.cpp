/*
 * Steps an engine at 60 frames per second and checks where tweened values stand and in which frame
 * callbacks run. Tweens join the engine without being handed it, so the engine must exist before
 * the first tween is made. Callbacks write "what@frame" lines into a journal, which turns timing
 * and order into a plain list comparison. The later tests cover sequences, awaiting a tween in a
 * task, and the easing curves themselves.
 */
#include "platform/runtime/Tween.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/runtime/Engine.h"

namespace lumora {
namespace {

// The callbacks made by Note keep a pointer to the journal, so it must not move or die while they
// can still run. The frame number is read when the callback runs, not when Note is called.
struct Journal {
  std::vector<std::string> lines;
  Engine* engine = nullptr;
  std::function<void()> Note(std::string what) {
    return [this, what] { lines.push_back(what + "@" + std::to_string(engine->FrameCount())); };
  }
};

// Both lambdas hold a reference to the caller's float, so that variable must outlive the running
// tween.
std::shared_ptr<ValueTween<float>> FloatTween(float& value, float end, double duration) {
  return TweenFloat(
      nullptr, [&value] { return value; }, [&value](float v) { value = v; }, end, duration);
}

TEST(Tween, CompletesOnceAtItsTimeWithStartAndCompleteCallbacksOnce) {
  Engine engine;
  Journal j{{}, &engine};
  float value = 10;
  auto tween = FloatTween(value, 20, 0.2);
  tween->SetEase(Ease::Linear).OnStart(j.Note("start")).OnComplete(j.Note("complete"));
  // Six frames are 0.1 s, half of the duration, so the linear value is 10 + 0.5 * 10 = 15. The end
  // at 0.2 s falls in frame 12.
  engine.RunFrames(6);
  EXPECT_NEAR(value, 15, 1e-4);
  engine.Advance(1);
  EXPECT_FLOAT_EQ(value, 20);
  EXPECT_EQ(j.lines, (std::vector<std::string>{"start@1", "complete@12"}));
  EXPECT_TRUE(tween->IsDone());
  EXPECT_FALSE(tween->IsActive()) << "auto-kill";
  EXPECT_EQ(engine.Tweens().ActiveCount(), 0u);
}

TEST(Tween, CreatedInsideAFrameCountsFromThatFrame) {
  Engine engine;
  Journal j{{}, &engine};
  float value = 0;
  struct Starter : Component {
    std::function<void()> action;
    void OnUpdate() override {
      // The action is emptied before it runs, so later updates do not start a second tween.
      if (action) std::exchange(action, nullptr)();
    }
  };
  auto* starter = Node::Create("s")->AddComponent<Starter>();
  starter->action = [&] { FloatTween(value, 1, 0.1)->OnComplete(j.Note("complete")); };
  engine.RunFrames(10);
  // Made in frame 1: 0.1 s later is frame 7.
  EXPECT_EQ(j.lines, (std::vector<std::string>{"complete@7"}));
}

TEST(Tween, KillByIdOrTargetWithOrWithoutCompleting) {
  Engine engine;
  Journal j{{}, &engine};
  Node* node = Node::Create("n");
  float a = 0, b = 0;
  FloatTween(a, 1, 1)->SetId("fade").OnComplete(j.Note("a complete"));
  FloatTween(b, 1, 1)->SetId("fade").OnComplete(j.Note("b complete"));
  auto moving = TweenLocalPosition(node, {100, 0, 0}, 1);
  moving->OnComplete(j.Note("move complete"));
  engine.RunFrames(3);

  EXPECT_TRUE(engine.Tweens().IsTweening("fade"));
  EXPECT_EQ(engine.Tweens().Kill("fade", false), 2);
  EXPECT_FALSE(engine.Tweens().IsTweening("fade"));
  EXPECT_LT(a, 1);
  // Killing with completion jumps to the end value and runs OnComplete at once, which is why the
  // journal shows frame 3 although the move lasts 1 s. The two "fade" tweens were killed without
  // it and leave no line.
  EXPECT_EQ(engine.Tweens().KillTarget(node, true), 1);
  EXPECT_FLOAT_EQ(node->LocalPosition().x, 100);
  EXPECT_EQ(engine.Tweens().KillTarget(node, true), 0);
  engine.Advance(2);
  EXPECT_EQ(j.lines, (std::vector<std::string>{"move complete@3"}));
}

TEST(Tween, ADestroyedTargetEndsItsTweenWithoutCompleting) {
  Engine engine;
  Journal j{{}, &engine};
  Node* node = Node::Create("n");
  auto tween = TweenScale(node, {2, 2, 2}, 0.5);
  tween->OnComplete(j.Note("complete"));
  engine.RunFrame();
  // The tween was made for this node; it must end without writing to it and without counting as
  // complete.
  node->Destroy();
  engine.Advance(1);  // the sanitizer build catches any touch of the freed node
  EXPECT_FALSE(tween->IsActive());
  EXPECT_FALSE(tween->IsComplete());
  EXPECT_TRUE(j.lines.empty());
}

TEST(Tween, LoopsDelaysAndUpdateKinds) {
  struct Case {
    const char* name;
    std::function<void(ValueTween<float>&, Engine&)> setup;
    double run;
    float expected;
    bool complete;
  };
  // The tween runs linearly from 0 to 1 in 0.2 s. At 0.3 s a yoyo is 0.1 s into its way back, so
  // 0.5; at 0.25 s a restarting loop is 0.05 s into its second round, so 0.25; 10.1 s is 50 whole
  // loops plus 0.1 s, so 0.5.
  const std::vector<Case> cases = {
      {"yoyo of two loops ends back at the start",
       [](ValueTween<float>& t, Engine&) { t.SetLoops(2, LoopType::Yoyo); }, 1.0, 0, true},
      {"yoyo half way through the way back",
       [](ValueTween<float>& t, Engine&) { t.SetLoops(2, LoopType::Yoyo); }, 0.3, 0.5f, false},
      {"restart loops jump back to the start", [](ValueTween<float>& t, Engine&) { t.SetLoops(3); },
       0.25, 0.25f, false},
      {"endless loops never complete", [](ValueTween<float>& t, Engine&) { t.SetLoops(-1); }, 10.1,
       0.5f, false},
      {"a delay holds the start value", [](ValueTween<float>& t, Engine&) { t.SetDelay(0.5); }, 0.6,
       0.5f, false},
      {"scaled time stands still at time scale 0",
       [](ValueTween<float>&, Engine& e) { e.SetTimeScale(0); }, 1.0, 0, false},
      {"unscaled time runs at time scale 0",
       [](ValueTween<float>& t, Engine& e) {
         e.SetTimeScale(0);
         t.SetUpdate(UpdateKind::Frame, true);
       },
       0.1, 0.5f, false},
      {"fixed updates advance in 0.02 s steps",
       [](ValueTween<float>& t, Engine&) { t.SetUpdate(UpdateKind::Fixed); }, 0.1, 0.5f, false},
      {"late updates complete like frame updates",
       [](ValueTween<float>& t, Engine&) { t.SetUpdate(UpdateKind::Late); }, 0.2, 1, true},
  };
  for (const Case& c : cases) {
    // A new engine for each case keeps a time scale of 0 from reaching the next one.
    Engine engine;
    float value = 0;
    auto tween = FloatTween(value, 1, 0.2);
    tween->SetEase(Ease::Linear);
    c.setup(*tween, engine);
    engine.Advance(c.run);
    EXPECT_NEAR(value, c.expected, 1e-3) << c.name;
    EXPECT_EQ(tween->IsComplete(), c.complete) << c.name;
  }
}

TEST(Tween, PauseRestartAndKeptTweens) {
  Engine engine;
  Journal j{{}, &engine};
  float value = 0;
  auto tween = FloatTween(value, 1, 0.2);
  // Without auto-kill the finished tween stays with the engine, so Restart can run it again and
  // OnComplete fires a second time.
  tween->SetEase(Ease::Linear).SetAutoKill(false).OnComplete(j.Note("complete"));
  engine.Advance(0.1);
  tween->Pause();
  engine.Advance(1);
  EXPECT_NEAR(value, 0.5f, 1e-3);
  tween->Play();
  engine.Advance(0.1);
  EXPECT_TRUE(tween->IsComplete());
  EXPECT_TRUE(tween->IsActive()) << "auto-kill is off";
  tween->Restart();
  EXPECT_FLOAT_EQ(value, 0);
  engine.Advance(0.25);
  EXPECT_FLOAT_EQ(value, 1);
  EXPECT_EQ(j.lines.size(), 2u);
}

TEST(TweenSequence, IntervalsCallbacksAndTweensFireAtTheirTimes) {
  Engine engine;
  Journal j{{}, &engine};
  float a = 0, b = 0, c = 0;
  auto seq = MakeSequence();
  // Append puts a at 0 to 0.2 s, and Join starts b together with it. The interval moves the end to
  // 0.5 s, where the callback sits. Insert takes absolute times, so c at 0.1 to 0.2 s and the
  // early callback at 0.05 s (frame 3) do not lengthen the sequence.
  seq->Append(FloatTween(a, 1, 0.2)->OnComplete(j.Note("a done")))
      .Join(FloatTween(b, 1, 0.1)->OnComplete(j.Note("b done")))
      .AppendInterval(0.3)
      .AppendCallback(j.Note("callback"))
      .Insert(0.1, FloatTween(c, 1, 0.1)->OnStart(j.Note("c start")))
      .InsertCallback(0.05, j.Note("early"));
  seq->OnComplete(j.Note("sequence done"));
  EXPECT_DOUBLE_EQ(seq->LoopDuration(), 0.5);
  EXPECT_EQ(engine.Tweens().ActiveCount(), 1u) << "the sequence owns its tweens";
  engine.Advance(1);
  EXPECT_EQ(j.lines, (std::vector<std::string>{"early@3", "b done@6", "c start@6", "a done@12",
                                               "callback@30", "sequence done@30"}));
  EXPECT_FLOAT_EQ(a, 1);
  EXPECT_FLOAT_EQ(c, 1);
}

TEST(TweenSequence, KillingWithCompleteRunsRemainingCallbacksOnceWithoutSkipsThem) {
  for (bool complete : {false, true}) {
    Engine engine;
    Journal j{{}, &engine};
    float a = 0;
    auto seq = MakeSequence();
    seq->AppendInterval(0.5).AppendCallback(j.Note("callback"));
    seq->Append(FloatTween(a, 1, 0.2)->OnComplete(j.Note("a done")));
    seq->OnComplete(j.Note("done"));
    seq->SetId("popup");
    engine.Advance(0.1);
    // The kill comes after frame 6, before the interval is over. With completion the rest of the
    // timeline is played in order within this call, so the three lines carry frame 6.
    engine.Tweens().Kill("popup", complete);
    engine.Advance(1);
    if (complete) {
      EXPECT_EQ(j.lines, (std::vector<std::string>{"callback@6", "a done@6", "done@6"}));
      EXPECT_FLOAT_EQ(a, 1);
    } else {
      EXPECT_TRUE(j.lines.empty());
      EXPECT_FLOAT_EQ(a, 0);
    }
  }
}

TEST(TweenSequence, RestartLoopsReplayCallbacksAndValues) {
  Engine engine;
  Journal j{{}, &engine};
  float a = 0;
  auto seq = MakeSequence();
  seq->Append(FloatTween(a, 1, 0.1)->SetEase(Ease::Linear)).AppendCallback(j.Note("cb"));
  seq->SetLoops(2);
  // The first loop ends at 0.1 s; 0.05 s into the second the value has gone back to 0 and climbed
  // to 0.5.
  engine.Advance(0.15);
  EXPECT_NEAR(a, 0.5f, 1e-3);
  engine.Advance(0.1);
  EXPECT_EQ(j.lines, (std::vector<std::string>{"cb@6", "cb@12"}));
  EXPECT_TRUE(seq->IsDone());
}

TEST(Tween, IsAwaitableInATask) {
  Engine engine;
  float value = 0;
  auto tween = FloatTween(value, 1, 0.2);
  std::uint64_t resumedAt = 0;
  // The lambda captures nothing, since the lambda object dies at the end of this statement while
  // the coroutine goes on. Parameters live in the coroutine's own frame, so the shared pointer
  // passed by value keeps the tween alive.
  engine.StartTask([](Engine& e, std::shared_ptr<ValueTween<float>> t, std::uint64_t& at) -> Task {
    co_await t;
    at = e.FrameCount();
  }(engine, tween, resumedAt));
  engine.Advance(1);
  EXPECT_EQ(resumedAt, 13u) << "the tween completes in frame 12, after the task phase";
}

TEST(TweenEase, EndpointsAndKnownMidpoints) {
  const Ease all[] = {Ease::Linear,    Ease::InSine,     Ease::OutSine,   Ease::InOutSine,
                      Ease::InQuad,    Ease::OutQuad,    Ease::InOutQuad, Ease::InCubic,
                      Ease::OutCubic,  Ease::InOutCubic, Ease::InBack,    Ease::OutBack,
                      Ease::InOutBack, Ease::OutBounce,  Ease::Flash};
  for (Ease e : all) {
    EXPECT_NEAR(EaseValue(e, 0), 0, 1e-5) << static_cast<int>(e);
    EXPECT_NEAR(EaseValue(e, 1), 1, 1e-5) << static_cast<int>(e);
  }
  struct Mid {
    Ease ease;
    float at, expected;
  };
  // Some values by hand: InOutQuad at 0.25 is 2 * 0.0625 = 0.125; InOutCubic at 0.75 is 1 - 0.5^3
  // / 2 = 0.9375; InSine at 0.5 is 1 - cos(45 degrees) = 0.29289. Flash is at 1 as soon as it
  // leaves 0.
  for (Mid m : {Mid{Ease::Linear, 0.3f, 0.3f}, Mid{Ease::InQuad, 0.5f, 0.25f},
                Mid{Ease::OutQuad, 0.5f, 0.75f}, Mid{Ease::InOutQuad, 0.25f, 0.125f},
                Mid{Ease::InCubic, 0.5f, 0.125f}, Mid{Ease::OutCubic, 0.5f, 0.875f},
                Mid{Ease::InOutCubic, 0.75f, 0.9375f}, Mid{Ease::InSine, 0.5f, 0.29289f},
                Mid{Ease::OutSine, 0.5f, 0.70711f}, Mid{Ease::InOutSine, 0.5f, 0.5f},
                Mid{Ease::Flash, 0.01f, 1}}) {
    EXPECT_NEAR(EaseValue(m.ease, m.at), m.expected, 1e-4) << static_cast<int>(m.ease);
  }
}

}  // namespace
}  // namespace lumora
