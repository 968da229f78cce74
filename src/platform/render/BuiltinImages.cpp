/*
 * Draws simple images in code and hands them out by name. Registration stores only a generator;
 * the first Find of a name runs it and keeps the result, which later lookups share. Shapes are
 * described by a test of whether a point lies inside, which one sampling routine turns into white
 * pixels with soft alpha edges, while gradients and letters fill their pixels directly. The shared
 * instance registers the standard set before anyone can look a name up.
 */
#include "platform/render/BuiltinImages.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/render/FontLibrary.h"

namespace lumora::render {
namespace {

// Fills white with 4x4 supersampled coverage of `inside(u, v)`, where (u, v) are pixel
// coordinates from the top-left corner.
template <typename Inside>
Image Coverage(int width, int height, Inside inside) {
  Image image(width, height);
  constexpr int kSamples = 4;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      int hits = 0;
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          // Samples sit at the centres of a 4x4 grid, at offsets 0.125, 0.375, 0.625 and 0.875
          // within the pixel.
          float u = x + (sx + 0.5f) / kSamples, v = y + (sy + 0.5f) / kSamples;
          hits += inside(u, v) ? 1 : 0;
        }
      }
      uint8_t* p = image.At(x, y);
      p[0] = p[1] = p[2] = 255;
      // Only alpha carries the shape, so edges blend without a dark fringe: 8 hits of 16 give 8 *
      // 255 / 16 = 127.
      p[3] = static_cast<uint8_t>(hits * 255 / (kSamples * kSamples));
    }
  }
  return image;
}

// Even-odd test: a ray from the point towards greater x flips the answer at each edge it crosses.
// Starting j at the last vertex closes the outline.
bool InPolygon(const std::vector<Vec2>& poly, float x, float y) {
  bool in = false;
  for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    // Comparing with > on both ends counts a vertex shared by two edges once, and skips horizontal
    // edges, whose division would be by zero.
    if ((poly[i].y > y) != (poly[j].y > y) &&
        x < (poly[j].x - poly[i].x) * (y - poly[i].y) / (poly[j].y - poly[i].y) + poly[i].x) {
      in = !in;
    }
  }
  return in;
}

Color MixColor(Color a, Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
          a.a + (b.a - a.a) * t};
}

}  // namespace

Image MakeRoundedRect(int width, int height, int radius) {
  // A radius above half the shorter side would make the corners overlap, so 20 x 100 with radius
  // 32 uses 10.
  float r = static_cast<float>(std::min({radius, width / 2, height / 2}));
  Image image = Coverage(width, height, [&](float u, float v) {
    // Distance past the corner centres, zero between them, so straight edges pass and only corners
    // are rounded. At 96 x 96 with radius 32, the sample (0.125, 0.125) gives 31.875 both ways and
    // falls outside.
    float dx = std::max({r - u, u - (width - r), 0.f});
    float dy = std::max({r - v, v - (height - r), 0.f});
    return dx * dx + dy * dy <= r * r;
  });
  image.border = {r, r, r, r};
  return image;
}

Image MakeCircle(int diameter) {
  float c = diameter / 2.f;
  return Coverage(diameter, diameter,
                  [&](float u, float v) { return (u - c) * (u - c) + (v - c) * (v - c) <= c * c; });
}

Image MakeVerticalGradient(int width, int height, Color top, Color bottom) {
  Image image(width, height);
  for (int y = 0; y < height; ++y) {
    // Dividing by height - 1 makes the last row exactly the bottom colour; a single row takes the
    // top one instead of dividing by zero.
    Color c = MixColor(top, bottom, height > 1 ? static_cast<float>(y) / (height - 1) : 0.f);
    for (int x = 0; x < width; ++x)
      image.Set(x, y, c);
  }
  return image;
}

Image MakeHorizontalGradient(int width, int height, Color left, Color right) {
  Image image(width, height);
  for (int x = 0; x < width; ++x) {
    Color c = MixColor(left, right, width > 1 ? static_cast<float>(x) / (width - 1) : 0.f);
    for (int y = 0; y < height; ++y)
      image.Set(x, y, c);
  }
  return image;
}

Image MakeLetter(const std::string& glyph, int size) {
  Image out(size, size);
  Image text = FontLibrary::Shared().Rasterize(glyph, size * 3 / 4, FontStyle::Bold);
  if (text.Empty()) return out;
  // Offsets turn negative when the text is larger than the square: 140 pixels in 128 give -6, and
  // the bounds check below drops what overhangs.
  int ox = (size - text.width) / 2, oy = (size - text.height) / 2;
  for (int y = 0; y < text.height; ++y) {
    for (int x = 0; x < text.width; ++x) {
      int tx = x + ox, ty = y + oy;
      if (tx < 0 || ty < 0 || tx >= size || ty >= size) continue;
      std::copy_n(text.At(x, y), 4, out.At(tx, ty));
    }
  }
  return out;
}

BuiltinImages& BuiltinImages::Shared() {
  // Never deleted, so references to it stay valid even while other statics are destroyed at exit.
  static BuiltinImages* images = [] {
    auto* made = new BuiltinImages();
    made->RegisterStandardSet();
    return made;
  }();
  return *images;
}

void BuiltinImages::Register(const std::string& name, Generator generator) {
  generators_[name] = std::move(generator);
  // Forgets the image made by the previous generator, so the next Find draws the new one; callers
  // holding the old image keep it.
  made_.erase(name);
}

std::shared_ptr<const Image> BuiltinImages::Find(const std::string& name) {
  if (auto it = made_.find(name); it != made_.end()) return it->second;
  auto gen = generators_.find(name);
  if (gen == generators_.end()) return nullptr;
  auto image = std::make_shared<const Image>(gen->second());
  made_[name] = image;
  return image;
}

std::vector<std::string> BuiltinImages::Names() const {
  std::vector<std::string> names;
  for (const auto& [name, gen] : generators_)
    names.push_back(name);
  return names;
}

void BuiltinImages::RegisterStandardSet() {
  Register("white", [] {
    Image image(4, 4);
    std::fill(image.rgba.begin(), image.rgba.end(), 255);
    return image;
  });
  Register("rounded_rect", [] { return MakeRoundedRect(96, 96, 32); });
  Register("pill", [] { return MakeRoundedRect(128, 64, 32); });
  Register("circle", [] { return MakeCircle(128); });
  Register("ring", [] {
    return Coverage(128, 128, [](float u, float v) {
      float d = std::hypot(u - 64, v - 64);
      return d <= 64 && d >= 52;
    });
  });
  Register("star", [] {
    std::vector<Vec2> poly;
    for (int i = 0; i < 10; ++i) {
      // Starts at -90 degrees, which is up because y grows downwards, and steps 36 degrees between
      // outer and inner points; the first lands at (64, 4).
      float angle = static_cast<float>(std::numbers::pi) * (i / 5.f - 0.5f);
      float radius = i % 2 == 0 ? 62.f : 26.f;
      poly.push_back({64 + radius * std::cos(angle), 66 + radius * std::sin(angle)});
    }
    return Coverage(128, 128, [&](float u, float v) { return InPolygon(poly, u, v); });
  });
  Register("heart", [] {
    return Coverage(128, 128, [](float u, float v) {
      // The curve spans y in [-1, 1.24]: centred on row 70 both lobes and the tip fit.
      float x = (u - 64) / 52.f, y = (70 - v) / 52.f;
      float a = x * x + y * y - 1;
      return a * a * a - x * x * y * y * y <= 0;
    });
  });
  Register("triangle_right", [] {
    std::vector<Vec2> poly{{24, 12}, {116, 64}, {24, 116}};
    return Coverage(128, 128, [&](float u, float v) { return InPolygon(poly, u, v); });
  });
  Register("triangle_left", [] {
    std::vector<Vec2> poly{{104, 12}, {12, 64}, {104, 116}};
    return Coverage(128, 128, [&](float u, float v) { return InPolygon(poly, u, v); });
  });
  Register("gradient_vertical",
           [] { return MakeVerticalGradient(4, 256, Color::White(), Color::Black()); });
  Register("gradient_horizontal",
           [] { return MakeHorizontalGradient(256, 4, Color::White(), Color::Black()); });
  Register("gradient_sky",
           [] { return MakeVerticalGradient(4, 256, Rgb8(92, 190, 255), Rgb8(220, 244, 255)); });
  Register("gradient_sunset",
           [] { return MakeVerticalGradient(4, 256, Rgb8(255, 153, 51), Rgb8(255, 94, 160)); });
  Register("gradient_meadow",
           [] { return MakeVerticalGradient(4, 256, Rgb8(168, 230, 96), Rgb8(46, 170, 84)); });
  for (char c = 'A'; c <= 'Z'; ++c) {
    // The letter is captured by value because the generator runs long after this loop variable is
    // gone.
    Register(std::string("letter_") + c, [c] { return MakeLetter(std::string(1, c), 128); });
  }
  for (char c = '0'; c <= '9'; ++c) {
    Register(std::string("digit_") + c, [c] { return MakeLetter(std::string(1, c), 128); });
  }
}

}  // namespace lumora::render
