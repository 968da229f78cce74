/*
 * Fills in particle settings as plain values. A function starts from a default ParticleSettings
 * and sets the fields its effect needs, so whatever it leaves alone keeps that type's default.
 * Four presets set just a burst, while Fountain and Confetti also go on emitting for a set time.
 * Seeds are fixed here, except Fountain's, which the caller passes so that two fountains can
 * differ.
 */
#include "art/EffectPresets.h"

#include <cstdint>
#include <vector>

#include "platform/render/Geometry.h"

namespace scenes::art {
namespace {

using lumora::Color;
using lumora::render::Rgb8;
using lumora::ui::ParticleSettings;
using lumora::ui::ParticleShape;

// Built on the first call and then shared; the const reference keeps one preset from changing the
// others' colours.
const std::vector<Color>& Party() {
  static const std::vector<Color> colors = {Rgb8(255, 213, 79),  Rgb8(255, 112, 150),
                                            Rgb8(79, 195, 247),  Rgb8(129, 199, 132),
                                            Rgb8(186, 104, 200), Rgb8(255, 167, 38)};
  return colors;
}

}  // namespace

ParticleSettings DragStars() {
  ParticleSettings s;
  s.shape = ParticleShape::Star;
  s.burstCount = 14;
  s.lifetimeMin = 0.3f;
  s.lifetimeMax = 0.45f;
  s.speedMin = 120;
  s.speedMax = 300;
  s.gravity = {0, -150};
  s.drag = 1.5f;
  s.sizeStart = 46;
  s.sizeEnd = 14;
  s.colorDelay = 0.5f;
  s.sizeJitter = 0.3f;
  s.palette = {Rgb8(255, 236, 130), Rgb8(255, 255, 255), Rgb8(255, 170, 210), Rgb8(150, 230, 255)};
  s.seed = 11;
  return s;
}

ParticleSettings PopRing() {
  ParticleSettings s;
  s.shape = ParticleShape::Ring;
  s.burstCount = 1;
  // Equal limits leave no random spread: the one ring lasts 0.4 seconds and, at speed zero, grows
  // where it starts.
  s.lifetimeMin = s.lifetimeMax = 0.4f;
  s.speedMin = s.speedMax = 0;
  s.sizeStart = 30;
  s.sizeEnd = 190;
  s.colorStart = Rgb8(255, 244, 200);
  // The same red, green and blue with zero alpha, so the ring fades out without changing hue.
  s.colorEnd = Rgb8(255, 244, 200, 0);
  s.colorDelay = 0.3f;
  s.seed = 12;
  return s;
}

ParticleSettings SmallBlast() {
  ParticleSettings s;
  s.shape = ParticleShape::Circle;
  s.burstCount = 18;
  s.lifetimeMin = 0.5f;
  s.lifetimeMax = 0.9f;
  s.speedMin = 150;
  s.speedMax = 380;
  s.gravity = {0, -400};
  s.drag = 1;
  s.sizeStart = 34;
  s.sizeEnd = 10;
  s.sizeJitter = 0.25f;
  s.colorDelay = 0.5f;
  s.palette = Party();
  s.seed = 13;
  return s;
}

ParticleSettings MusicNotes() {
  ParticleSettings s;
  s.shape = ParticleShape::Note;
  s.burstCount = 5;
  s.lifetimeMin = 0.4f;
  s.lifetimeMax = 0.5f;
  s.speedMin = 260;
  s.speedMax = 420;
  s.angleMin = 45;
  s.angleMax = 135;
  // Positive, where the other presets that set gravity use a negative y: it pulls along the notes'
  // 45 to 135 degree heading instead of against it.
  s.gravity = {0, 120};
  s.drag = 0.8f;
  s.sizeStart = 64;
  s.sizeEnd = 50;
  s.colorDelay = 0.6f;
  s.palette = Party();
  s.seed = 14;
  return s;
}

// The celebration effects play at size 5: their units are a fifth of a canvas pixel.
ParticleSettings Fountain(float angleMin, float angleMax, std::uint32_t seed) {
  ParticleSettings s;
  s.shape = ParticleShape::Star;
  s.burstCount = 8;
  s.ratePerSecond = 50;
  s.emitDuration = 1.0f;
  s.lifetimeMin = 0.8f;
  s.lifetimeMax = 1.0f;
  s.speedMin = 120;
  s.speedMax = 175;
  s.angleMin = angleMin;
  s.angleMax = angleMax;
  s.gravity = {0, -170};
  s.sizeStart = 6;
  s.sizeEnd = 2.5f;
  s.sizeJitter = 0.3f;
  s.colorDelay = 0.6f;
  s.palette = Party();
  s.seed = seed;
  return s;
}

ParticleSettings Confetti() {
  ParticleSettings s;
  s.shape = ParticleShape::Square;
  s.burstCount = 40;
  // With the burst of 40, 45 a second over 1.2 seconds makes about 94 pieces, and the last can
  // live until about 3.1 seconds.
  s.ratePerSecond = 45;
  s.emitDuration = 1.2f;
  s.spawnBox = {420, 8};
  s.lifetimeMin = 1.4f;
  s.lifetimeMax = 1.9f;
  s.speedMin = 15;
  s.speedMax = 45;
  // The range is centred on 270 degrees, the way this preset's gravity pulls.
  s.angleMin = 240;
  s.angleMax = 300;
  s.gravity = {0, -70};
  s.drag = 0.6f;
  s.sizeStart = 4;
  s.sizeEnd = 3;
  s.sizeJitter = 0.3f;
  s.colorEnd = {1, 1, 1, 0.3f};
  s.colorDelay = 0.6f;
  s.palette = Party();
  s.seed = 17;
  return s;
}

}  // namespace scenes::art
