// ParticleSystem: a graphic that emits and draws short-lived particles (stars, circles,
// rings, hearts, notes) around its node, for the effects played on top of the UI.
//
// Simulation: Play() emits `burstCount` particles at once and then `ratePerSecond` for
// `emitDuration` seconds; each lives a random lifetime, leaves the node's origin within
// `spawnBox` at a random speed and angle (degrees, 0 = right, 90 = up), falls with
// `gravity`, slows by `drag`, and changes size linearly over its life and colour linearly
// after `colorDelay` of it. Units
// are the node's local units, so the node's scale scales the whole effect. Randomness
// comes from `seed` (and the number of plays), so a run repeats exactly. Time is the
// engine's scaled frame time; Simulate() advances by hand (tests, benchmarks).
//
// Drawing: through the renderer with the built-in shapes, tinted, around the node's pivot;
// no allocation in a steady frame. It is never a touch target. The tree dump shows
// "particles" (the live count) and "emitting".
//
// Thread: main only. Particles live inside the component; nothing is shared.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/ui/Graphic.h"

namespace lumora::ui {

enum class ParticleShape { Circle, Star, Ring, Heart, Note, Square };

struct ParticleSettings {
  ParticleShape shape = ParticleShape::Circle;
  int burstCount = 20;
  float ratePerSecond = 0;
  float emitDuration = 0;
  float lifetimeMin = 0.5f, lifetimeMax = 1.0f;
  float speedMin = 50, speedMax = 150;
  float angleMin = 0, angleMax = 360;
  Vec2 spawnBox;  // width and height of the area particles start in, centred on the origin
  Vec2 gravity;
  float drag = 0;  // fraction of the speed lost per second (0..1)
  float sizeStart = 12, sizeEnd = 0;
  float sizeJitter = 0;  // a particle's size varies by up to this fraction either way
  Color colorStart = Color::White(), colorEnd = {1, 1, 1, 0};
  // The fraction of a particle's life it keeps `colorStart` before the change begins.
  float colorDelay = 0;
  // When not empty, each particle takes one of these at random, multiplied into the colours.
  std::vector<Color> palette;
  std::uint32_t seed = 1;
};

class ParticleSystem : public Graphic {
 public:
  ParticleSystem() { raycastTarget = false; }

  ParticleSettings settings;

  // Starts emitting (burst first); live particles of an earlier play go on.
  void Play();
  // Stops emitting; with `clear` the live particles go at once.
  void Stop(bool clear = false);
  bool IsEmitting() const { return emitting_; }
  // Emitting, or particles still alive.
  bool IsAlive() const { return emitting_ || !particles_.empty(); }
  int ParticleCount() const { return static_cast<int>(particles_.size()); }

  // Advances the simulation by `seconds`.
  void Simulate(float seconds);

  void Draw(render::Renderer& renderer, const RectF& screenRect, float scale, float alpha) override;
  void DumpFields(nlohmann::json& node) const override;

  struct Particle {
    Vec2 position;
    Vec2 velocity;
    float age = 0;
    float lifetime = 1;
    float size = 1;  // size multiplier
    Color tint = Color::White();
  };
  const std::vector<Particle>& Particles() const { return particles_; }

 protected:
  void OnUpdate() override;

 private:
  void Emit(int count);
  float Random01();
  float Range(float lo, float hi) { return lo + (hi - lo) * Random01(); }
  render::Texture* ShapeTexture(render::Renderer& renderer, ParticleShape shape);

  std::vector<Particle> particles_;
  std::uint32_t rng_ = 1;
  std::uint32_t plays_ = 0;
  bool emitting_ = false;
  float emitTime_ = 0;
  float emitDebt_ = 0;
  // The shapes' textures, kept while this graphic draws with `textureRenderer_`.
  std::array<std::shared_ptr<render::Texture>, 6> textures_;
  render::Renderer* textureRenderer_ = nullptr;
};

}  // namespace lumora::ui
