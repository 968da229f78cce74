// Graphic: something a UI node draws — an image, a raw image or a text. A graphic with the
// touch-target flag (`raycastTarget`) can be hit by the pointer. Colours multiply with the
// opacity of the groups above.
//
// Sprite: a region of an in-memory image with nine-slice borders, shared between images.
//
// Thread: main only. A graphic keeps the texture it last drew with, so textures in use
// survive "release unused assets" and the rest are purged. Rect() is the rect transform of
// the graphic's own node: valid for as long as the graphic itself.
#pragma once

#include <memory>
#include <string>

#include "platform/render/FontLibrary.h"
#include "platform/render/Image.h"
#include "platform/render/Renderer.h"
#include "platform/runtime/Component.h"
#include "platform/ui/LayoutMath.h"
#include "platform/ui/RectTransform.h"

namespace lumora::ui {

using render::Color;

struct Sprite {
  std::string name;
  std::shared_ptr<const render::Image> pixels;
  RectF rect;  // in pixels from the image's top-left corner
  render::Border border;
  Vec2 pivot{0.5f, 0.5f};

  Vec2 Size() const { return rect.Size(); }
  // A sprite of the whole image, taking the image's nine-slice border.
  static std::shared_ptr<Sprite> FromImage(std::shared_ptr<const render::Image> pixels,
                                           std::string name);
  // A built-in image by name; null when there is none.
  static std::shared_ptr<Sprite> Builtin(const std::string& name);
};

class Graphic : public Component {
 public:
  Color color = Color::White();
  bool raycastTarget = true;

  RectTransform* Rect() const { return rect_; }
  // Draws into `screenRect` (the node's rectangle in screen pixels); `scale` is screen
  // pixels per canvas unit and `alpha` the opacity of the groups above.
  virtual void Draw(render::Renderer& renderer, const RectF& screenRect, float scale,
                    float alpha) = 0;
  // The size the graphic would like, in canvas units; by default the current rectangle.
  virtual Vec2 PreferredSize(float scale);
  // When the UI system last drew it: a count that grows with every draw of any graphic, 0
  // for never. Comparing two tells which was drawn more recently.
  uint64_t LastDrawn() const { return lastDrawn_; }
  void MarkDrawn() { lastDrawn_ = ++drawCount_; }

 protected:
  void OnCreated() override;
  void OnDestroyed() override;
  // The texture for `key`, kept while this graphic uses it.
  std::shared_ptr<render::Texture> Acquire(render::Renderer& renderer, const std::string& key,
                                           const std::function<render::Image()>& make,
                                           bool transient);
  Color Tint(float alpha) const { return {color.r, color.g, color.b, color.a * alpha}; }
  // Lets go of the texture in use, so the renderer's cache may drop it.
  void ReleaseTexture();

  RectTransform* rect_ = nullptr;

 private:
  std::shared_ptr<render::Texture> texture_;
  std::string textureKey_;
  render::Renderer* textureOwner_ = nullptr;
  uint64_t lastDrawn_ = 0;
  static inline uint64_t drawCount_ = 0;
};

class Image : public Graphic {
 public:
  enum class Type { Simple, Sliced, Filled };
  enum class FillMethod { Horizontal, Vertical };

  std::shared_ptr<Sprite> sprite;
  Type type = Type::Simple;
  FillMethod fillMethod = FillMethod::Horizontal;
  int fillOrigin = 0;  // 0: from the left or bottom, 1: from the right or top
  float fillAmount = 1;
  bool preserveAspect = false;

  void Draw(render::Renderer& renderer, const RectF& screenRect, float scale, float alpha) override;
  Vec2 PreferredSize(float scale) override;

 private:
  // Draws the sprite composed at the target's pixel size; false when it cannot.
  bool DrawPrescaled(render::Renderer& renderer, const std::string& key, const RectF& target,
                     Color tint);
  std::shared_ptr<render::Texture> scaled_;
};

class RawImage : public Graphic {
 public:
  // Replaces the pixels; bump `version` whenever the same image object changes.
  void SetPixels(std::shared_ptr<const render::Image> pixels, uint64_t version = 0);
  const std::shared_ptr<const render::Image>& Pixels() const { return pixels_; }
  RectF uvRect{0, 0, 1, 1};

  void Draw(render::Renderer& renderer, const RectF& screenRect, float scale, float alpha) override;
  Vec2 PreferredSize(float scale) override;

 private:
  std::shared_ptr<const render::Image> pixels_;
  uint64_t version_ = 0;
  // Names the pixels in the texture cache: an address could be reused by later pixels.
  uint64_t pixelsId_ = 0;
  static inline uint64_t nextPixelsId_ = 0;
};

// Where a text sits in its rectangle: the nine positions of ChildAlignment.
using TextAnchor = ChildAlignment;

class Text : public Graphic {
 public:
  Text() { raycastTarget = false; }

  const std::string& GetText() const { return text_; }
  void SetText(std::string text) { text_ = std::move(text); }
  int fontSize = 36;
  render::FontStyle fontStyle = render::FontStyle::Normal;
  TextAnchor alignment = TextAnchor::MiddleCenter;
  bool wrap = true;  // wrap at the rectangle's width

  void Draw(render::Renderer& renderer, const RectF& screenRect, float scale, float alpha) override;
  // The size of the whole text on one line (or wrapped at the current width).
  Vec2 PreferredSize(float scale) override;
  void DumpFields(nlohmann::json& node) const override;

 private:
  std::string Key(int pixelSize, int wrapWidth) const;
  render::Image Rasterize(int pixelSize, int wrapWidth) const;

  std::string text_;
  std::string measuredKey_;
  Vec2 measured_;
};

}  // namespace lumora::ui
