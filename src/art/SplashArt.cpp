#include "art/SplashArt.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/render/BuiltinImages.h"

namespace scenes {
namespace {

using lumora::Color;

// Soft edge: 1 inside, 0 outside, a one-pixel ramp between.
float Inside(float distanceOutside) {
  return std::clamp(0.5f - distanceOutside, 0.0f, 1.0f);
}

Color Over(Color base, Color top, float coverage) {
  const float a = top.a * coverage;
  return {base.r + (top.r - base.r) * a, base.g + (top.g - base.g) * a,
          base.b + (top.b - base.b) * a, std::max(base.a, a)};
}

}  // namespace

lumora::render::Image MakeSplashPicture(int size) {
  lumora::render::Image image(size, size);
  const float s = static_cast<float>(size);
  const float cx = s * 0.5f, cy = s * 0.42f, radius = s * 0.22f;
  const Color sun{1.0f, 0.82f, 0.15f, 1}, ray{1.0f, 0.62f, 0.1f, 1};
  const Color hill{0.3f, 0.78f, 0.36f, 1}, eye{0.25f, 0.16f, 0.1f, 1};
  const Color cheek{1.0f, 0.45f, 0.45f, 0.8f};
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const float px = x + 0.5f, py = y + 0.5f;
      Color c{0, 0, 0, 0};
      // The sun, its rays and its face lie within 1.55 radii of its centre: most of the
      // picture (drawn before the first frame) skips their distances.
      const float dx = px - cx, dy = py - cy;
      if (dx * dx + dy * dy < radius * radius * 2.6f) {
        const float d = std::hypot(dx, dy);
        // Twelve rays: a wedge pattern in a ring around the face.
        if (d > radius && d < radius * 1.55f) {
          const float wave = std::cos(std::atan2(dy, dx) * 12.0f);
          if (wave > 0.35f) c = Over(c, ray, Inside(d - radius * (1.2f + 0.35f * wave)));
        }
        c = Over(c, sun, Inside(d - radius));
        // Eyes, cheeks and a smile, all well inside the face.
        if (d <= radius + 1) {
          for (float side : {-1.0f, 1.0f}) {
            c = Over(
                c, eye,
                Inside(std::hypot(px - (cx + side * radius * 0.38f), py - (cy - radius * 0.15f)) -
                       radius * 0.1f));
            c = Over(
                c, cheek,
                Inside(std::hypot(px - (cx + side * radius * 0.6f), py - (cy + radius * 0.2f)) -
                       radius * 0.12f));
          }
          const float smile = std::hypot(px - cx, py - (cy + radius * 0.05f));
          if (py > cy + radius * 0.15f)
            c = Over(c, eye, Inside(std::fabs(smile - radius * 0.45f) - radius * 0.05f));
        }
      }
      // A round hill in front of the sun's lower rays, in the lowest quarter.
      if (py > s * 0.74f - 1) {
        const float hx = (px - cx) / (s * 0.46f), hy = (py - s * 0.86f) / (s * 0.12f);
        const float hill01 = std::sqrt(hx * hx + hy * hy);
        c = Over(c, hill, Inside((hill01 - 1) * s * 0.12f));
      }
      // Nothing drawn leaves the pixel as the image starts: clear.
      if (c.a > 0) image.Set(x, y, c);
    }
  }
  return image;
}

void RegisterSplashArt() {
  auto& images = lumora::render::BuiltinImages::Shared();
  if (!images.Has(kSplashPicture))
    images.Register(kSplashPicture, [] { return MakeSplashPicture(512); });
}

}  // namespace scenes
