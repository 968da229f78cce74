// A small painter for the art drawn in code: soft-edged shapes composited over an image.
// Each shape is painted by a distance function (negative inside) with a one-pixel soft
// edge. Pure functions on the caller's image; any thread.
#pragma once

#include <algorithm>
#include <cmath>

#include "platform/render/Image.h"

namespace scenes::paint {

using lumora::Color;
using lumora::render::Image;

inline float Coverage(float distanceOutside) {
  return std::clamp(0.5f - distanceOutside, 0.0f, 1.0f);
}

// Composites c over the pixel with colours not premultiplied by alpha, hence the division by outA.
// Opaque white at coverage 0.5 over opaque black gives a = 0.5, outA = 1 and a grey of 0.5. Pixels
// outside the image are ignored.
inline void Blend(Image& image, int x, int y, Color c, float coverage) {
  if (coverage <= 0 || x < 0 || y < 0 || x >= image.width || y >= image.height) return;
  const Color base = image.Get(x, y);
  const float a = c.a * coverage;
  const float outA = a + base.a * (1 - a);
  // A transparent colour over a transparent pixel would otherwise divide by zero.
  if (outA <= 0) return;
  auto mix = [&](float top, float bottom) { return (top * a + bottom * base.a * (1 - a)) / outA; };
  image.Set(x, y, {mix(c.r, base.r), mix(c.g, base.g), mix(c.b, base.b), outA});
}

// Paints every pixel of the box around (cx, cy) of half size (hx, hy) by the distance
// function (negative inside).
template <typename Distance>
void Paint(Image& image, float cx, float cy, float hx, float hy, Color c, Distance distance) {
  // The two spare pixels on each side leave room for the soft edge and for the cast dropping
  // fractions.
  const int x0 = std::max(0, static_cast<int>(cx - hx - 2));
  const int x1 = std::min(image.width - 1, static_cast<int>(cx + hx + 2));
  const int y0 = std::max(0, static_cast<int>(cy - hy - 2));
  const int y1 = std::min(image.height - 1, static_cast<int>(cy + hy + 2));
  for (int y = y0; y <= y1; ++y) {
    // Distances are measured at the pixel's centre, hence the added halves.
    for (int x = x0; x <= x1; ++x)
      Blend(image, x, y, c, Coverage(distance(x + 0.5f, y + 0.5f)));
  }
}

inline void Disc(Image& image, float cx, float cy, float r, Color c) {
  Paint(image, cx, cy, r, r, c, [&](float x, float y) { return std::hypot(x - cx, y - cy) - r; });
}

// r is the middle of the band: r 10 with width 4 paints from 8 to 12.
inline void Ring(Image& image, float cx, float cy, float r, float width, Color c) {
  Paint(image, cx, cy, r + width, r + width, c,
        [&](float x, float y) { return std::fabs(std::hypot(x - cx, y - cy) - r) - width / 2; });
}

// The angle is in radians and both radii must be above zero. The offset is turned into the
// ellipse's own axes and scaled to a unit circle, so the distance is approximate: with radii 10
// and 5, a point one pixel beyond the long end measures 0.5, which makes the edge softer there.
inline void Ellipse(Image& image, float cx, float cy, float rx, float ry, float angle, Color c) {
  const float ca = std::cos(angle), sa = std::sin(angle);
  const float reach = std::max(rx, ry);
  Paint(image, cx, cy, reach, reach, c, [&](float x, float y) {
    const float dx = x - cx, dy = y - cy;
    const float u = (dx * ca + dy * sa) / rx, v = (-dx * sa + dy * ca) / ry;
    return (std::sqrt(u * u + v * v) - 1) * std::min(rx, ry);
  });
}

inline void Line(Image& image, float ax, float ay, float bx, float by, float halfWidth, Color c) {
  const float cx = (ax + bx) / 2, cy = (ay + by) / 2;
  const float hx = std::fabs(bx - ax) / 2 + halfWidth, hy = std::fabs(by - ay) / 2 + halfWidth;
  Paint(image, cx, cy, hx, hy, c, [&](float x, float y) {
    const float px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
    const float len2 = dx * dx + dy * dy;
    // t is the nearest point along the segment; clamping it rounds the ends, and a segment of zero
    // length becomes a disc.
    const float t = len2 > 0 ? std::clamp((px * dx + py * dy) / len2, 0.f, 1.f) : 0.f;
    return std::hypot(px - dx * t, py - dy * t) - halfWidth;
  });
}

// Expects x0 <= x1, y0 <= y1 and a radius no larger than half the shorter side. The first term
// measures around the corners, the second inside the box: for 20 by 10 with radius 3, the centre
// has qx = -7 and qy = -2, giving -2 - 3 = -5, the depth below the nearest side.
inline void RoundBox(Image& image, float x0, float y0, float x1, float y1, float radius, Color c) {
  const float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2, hx = (x1 - x0) / 2, hy = (y1 - y0) / 2;
  Paint(image, cx, cy, hx, hy, c, [&](float x, float y) {
    const float qx = std::fabs(x - cx) - hx + radius, qy = std::fabs(y - cy) - hy + radius;
    return std::hypot(std::max(qx, 0.f), std::max(qy, 0.f)) + std::min(std::max(qx, qy), 0.f) -
           radius;
  });
}

}  // namespace scenes::paint
