// BuiltinImages: named images generated in code — shapes, gradients and letters drawn from
// the app's font — that templates and the file cache look up by name instead of loading a
// file. White shapes are meant to be tinted by the image's colour; rounded shapes carry
// nine-slice borders so one image serves any button size.
//
// Thread: main only. Lifecycle: Shared() registers the standard set on first use; an image
// is generated at its first lookup and kept. Find returns a shared pointer that stays valid
// for as long as the caller holds it; an unknown name gives null.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/render/Image.h"

namespace lumora::render {

class BuiltinImages {
 public:
  using Generator = std::function<Image()>;

  static BuiltinImages& Shared();
  BuiltinImages() = default;

  // Adds or replaces a named image.
  void Register(const std::string& name, Generator generator);
  bool Has(const std::string& name) const { return generators_.count(name) > 0; }
  std::shared_ptr<const Image> Find(const std::string& name);
  std::vector<std::string> Names() const;

  // The standard set: "white", "rounded_rect", "pill", "circle", "ring", "star", "heart",
  // "triangle_right", "triangle_left", "gradient_vertical", "gradient_horizontal",
  // "gradient_sky", "gradient_sunset", "gradient_meadow", "letter_A".."letter_Z" and
  // "digit_0".."digit_9".
  void RegisterStandardSet();

 private:
  std::map<std::string, Generator> generators_;
  std::map<std::string, std::shared_ptr<const Image>> made_;
};

// Shape helpers, exposed for templates that need other sizes.
Image MakeRoundedRect(int width, int height, int radius);
Image MakeCircle(int diameter);
Image MakeVerticalGradient(int width, int height, Color top, Color bottom);
Image MakeHorizontalGradient(int width, int height, Color left, Color right);
// The glyph in white, centred in a transparent square of `size` pixels.
Image MakeLetter(const std::string& glyph, int size);

}  // namespace lumora::render
