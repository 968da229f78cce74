/*
 * Runs particle effects in fixed time steps and checks how many particles live, where they are and
 * how they are drawn. Settings are assigned before Play, Simulate then advances time by a given
 * amount, and Render turns living particles into draw commands for inspection. No real frame loop
 * runs, so the results depend only on the steps taken.
 */
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

#include "platform/render/NullRenderer.h"
#include "platform/ui/ParticleSystem.h"
#include "support/UiFixture.h"

namespace {

using lumora::Color;
using lumora::Node;
using lumora::test::UiBench;
namespace render = lumora::render;
namespace ui = lumora::ui;

ui::ParticleSystem* System(UiBench& bench, const ui::ParticleSettings& settings) {
  Node* node = bench.Box("Effect", nullptr, {0, 0}, {0, 0});
  auto* system = node->AddComponent<ui::ParticleSystem>();
  system->settings = settings;
  system->SetEnabled(false);  // stepped by hand
  return system;
}

// Lifetimes lie between 0.5 and 1 s. After 24 steps of 0.02 s (0.48 s) no particle may have died,
// and after 50 steps (1 s) none may remain. The exact fall at 0.48 s is 11.52 units; the tolerance
// of 0.6 allows for stepped integration.
TEST(ParticleSystem, ABurstLivesItsLifetimeAndFalls) {
  UiBench bench;
  ui::ParticleSettings s;
  s.burstCount = 30;
  s.lifetimeMin = 0.5f;
  s.lifetimeMax = 1.0f;
  s.speedMin = s.speedMax = 0;
  s.gravity = {0, -100};
  auto* system = System(bench, s);
  EXPECT_FALSE(system->IsAlive());
  system->Play();
  EXPECT_EQ(system->ParticleCount(), 30);
  EXPECT_FALSE(system->IsEmitting()) << "a burst alone emits once";
  for (int i = 0; i < 24; ++i)
    system->Simulate(0.02f);  // 0.48 s: none is over
  EXPECT_EQ(system->ParticleCount(), 30);
  // Falling from rest under gravity: y = -g t^2 / 2 (stepped, so within a few percent).
  for (const auto& p : system->Particles())
    EXPECT_NEAR(p.position.y, -100 * 0.48f * 0.48f / 2, 0.6f);
  for (int i = 0; i < 26; ++i)
    system->Simulate(0.02f);  // 1.0 s: all are over
  EXPECT_EQ(system->ParticleCount(), 0);
  EXPECT_FALSE(system->IsAlive());
}

// Thirty steps of 1/60 s cover exactly the 0.5 s of emission, giving 20 * 0.5 = 10 particles
// besides the burst of 5. The lifetime of 5 s ensures that none dies and upsets the count. Both
// systems take identical steps, so positions can be compared exactly.
TEST(ParticleSystem, TheSameSeedGivesTheSameParticlesAndEmissionFollowsTheRate) {
  UiBench bench;
  ui::ParticleSettings s;
  s.burstCount = 5;
  s.ratePerSecond = 20;
  s.emitDuration = 0.5f;
  s.lifetimeMin = s.lifetimeMax = 5;
  s.seed = 42;
  auto* a = System(bench, s);
  auto* b = System(bench, s);
  a->Play();
  b->Play();
  for (int i = 0; i < 30; ++i) {
    a->Simulate(1.0f / 60);
    b->Simulate(1.0f / 60);
  }
  EXPECT_FALSE(a->IsEmitting());
  EXPECT_EQ(a->ParticleCount(), 5 + 10);
  ASSERT_EQ(a->ParticleCount(), b->ParticleCount());
  for (size_t i = 0; i < a->Particles().size(); ++i) {
    EXPECT_EQ(a->Particles()[i].position, b->Particles()[i].position);
  }
  // Clearing removes living particles at once; here they would otherwise have had seconds left.
  a->Stop(/*clear=*/true);
  EXPECT_EQ(a->ParticleCount(), 0);
}

TEST(ParticleSystem, SizeAndColourChangeOverLifeAndFollowTheNodesScale) {
  UiBench bench;
  // The reference is taken once and read again after each Render, so it follows the latest frame's
  // commands.
  const auto& draws = bench.ui().Renderer().LastFrame().Commands();
  ui::ParticleSettings s;
  s.shape = ui::ParticleShape::Star;
  s.burstCount = 1;
  s.lifetimeMin = s.lifetimeMax = 1;
  // Without speed the particle stays on its node, so the centre of the drawn rectangle can be
  // predicted.
  s.speedMin = s.speedMax = 0;
  s.sizeStart = 40;
  s.sizeEnd = 0;
  s.colorStart = {1, 0, 0, 1};
  s.colorEnd = {0, 0, 1, 0};
  auto* system = System(bench, s);
  system->SetEnabled(true);  // drawn; no frame runs, so it only moves by hand
  system->GetNode()->SetLocalScale({2, 2, 2});
  system->Play();
  system->Simulate(0.25f);
  bench.ui().Render();
  ASSERT_EQ(draws.size(), 1u);
  const auto& draw = draws[0];
  // A quarter through: 30 units wide, twice that on screen, centred on the node (960, 540).
  EXPECT_NEAR(draw.dst.width, 60, 1e-3);
  EXPECT_NEAR(draw.dst.x + draw.dst.width / 2, 960, 1e-3);
  EXPECT_NEAR(draw.dst.y + draw.dst.height / 2, 540, 1e-3);
  // Colour and alpha blend linearly over life. At a quarter, red has dropped from 1 to 0.75, blue
  // has risen from 0 to 0.25 and alpha has fallen to 0.75.
  EXPECT_NEAR(draw.tint.r, 0.75f, 1e-4);
  EXPECT_NEAR(draw.tint.b, 0.25f, 1e-4);
  EXPECT_NEAR(draw.tint.a, 0.75f, 1e-4);

  // The tree dump must report the living particle count, which makes effects visible to tools that
  // read the dump.
  nlohmann::json dump = bench.engine().DumpTree();
  EXPECT_NE(dump.dump().find("\"particles\":1"), std::string::npos) << dump.dump();
  // The age is now 1.25 s, past the lifetime of 1 s, so the next frame must draw nothing.
  system->Simulate(1);
  bench.ui().Render();
  EXPECT_TRUE(draws.empty());
}

}  // namespace
