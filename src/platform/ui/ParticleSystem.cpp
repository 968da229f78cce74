/*
 * Simulates and draws a burst or a timed stream of particles around the node's pivot. Play() seeds
 * the random stream, emits the burst and arms the timed emission; Simulate(), run by each update,
 * then ages and moves the live particles and emits the ones that are due. Draw() changes no
 * particle: it works out size and colour from each one's age. Random draws come from the one state
 * in rng_, so their number and order decide how every later particle looks.
 */
#include "platform/ui/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/render/BuiltinImages.h"
#include "platform/runtime/Engine.h"
#include "platform/runtime/Motion.h"

namespace lumora::ui {
namespace {

constexpr float kDegToRad = 3.14159265358979f / 180.0f;

Color Multiply(Color a, Color b) {
  return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

// A null name means the shape has no image and is drawn as a filled rectangle. Note uses the
// circle for its head.
const char* BuiltinName(ParticleShape shape) {
  switch (shape) {
    case ParticleShape::Circle:
    case ParticleShape::Note:
      return "circle";
    case ParticleShape::Star:
      return "star";
    case ParticleShape::Ring:
      return "ring";
    case ParticleShape::Heart:
      return "heart";
    case ParticleShape::Square:
      return nullptr;
  }
  return nullptr;
}

}  // namespace

void ParticleSystem::Play() {
  // With reduced motion nothing is emitted and plays_ does not advance; particles already alive go
  // on.
  if (motion::Reduced()) return;
  // A fresh but repeatable stream for every play; never 0, which xorshift cannot leave.
  rng_ = (settings.seed * 2654435761u) ^ (++plays_ * 40503u);
  if (rng_ == 0) rng_ = 0x9e3779b9u;
  Emit(settings.burstCount);
  emitTime_ = 0;
  emitDebt_ = 0;
  emitting_ = settings.ratePerSecond > 0 && settings.emitDuration > 0;
}

void ParticleSystem::Stop(bool clear) {
  emitting_ = false;
  if (clear) particles_.clear();
}

float ParticleSystem::Random01() {
  rng_ ^= rng_ << 13;
  rng_ ^= rng_ >> 17;
  rng_ ^= rng_ << 5;
  // Keeps the top 24 bits, which a float holds exactly, and divides by 2^24, so the result is at
  // least 0 and below 1.
  return static_cast<float>(rng_ >> 8) * (1.0f / 16777216.0f);
}

void ParticleSystem::Emit(int count) {
  const ParticleSettings& s = settings;
  for (int i = 0; i < count; ++i) {
    Particle p;
    // Braces evaluate their elements left to right, so x is drawn before y on every compiler.
    // Adding or reordering a draw in this loop changes the effect a given seed produces.
    p.position = {Range(-0.5f, 0.5f) * s.spawnBox.x, Range(-0.5f, 0.5f) * s.spawnBox.y};
    const float angle = Range(s.angleMin, s.angleMax) * kDegToRad;
    const float speed = Range(s.speedMin, s.speedMax);
    p.velocity = {std::cos(angle) * speed, std::sin(angle) * speed};
    // The floor keeps the age / lifetime division in Draw() away from zero.
    p.lifetime = std::max(Range(s.lifetimeMin, s.lifetimeMax), 1e-3f);
    p.size = 1 + Range(-s.sizeJitter, s.sizeJitter);
    if (!s.palette.empty()) {
      const auto pick = static_cast<size_t>(Random01() * static_cast<float>(s.palette.size()));
      // With three colours a draw of 0.7 gives 2.1 and picks index 2. The min covers a product
      // that rounds up to the palette's size.
      p.tint = s.palette[std::min(pick, s.palette.size() - 1)];
    }
    particles_.push_back(p);
  }
}

void ParticleSystem::OnUpdate() {
  Simulate(static_cast<float>(GetEngine().DeltaTime()));
}

void ParticleSystem::Simulate(float seconds) {
  if (seconds <= 0) return;
  const ParticleSettings& s = settings;
  // A drag of 0.5 over 0.1 s keeps 0.95 of the speed. The clamp makes a very long frame stop the
  // particle instead of reversing it.
  const float keep = std::clamp(1 - s.drag * seconds, 0.0f, 1.0f);
  std::erase_if(particles_, [&](Particle& p) {
    p.age += seconds;
    if (p.age >= p.lifetime) return true;
    p.velocity += s.gravity * seconds;
    p.velocity = p.velocity * keep;
    p.position += p.velocity * seconds;
    return false;
  });
  if (!emitting_) return;
  emitTime_ += seconds;
  // The debt carries the fraction of a particle from step to step. At 10 per second and steps of
  // 0.25 s it reaches 2.5, emits 2 and keeps 0.5; the next step reaches 3 and emits 3.
  emitDebt_ += s.ratePerSecond * seconds;
  const int due = static_cast<int>(emitDebt_);
  emitDebt_ -= static_cast<float>(due);
  // Emitting after the movement above lets new particles start at age 0 on their spawn point.
  Emit(due);
  if (emitTime_ >= s.emitDuration) emitting_ = false;
}

render::Texture* ParticleSystem::ShapeTexture(render::Renderer& renderer, ParticleShape shape) {
  // Cached textures belong to the renderer that made them, so a different renderer starts with an
  // empty cache.
  if (textureRenderer_ != &renderer) {
    textures_ = {};
    textureRenderer_ = &renderer;
  }
  auto& slot = textures_[static_cast<size_t>(shape)];
  if (!slot) {
    const char* name = BuiltinName(shape);
    if (!name) return nullptr;
    auto image = render::BuiltinImages::Shared().Find(name);
    if (!image) return nullptr;
    slot = renderer.TextureFor(std::string("particle:") + name, *image);
  }
  return slot.get();
}

void ParticleSystem::Draw(render::Renderer& renderer, const RectF& screenRect, float scale,
                          float alpha) {
  if (particles_.empty()) return;
  const ParticleSettings& s = settings;
  const Vec2 pivot = rect_->Pivot();
  const float originX = screenRect.x + pivot.x * screenRect.width;
  const float originY = screenRect.y + pivot.y * screenRect.height;
  render::Texture* texture = ShapeTexture(renderer, s.shape);
  const RectF src = texture ? RectF{0, 0, static_cast<float>(texture->Width()),
                                    static_cast<float>(texture->Height())}
                            : RectF{};
  const Color base = Tint(alpha);
  // The part of the life in which the colour changes, kept above zero for a colorDelay of 1. With
  // a delay of 0.5, a particle at t = 0.75 is halfway between the colours.
  const float colorSpan = std::max(1 - s.colorDelay, 1e-3f);
  for (const Particle& p : particles_) {
    const float t = p.age / p.lifetime;
    const float colorT = std::clamp((t - s.colorDelay) / colorSpan, 0.0f, 1.0f);
    Color c = Multiply(Multiply(LerpUnclamped(s.colorStart, s.colorEnd, colorT), p.tint), base);
    // Particles too faint or, below, too small to be seen cost no draw call; they stay alive in
    // the simulation.
    if (c.a <= 0.004f) continue;
    const float size = LerpUnclamped(s.sizeStart, s.sizeEnd, t) * p.size * scale;
    if (size <= 0.25f) continue;
    const float x = originX + p.position.x * scale, y = originY + p.position.y * scale;
    const RectF dst{x - size / 2, y - size / 2, size, size};
    if (!texture) {
      renderer.FillRect(dst, c);
      continue;
    }
    if (s.shape == ParticleShape::Note) {
      // A note: a round head low on the left, a stem up its right side and a small flag.
      const float head = size * 0.55f;
      renderer.DrawTexture(*texture, src, {dst.x, dst.y, head, head * 0.85f}, c);
      const float stem = std::max(size * 0.09f, 1.0f);
      renderer.FillRect({dst.x + head - stem, dst.y + head * 0.4f, stem, size * 0.6f}, c);
      // The flag begins where the stem ends: the stem reaches 0.55 * 0.4 + 0.6 = 0.82 of the size,
      // and the flag covers the top 2 * 0.09 = 0.18. Changing one factor means adjusting the
      // others. Below a size of about 11 the one-pixel minimum for the stem makes them overlap.
      renderer.FillRect({dst.x + head - stem, dst.YMax() - stem * 2, size * 0.3f, stem * 2}, c);
      continue;
    }
    renderer.DrawTexture(*texture, src, dst, c);
  }
}

void ParticleSystem::DumpFields(nlohmann::json& node) const {
  node["particles"] = ParticleCount();
  node["emitting"] = emitting_;
}

}  // namespace lumora::ui
