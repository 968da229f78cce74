// The particle controller on a UI bench (null renderer) and the virtual clock.
#include <gtest/gtest.h>

#include <string>

#include "audio/ParticleController.h"
#include "platform/render/NullRenderer.h"
#include "platform/runtime/Node.h"
#include "platform/ui/Canvas.h"
#include "scenes/EffectTemplates.h"
#include "support/UiFixture.h"

namespace {

using lumora::Node;
using lumora::Vec3;
using lumora::test::UiBench;
namespace ui = lumora::ui;

// Plays effects on a bench whose clock moves when a test advances it, and checks when their copies
// appear, settle, play and go. The templates are registered before a test asks for the controller,
// which comes from a template itself. From there a test emits an effect, advances the engine past
// a known moment and looks the running copy up by name among the children of the controller's
// node. A copy's pointer is good until its time is over, so later checks look it up again. The
// celebration test builds its own bench, as it needs a portrait screen.
class Effects : public ::testing::Test {
 protected:
  void SetUp() override {
    scenes::RegisterEffectTemplates(bench_.engine());
    // Two empty scenes are enough: the tap test loads both by name, since the time the controller
    // stays busy depends on the scene.
    bench_.engine().RegisterScene("LearningWheelActivity", [](lumora::Scene&) {});
    bench_.engine().RegisterScene("Other", [](lumora::Scene&) {});
  }
  UiBench bench_;
};

// The copies the controller runs now: its node's children other than the templates.
std::vector<Node*> Copies(ParticleController* controller) {
  std::vector<Node*> out;
  for (const auto& child : controller->GetNode()->Children()) {
    bool isTemplate = false;
    // Templates hang under the same node as their copies, so a child that an entry points at is
    // left out. An entry without a Particle is passed over, not dereferenced.
    for (const auto& element : controller->Particles)
      isTemplate = isTemplate || (element.Particle && element.Particle->GetNode() == child.get());
    // A node marked for destruction can still be listed as a child; it counts as gone here.
    if (!isTemplate && !child->IsDestroying()) out.push_back(child.get());
  }
  return out;
}

// Takes the first match in child order, or null when none runs. Two copies of one tag could not be
// told apart, so the tests let one end before playing the next.
Node* CopyNamed(ParticleController* controller, const std::string& name) {
  for (Node* n : Copies(controller)) {
    if (n->Name() == name) return n;
  }
  return nullptr;
}

TEST_F(Effects, TheControllerComesFromItsTemplateAsAPersistentCanvasAboveTheScenes) {
  ParticleController* controller = ParticleController::Instance();
  ASSERT_NE(controller, nullptr);
  Node* holder = controller->GetNode();
  EXPECT_EQ(holder->Name(), "ParticleController");
  ASSERT_NE(holder->Parent(), nullptr);
  EXPECT_EQ(holder->Parent()->Name(), "PersistantSingletons");
  EXPECT_TRUE(holder->IsPersistent());
  auto* canvas = holder->GetComponent<ui::Canvas>();
  ASSERT_NE(canvas, nullptr);
  EXPECT_TRUE(canvas->IsRoot());
  EXPECT_EQ(canvas->SortingOrder(), scenes::kParticlesSortingOrder);
  EXPECT_EQ(ParticleController::Instance(), controller);

  for (const char* tag : {"drag", "pop", "blast_small", "music_notes", "FountainLeft",
                          "FountainRight", "Celebration"}) {
    SCOPED_TRACE(tag);
    bool found = false;
    for (const auto& element : controller->Particles)
      found = found || (element.ParticleTag == tag && element.Particle);
    EXPECT_TRUE(found);
  }
  // The change of scene must leave the same controller in place, which is why the pointer is
  // compared and not just tested for null.
  ASSERT_TRUE(bench_.engine().LoadScene("Other"));
  bench_.Frame();
  EXPECT_EQ(ParticleController::Instance(), controller);
  // Effects never take a touch: a tap where one plays reaches nothing.
  controller->EmitParticle("blast_small", {960, 540, 0}, {}, nullptr, 1);
  // 0.2 s is past the 0.1 s start and well inside the one second of play, so the effect is up
  // during the hit test.
  bench_.engine().Advance(0.2);
  EXPECT_EQ(bench_.ui().HitTest({960, 540}), nullptr);
}

TEST_F(Effects, ACopyGrowsInPlaysAndGoesAfterItsTimeThenCompletes) {
  ParticleController* controller = ParticleController::Instance();
  bool done = false;
  // Raised by hand, so that the last check can show the end of the effect lowering it.
  controller->isParticlesEmitted = true;
  controller->EmitParticle("pop", {300, 200, 0}, {}, [&] { done = true; }, 0.5);
  Node* copy = CopyNamed(controller, "pop");
  ASSERT_NE(copy, nullptr);
  EXPECT_FLOAT_EQ(copy->LocalScale().x, 2) << "snaps to 2 first";
  auto* system = copy->GetComponent<ui::ParticleSystem>();
  ASSERT_NE(system, nullptr);
  EXPECT_EQ(system->ParticleCount(), 0);

  // 0.15 s is 0.05 s after the copy has settled at 0.1 s, enough for the first particles.
  bench_.engine().Advance(0.15);
  // Back to the template's own scale, placed at the point, playing.
  EXPECT_NEAR(copy->LocalScale().x, 1, 1e-4);
  EXPECT_NEAR(copy->Position().x, 300, 1e-3);
  EXPECT_NEAR(copy->Position().y, 200, 1e-3);
  EXPECT_GT(system->ParticleCount(), 0);
  EXPECT_FALSE(done);

  bench_.engine().Advance(0.4);  // 0.55 s: the copy lives until 0.1 + 0.5 s
  EXPECT_NE(CopyNamed(controller, "pop"), nullptr);
  EXPECT_FALSE(done);
  // 0.55 + 0.1 = 0.65 s, past the end at 0.6 s. The copy and system pointers must not be used from
  // here on.
  bench_.engine().Advance(0.1);
  EXPECT_EQ(CopyNamed(controller, "pop"), nullptr);
  EXPECT_TRUE(done);
  EXPECT_FALSE(controller->isParticlesEmitted);
}

TEST_F(Effects, SizesFollowTheCallerOrTheTemplate) {
  ParticleController* controller = ParticleController::Instance();
  struct Case {
    const char* name;
    Vec3 size;
    float expected;
  };
  const Case cases[] = {
      {"the zero vector takes the template's scale", {}, 1},
      {"a tiny size counts as zero", {1e-6f, 0, 0}, 1},
      {"a given size", {3, 3, 3}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // With 0.2 s of play the copy ends at 0.1 + 0.2 = 0.3 s. The look at 0.12 s falls inside that,
    // and 0.12 + 0.3 = 0.42 s falls after it, so the next case cannot find this copy by mistake.
    controller->EmitParticle("blast_small", {100, 100, 0}, c.size, nullptr, 0.2);
    bench_.engine().Advance(0.12);
    Node* copy = CopyNamed(controller, "blast_small");
    ASSERT_NE(copy, nullptr);
    EXPECT_NEAR(copy->LocalScale().x, c.expected, 1e-4);
    bench_.engine().Advance(0.3);
    EXPECT_EQ(CopyNamed(controller, "blast_small"), nullptr);
  }
}

TEST_F(Effects, AMissingEffectShowsNothingAndCompletesAtOnce) {
  ParticleController* controller = ParticleController::Instance();
  // This empties the list but not the node, so the children are counted after it: a copy made by
  // the call would show as a difference.
  controller->Particles.clear();
  const size_t children = controller->GetNode()->ChildCount();
  bool done = false;
  controller->OnDrag([&] { done = true; });
  EXPECT_TRUE(done);
  EXPECT_EQ(controller->GetNode()->ChildCount(), children);
  bench_.Frame();
}

TEST_F(Effects, ADragSparklesAtTheFinger) {
  ParticleController* controller = ParticleController::Instance();
  // OnDrag is given no position, so the pointer has to be down at the point before the call.
  bench_.Press({640, 380});
  controller->OnDrag();
  Node* copy = CopyNamed(controller, "drag");
  ASSERT_NE(copy, nullptr);
  bench_.engine().Advance(0.12);
  EXPECT_NEAR(copy->Position().x, 640, 1e-3);
  EXPECT_NEAR(copy->Position().y, 380, 1e-3);
  bench_.engine().Advance(0.5);
  EXPECT_EQ(CopyNamed(controller, "drag"), nullptr);
}

TEST_F(Effects, ATapCompletesAtOnceAndStaysBusyForTwoSeconds) {
  struct Case {
    const char* scene;
    double busyFor;
  };
  // A busyFor of 0 means that the flag falls within the next 0.1 s.
  const Case cases[] = {{"Other", 2.0}, {"LearningWheelActivity", 0.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scene);
    ASSERT_TRUE(bench_.engine().LoadScene(c.scene));
    ParticleController* controller = ParticleController::Instance();
    int completions = 0;
    controller->OnClick(nullptr, [&] { ++completions; });
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(controller->isParticlesEmitted);
    EXPECT_TRUE(Copies(controller).empty()) << "a tap plays no effect";
    if (c.busyFor > 0) {
      // Looks on both sides of the two seconds: still busy at 1.95 s, free at 2.05 s.
      bench_.engine().Advance(c.busyFor - 0.05);
      EXPECT_TRUE(controller->isParticlesEmitted);
    }
    bench_.engine().Advance(0.1);
    EXPECT_FALSE(controller->isParticlesEmitted);

    // The flag was just seen down, so it is this call that raises it again.
    controller->OnClickSubCategory(nullptr);
    EXPECT_TRUE(controller->isParticlesEmitted);
    bench_.engine().Advance(c.busyFor + 0.1);
    EXPECT_FALSE(controller->isParticlesEmitted);
  }
}

TEST(CelebrationPoints, OnAPortraitPhoneScreen) {
  const auto points = ParticleController::CelebrationPositions(1080, 1920);
  EXPECT_EQ(points.fountainLeft, Vec3(43, 64, 0));
  EXPECT_EQ(points.fountainRight, Vec3(1080, 76, 0));
  EXPECT_EQ(points.confetti, Vec3(540, 1920, 0));
}

TEST(CelebrationPoints, TheCelebrationPlaysThereFountainsFirstThenConfetti) {
  // The size has to match the one in the test above, because the same points are expected.
  UiBench bench(std::make_unique<lumora::render::NullRenderer>(lumora::Vec2{1080, 1920}));
  scenes::RegisterEffectTemplates(bench.engine());
  ParticleController* controller = ParticleController::Instance();
  auto copy = [&](const char* name) { return CopyNamed(controller, name); };
  bool done = false;
  controller->PerformCelebration([&] { done = true; });
  // At 0.2 s the fountains have settled at their points and the confetti is still waiting.
  bench.engine().Advance(0.2);
  ASSERT_NE(copy("FountainLeft"), nullptr);
  ASSERT_NE(copy("FountainRight"), nullptr);
  EXPECT_NEAR(copy("FountainLeft")->Position().x, 43, 1e-3);
  EXPECT_NEAR(copy("FountainLeft")->Position().y, 64, 1e-3);
  EXPECT_NEAR(copy("FountainRight")->Position().x, 1080, 1e-3);
  EXPECT_NEAR(copy("FountainRight")->Position().y, 76, 1e-3);
  EXPECT_NEAR(copy("FountainLeft")->LocalScale().x, 5, 1e-3);
  EXPECT_EQ(copy("Celebration"), nullptr) << "the confetti waits 0.5 s";
  // 0.2 + 0.4 = 0.6 s: the 0.5 s wait and the 0.1 s start of the confetti are both over, so its
  // position can be checked.
  bench.engine().Advance(0.4);
  ASSERT_NE(copy("Celebration"), nullptr);
  EXPECT_NEAR(copy("Celebration")->Position().x, 540, 1e-3);
  EXPECT_NEAR(copy("Celebration")->Position().y, 1920, 1e-3);
  bench.engine().Advance(1.8);  // 2.4 s: the fountains are gone, the confetti falls on
  EXPECT_EQ(copy("FountainLeft"), nullptr);
  EXPECT_NE(copy("Celebration"), nullptr);
  EXPECT_FALSE(done);
  // At 2.65 s the confetti has gone too, and the completion comes with it, not with the fountains.
  bench.engine().Advance(0.25);
  EXPECT_TRUE(done);
  EXPECT_EQ(copy("Celebration"), nullptr);
}

}  // namespace
