/*
 * Draws white icons from yes-or-no tests on unit coordinates: a Make function hands Shape a
 * predicate, and Shape turns the share of samples that pass into alpha. The tests know nothing of
 * pixels, so an icon keeps its proportions at another size. Registration and HoldRingSprites both
 * take the ring's names from RingName, which keeps the sprites matched to the registered frames.
 */
#include "art/ParentIcons.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>

#include "platform/render/BuiltinImages.h"

namespace scenes {
namespace {

using lumora::render::Image;
constexpr float kPi = std::numbers::pi_v<float>;

// White pixels covered by `inside` (unit coordinates 0..1, y down), 4x4 samples a pixel.
Image Shape(int size, const std::function<bool(float, float)>& inside) {
  Image image(size, size);
  constexpr int kSamples = 4;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      // Samples sit at 0.125, 0.375, 0.625 and 0.875 of the pixel both ways, and a passing test
      // adds 1. With 8 hits of 16 the alpha is 0.5, which smooths the edges.
      int hits = 0;
      for (int sy = 0; sy < kSamples; ++sy)
        for (int sx = 0; sx < kSamples; ++sx)
          hits += inside((x + (sx + 0.5f) / kSamples) / size, (y + (sy + 0.5f) / kSamples) / size);
      image.Set(x, y, {1, 1, 1, static_cast<float>(hits) / (kSamples * kSamples)});
    }
  }
  return image;
}

bool InRoundedBox(float u, float v, float x0, float y0, float x1, float y1, float r) {
  // How far the point lies beyond the nearer corner centre, zero along the straight part, so the
  // circle test trims just the corners. With x0 = y0 = 0.08 and r = 0.06, the point (0.09, 0.09)
  // gives 0.05 both ways; 0.005 exceeds 0.0036, so it is outside.
  const float dx = std::max({x0 + r - u, u - (x1 - r), 0.0f});
  const float dy = std::max({y0 + r - v, v - (y1 - r), 0.0f});
  return u >= x0 && u <= x1 && v >= y0 && v <= y1 && dx * dx + dy * dy <= r * r;
}

std::string RingName(int frame) {
  char name[32];
  std::snprintf(name, sizeof name, "hold_ring_%02d", frame);
  return name;
}

}  // namespace

Image MakeGearIcon(int size) {
  return Shape(size, [](float u, float v) {
    const float dx = u - 0.5f, dy = v - 0.5f, d = std::hypot(dx, dy);
    // Multiplying the angle by 8 gives eight periods a turn. The cosine stays above 0.3 for about
    // 18 of a period's 45 degrees, which is a tooth's width.
    const float angle = std::atan2(dy, dx);
    // Eight square-ish teeth around a round body, with a hole in the middle.
    const float tooth = std::cos(angle * 8) > 0.3f ? 0.46f : 0.36f;
    return d <= tooth && d >= 0.15f;
  });
}

Image MakeDoorIcon(int size) {
  return Shape(size, [](float u, float v) {
    // The frame, open on the right where the arrow leaves.
    const bool frame = InRoundedBox(u, v, 0.12f, 0.08f, 0.62f, 0.92f, 0.06f) &&
                       !InRoundedBox(u, v, 0.2f, 0.16f, 0.54f, 0.92f, 0.02f);
    // The door stands 0.04 inside the hollow at the top and sides, so a clear gap separates it
    // from the frame. The knob is a hole in it.
    const bool door = InRoundedBox(u, v, 0.24f, 0.2f, 0.5f, 0.88f, 0.03f);
    const bool knob = std::hypot(u - 0.44f, v - 0.55f) < 0.035f;
    // An arrow pointing out to the right.
    const bool shaft = u >= 0.56f && u <= 0.8f && std::fabs(v - 0.55f) <= 0.055f;
    const bool head = u >= 0.76f && u <= 0.96f && std::fabs(v - 0.55f) <= (0.96f - u) * 0.9f;
    return frame || (door && !knob) || shaft || head;
  });
}

Image MakeAppsIcon(int size) {
  return Shape(size, [](float u, float v) {
    for (int row = 0; row < 3; ++row) {
      for (int col = 0; col < 3; ++col) {
        // Cells of 0.24 at a pitch of 0.3 leave gaps of 0.06. The last ends at 0.92, matching the
        // 0.08 margin at the start.
        const float x0 = 0.08f + col * 0.3f, y0 = 0.08f + row * 0.3f;
        if (InRoundedBox(u, v, x0, y0, x0 + 0.24f, y0 + 0.24f, 0.06f)) return true;
      }
    }
    return false;
  });
}

Image MakeTickIcon(int size) {
  return Shape(size, [](float u, float v) {
    // Two thick strokes: down to the bottom point, then up to the right.
    auto near = [u, v](float x0, float y0, float x1, float y1) {
      const float dx = x1 - x0, dy = y1 - y0;
      // The nearest point of the stroke's centre line, clamped to its ends, which rounds them. The
      // two ends must differ, or this divides by zero.
      const float t = std::clamp(((u - x0) * dx + (v - y0) * dy) / (dx * dx + dy * dy), 0.f, 1.f);
      return std::hypot(u - (x0 + t * dx), v - (y0 + t * dy)) <= 0.08f;
    };
    return near(0.14f, 0.52f, 0.4f, 0.78f) || near(0.4f, 0.78f, 0.86f, 0.24f);
  });
}

Image MakeHoldArc(int size, float fill) {
  fill = std::clamp(fill, 0.0f, 1.0f);
  return Shape(size, [fill](float u, float v) {
    const float dx = u - 0.5f, dy = v - 0.5f, d = std::hypot(dx, dy);
    if (d > 0.5f || d < 0.4f) return false;
    // Clockwise from the top, with y pointing down.
    float turn = std::atan2(dx, -dy) / (2 * kPi);
    // The angle is 0 at the top, 0.25 at the right and -0.25 at the left; adding a turn makes the
    // left 0.75, so the value grows clockwise from 0 to 1.
    if (turn < 0) turn += 1;
    return turn <= fill;
  });
}

void RegisterParentIcons() {
  auto& images = lumora::render::BuiltinImages::Shared();
  // The gear stands for the whole set, since all the names are registered together below.
  if (images.Has(kGearIcon)) return;
  images.Register(kGearIcon, [] { return MakeGearIcon(192); });
  images.Register(kDoorIcon, [] { return MakeDoorIcon(192); });
  images.Register(kAppsIcon, [] { return MakeAppsIcon(192); });
  images.Register(kTickIcon, [] { return MakeTickIcon(192); });
  for (int frame = 0; frame < kHoldRingFrames; ++frame) {
    images.Register(RingName(frame), [frame] {
      // Dividing by one less than the count makes the last frame full: frame 0 gives 0, frame 12
      // gives 0.5 and frame 24 gives 1.
      return MakeHoldArc(192, static_cast<float>(frame) / (kHoldRingFrames - 1));
    });
  }
}

std::vector<std::shared_ptr<lumora::ui::Sprite>> HoldRingSprites() {
  // Registering first puts the ring's names in place before the sprites ask for them; repeated
  // calls return early.
  RegisterParentIcons();
  std::vector<std::shared_ptr<lumora::ui::Sprite>> frames;
  for (int frame = 0; frame < kHoldRingFrames; ++frame)
    frames.push_back(lumora::ui::Sprite::Builtin(RingName(frame)));
  return frames;
}

}  // namespace scenes
