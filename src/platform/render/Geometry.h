// Plain value types shared by the renderers and the UI toolkit: rectangles, borders, and the
// scene graph's points and colours. Screen and UI coordinates have x to the right and y up; a
// renderer flips y when it talks to a backend whose origin is the top-left corner.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/runtime/Math.h"

namespace lumora::render {

using lumora::Vec2;

// Component-wise product.
inline Vec2 Mul(Vec2 a, Vec2 b) {
  return {a.x * b.x, a.y * b.y};
}

// An axis-aligned rectangle: (x, y) is the minimum corner.
struct RectF {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;

  float XMax() const { return x + width; }
  float YMax() const { return y + height; }
  Vec2 Min() const { return {x, y}; }
  Vec2 Max() const { return {x + width, y + height}; }
  Vec2 Size() const { return {width, height}; }
  Vec2 Center() const { return {x + width / 2, y + height / 2}; }
  bool Empty() const { return width <= 0 || height <= 0; }
  bool Contains(Vec2 p) const { return p.x >= x && p.x < XMax() && p.y >= y && p.y < YMax(); }
  bool Overlaps(const RectF& o) const {
    return o.x < XMax() && o.XMax() > x && o.y < YMax() && o.YMax() > y;
  }
  RectF Intersect(const RectF& o) const {
    float x0 = std::max(x, o.x), y0 = std::max(y, o.y);
    float x1 = std::min(XMax(), o.XMax()), y1 = std::min(YMax(), o.YMax());
    return {x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0)};
  }
  static RectF FromMinMax(Vec2 min, Vec2 max) {
    return {min.x, min.y, max.x - min.x, max.y - min.y};
  }
  friend bool operator==(const RectF&, const RectF&) = default;
};

// Straight (not premultiplied) colour, each channel 0..1.
using lumora::Color;

constexpr Color Rgb8(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
  return {r / 255.f, g / 255.f, b / 255.f, a / 255.f};
}
inline Color WithAlpha(Color c, float alpha) {
  return {c.r, c.g, c.b, alpha};
}
// Component-wise product: a tint applied to a colour.
inline Color Modulate(Color a, Color b) {
  return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

inline uint8_t ToByte(float channel) {
  return static_cast<uint8_t>(std::lround(std::clamp(channel, 0.f, 1.f) * 255.f));
}

// Insets of a nine-slice sprite, in texture pixels.
struct Border {
  float left = 0;
  float bottom = 0;
  float right = 0;
  float top = 0;
  bool Any() const { return left > 0 || bottom > 0 || right > 0 || top > 0; }
};

}  // namespace lumora::render
