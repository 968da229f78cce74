/*
 * Paints the break screen's two pictures and hands their generators to the shared built-in images.
 * The sky is filled row by row; the sleepers come from helpers that take a centre and a size in
 * pixels, so the layout holds at other sizes. Shapes given to Paint are distances, negative inside
 * and positive outside. Later shapes go over earlier ones, so the order of calls sets what is in
 * front.
 */
#include "art/BreakArt.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "art/ArtPainter.h"
#include "platform/render/BuiltinImages.h"

namespace scenes {
namespace {

using lumora::Color;
using lumora::render::Image;
using lumora::render::Rgb8;
using namespace paint;

constexpr float kPi = std::numbers::pi_v<float>;
constexpr Color kSkyTop = Rgb8(28, 32, 86);
constexpr Color kSkyBottom = Rgb8(96, 74, 152);
constexpr Color kInk = Rgb8(92, 58, 40);
constexpr Color kCheek = Rgb8(255, 140, 150, 150);

Color Mix(Color a, Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
          a.a + (b.a - a.a) * t};
}

// A closed eye: the lower half of a thin ring, a sleeper's curve.
void ClosedEye(Image& image, float cx, float cy, float r, float width, Color c) {
  // The value is negative within half a width of the circle of radius r. The painted box reaches r
  // + width, half a width beyond the stroke's outer edge.
  Paint(image, cx, cy, r + width, r + width, c, [&](float x, float y) {
    const float ring = std::fabs(std::hypot(x - cx, y - cy) - r) - width / 2;
    // Y grows downward, so cy - y is positive above the centre, and taking the larger distance
    // cuts the ring's upper half away.
    return y < cy ? std::max(ring, cy - y) : ring;
  });
}

void SleepyFace(Image& image, float cx, float cy, float r) {
  for (float side : {-1.f, 1.f}) {
    ClosedEye(image, cx + side * r * 0.36f, cy - r * 0.08f, r * 0.13f, r * 0.055f, kInk);
    Disc(image, cx + side * r * 0.6f, cy + r * 0.22f, r * 0.13f, kCheek);
  }
  // A small, content mouth.
  ClosedEye(image, cx, cy + r * 0.22f, r * 0.12f, r * 0.05f, kInk);
}

// A drowsy "z" of three strokes, leaning back a little.
void Zee(Image& image, float cx, float cy, float size, Color c) {
  const float h = size / 2, w = size * 0.08f;
  Line(image, cx - h, cy - h, cx + h, cy - h, w, c);
  Line(image, cx + h, cy - h, cx - h, cy + h, w, c);
  Line(image, cx - h, cy + h, cx + h, cy + h, w, c);
}

// A four-pointed twinkle.
void Twinkle(Image& image, float cx, float cy, float r, Color c) {
  Ellipse(image, cx, cy, r, r * 0.22f, 0, c);
  Ellipse(image, cx, cy, r, r * 0.22f, kPi / 2, c);
}

void DrawSun(Image& image, float cx, float cy, float r) {
  for (int i = 0; i < 12; ++i) {
    // The rays stand 30 degrees apart; the extra 15 degrees keeps them off the axes, with the
    // first at 15 and the next at 45.
    const float a = i * kPi / 6 + kPi / 12;
    Line(image, cx + std::cos(a) * r * 1.22f, cy + std::sin(a) * r * 1.22f,
         cx + std::cos(a) * r * 1.5f, cy + std::sin(a) * r * 1.5f, r * 0.07f,
         Rgb8(255, 176, 72, 220));
  }
  Disc(image, cx, cy, r, Rgb8(255, 208, 64));
  SleepyFace(image, cx, cy, r);
}

void DrawMoon(Image& image, float cx, float cy, float r) {
  // The crescent: inside the moon's disc and outside a second disc that bites its right.
  const float bx = cx + r * 0.55f, by = cy - r * 0.2f, br = r * 0.82f;
  // The larger distance keeps what is inside the moon and outside the bite. The moon's rightmost
  // point lies about 0.49 r from the bite's centre, less than its 0.82 r radius, so it is cut.
  Paint(image, cx, cy, r, r, Rgb8(255, 240, 170), [&](float x, float y) {
    return std::max(std::hypot(x - cx, y - cy) - r, br - std::hypot(x - bx, y - by));
  });
  // The moon's own centre is bitten away, so the single eye and cheek sit to the left, on what
  // remains.
  const float ex = cx - r * 0.5f, ey = cy - r * 0.02f;
  ClosedEye(image, ex, ey, r * 0.13f, r * 0.055f, kInk);
  Disc(image, ex - r * 0.06f, ey + r * 0.3f, r * 0.12f, kCheek);
}

void DrawCloud(Image& image, float cx, float cy, float w) {
  const Color cloud = Rgb8(236, 232, 255);
  const struct {
    float dx, dy, r;
  } puffs[] = {{-0.4f, 0.0f, 0.13f},
               {-0.2f, -0.06f, 0.19f},
               {0.02f, -0.08f, 0.2f},
               {0.24f, -0.04f, 0.18f},
               {0.42f, 0.0f, 0.12f}};
  for (const auto& p : puffs)
    Disc(image, cx + p.dx * w, cy + p.dy * w, p.r * w, cloud);
  // A flat base under the puffs, so the cloud sits level.
  RoundBox(image, cx - w * 0.52f, cy - w * 0.02f, cx + w * 0.52f, cy + w * 0.14f, w * 0.08f, cloud);
}

}  // namespace

Image MakeBreakSky(int height) {
  Image image(4, height);
  for (int y = 0; y < height; ++y) {
    // Dividing by height - 1 brings the last row to kSkyBottom exactly. The floor of 1 keeps a
    // one-row image from dividing by zero and gives it kSkyTop.
    const Color c = Mix(kSkyTop, kSkyBottom, static_cast<float>(y) / std::max(1, height - 1));
    for (int x = 0; x < image.width; ++x)
      image.Set(x, y, c);
  }
  return image;
}

Image MakeSleepingSunAndMoon(int width) {
  Image image(width, width / 2);
  const float w = static_cast<float>(width), h = w / 2;
  const Color star = Rgb8(255, 244, 200, 230);
  Twinkle(image, w * 0.08f, h * 0.2f, w * 0.022f, star);
  Twinkle(image, w * 0.6f, h * 0.08f, w * 0.016f, star);
  Twinkle(image, w * 0.93f, h * 0.3f, w * 0.02f, star);
  Twinkle(image, w * 0.06f, h * 0.62f, w * 0.012f, star);
  // The cloud rises to about a quarter of the way down the picture, behind both bodies. Drawn
  // after them it would cover their faces.
  DrawCloud(image, w * 0.5f, h * 0.7f, w * 0.8f);
  DrawSun(image, w * 0.32f, h * 0.5f, h * 0.2f);
  DrawMoon(image, w * 0.68f, h * 0.48f, h * 0.22f);
  const Color zee = Rgb8(255, 255, 255, 220);
  Zee(image, w * 0.45f, h * 0.2f, h * 0.07f, zee);
  Zee(image, w * 0.5f, h * 0.1f, h * 0.05f, zee);
  Zee(image, w * 0.83f, h * 0.18f, h * 0.08f, zee);
  return image;
}

void RegisterBreakArt() {
  auto& images = lumora::render::BuiltinImages::Shared();
  if (!images.Has(kBreakSky)) images.Register(kBreakSky, [] { return MakeBreakSky(256); });
  if (!images.Has(kBreakSunAndMoon))
    images.Register(kBreakSunAndMoon, [] { return MakeSleepingSunAndMoon(1200); });
}

}  // namespace scenes
