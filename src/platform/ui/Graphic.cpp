#include "platform/ui/Graphic.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <string_view>
#include <nlohmann/json.hpp>

#include "platform/core/Utf8.h"
#include "platform/render/BuiltinImages.h"

namespace lumora::ui {

std::shared_ptr<Sprite> Sprite::FromImage(std::shared_ptr<const render::Image> pixels,
                                          std::string name) {
  // Null or empty pixels give a null sprite, which is also how Builtin reports an unknown name.
  if (!pixels || pixels->Empty()) return nullptr;
  auto s = std::make_shared<Sprite>();
  s->name = std::move(name);
  s->rect = {0, 0, static_cast<float>(pixels->width), static_cast<float>(pixels->height)};
  s->border = pixels->border;
  s->pixels = std::move(pixels);
  return s;
}

std::shared_ptr<Sprite> Sprite::Builtin(const std::string& name) {
  return FromImage(render::BuiltinImages::Shared().Find(name), name);
}

void Graphic::OnCreated() {
  rect_ = RectTransform::Of(GetNode());
  rect_->graphic_ = this;
}

void Graphic::OnDestroyed() {
  if (rect_ && rect_->graphic_ == this) rect_->graphic_ = nullptr;
}

Vec2 Graphic::PreferredSize(float) {
  return rect_->Size();
}

std::shared_ptr<render::Texture> Graphic::Acquire(render::Renderer& renderer,
                                                  const std::string& key,
                                                  const std::function<render::Image()>& make,
                                                  bool transient) {
  // The renderer is compared as well as the key, because a texture obtained from one renderer is
  // not reused with another.
  if (texture_ && textureOwner_ == &renderer && textureKey_ == key) return texture_;
  texture_ = renderer.TextureFor(key, make, transient);
  textureKey_ = key;
  textureOwner_ = &renderer;
  return texture_;
}

void Graphic::ReleaseTexture() {
  // The key and owner are cleared with the texture, so the next Acquire has to ask the renderer
  // again.
  texture_.reset();
  textureKey_.clear();
  textureOwner_ = nullptr;
}

// --- Image ---

void Image::Draw(render::Renderer& renderer, const RectF& dst, float, float alpha) {
  Color tint = Tint(alpha);
  if (tint.a <= 0 || dst.Empty()) return;
  if (!sprite || !sprite->pixels) {
    // Without pixels the fill is a plain rectangle cut to the filled share. At 0.25 of a 200 wide
    // target, origin 0 covers the first 50 pixels and origin 1 the last 50.
    if (type == Type::Filled) {
      float f = std::clamp(fillAmount, 0.f, 1.f);
      RectF part = dst;
      if (fillMethod == FillMethod::Horizontal) {
        part.width *= f;
        if (fillOrigin == 1) part.x = dst.XMax() - part.width;
      } else {
        part.height *= f;
        if (fillOrigin == 1) part.y = dst.YMax() - part.height;
      }
      renderer.FillRect(part, tint);
      return;
    }
    renderer.FillRect(dst, tint);
    return;
  }
  const Sprite& s = *sprite;
  // The address of the pixels is part of the key, so two live sprites with the same name but
  // different images do not share a texture.
  std::string key =
      "sprite:" + s.name + "@" + std::to_string(reinterpret_cast<uintptr_t>(s.pixels.get()));
  auto texture = Acquire(
      renderer, key, [&] { return *s.pixels; }, false);
  if (!texture) return;
  RectF target = dst;
  if (preserveAspect && s.rect.width > 0 && s.rect.height > 0) {
    float aspect = s.rect.width / s.rect.height;
    // Shrinks the longer side and centres the result: a square sprite in a 200x100 target becomes
    // 100x100, moved right by 50.
    if (target.width / target.height > aspect) {
      float w = target.height * aspect;
      target.x += (target.width - w) / 2;
      target.width = w;
    } else {
      float h = target.width / aspect;
      target.y += (target.height - h) / 2;
      target.height = h;
    }
  }
  // A filled image is left out because it draws only part of its source. When prescaling declines,
  // the ordinary drawing below takes over.
  if (renderer.PrefersPrescaled() && type != Type::Filled &&
      DrawPrescaled(renderer, key, target, tint)) {
    return;
  }
  switch (type) {
    case Type::Sliced:
      renderer.DrawNineSlice(*texture, s.border, s.rect, target, tint);
      return;
    case Type::Filled: {
      float f = std::clamp(fillAmount, 0.f, 1.f);
      if (f <= 0) return;
      RectF src = s.rect, part = target;
      // Source and target are cut by the same fraction, so the picture is revealed rather than
      // squeezed.
      if (fillMethod == FillMethod::Horizontal) {
        src.width *= f;
        part.width *= f;
        if (fillOrigin == 1) {
          src.x = s.rect.XMax() - src.width;
          part.x = target.XMax() - part.width;
        }
      } else {
        // Source rows run from the top, screen rows from the bottom.
        src.height *= f;
        part.height *= f;
        if (fillOrigin == 1) {
          part.y = target.YMax() - part.height;
        } else {
          // Filling from the bottom needs the last source rows: at 0.25 of a sprite 80 rows high,
          // src.y moves down by 60 and 20 rows are drawn.
          src.y = s.rect.YMax() - src.height;
        }
      }
      renderer.DrawTexture(*texture, src, part, tint);
      return;
    }
    case Type::Simple:
      renderer.DrawTexture(*texture, s.rect, target, tint);
      return;
  }
}

bool Image::DrawPrescaled(render::Renderer& renderer, const std::string& key, const RectF& target,
                          Color tint) {
  const Sprite& s = *sprite;
  int w = static_cast<int>(std::lround(target.width));
  int h = static_cast<int>(std::lround(target.height));
  // Refuses sizes that round to nothing and keeps a composed image within 4096 pixels a side.
  if (w <= 0 || h <= 0 || w > 4096 || h > 4096) return false;
  // A sliced image without borders has nothing to keep unstretched, so it is treated as a plain
  // scale.
  bool sliced = type == Type::Sliced && s.border.Any();
  if (!sliced && w == static_cast<int>(s.rect.width) && h == static_cast<int>(s.rect.height)) {
    return false;  // already at size
  }
  // The mode is part of the key because a nine-slice and a plain stretch of the same size hold
  // different pixels.
  std::string scaledKey =
      key + (sliced ? ":9:" : ":s:") + std::to_string(w) + "x" + std::to_string(h);
  // Kept in its own member, so the source texture held by Acquire is not displaced by the composed
  // one.
  scaled_ = renderer.TextureFor(
      scaledKey,
      [&] {
        return render::ComposeScaled(*s.pixels, s.rect, sliced ? s.border : render::Border{}, w, h);
      },
      true);
  if (!scaled_) return false;
  // Whole-pixel position and size make the composed image map one to one onto the screen.
  RectF at{std::round(target.x), std::round(target.y), static_cast<float>(w),
           static_cast<float>(h)};
  renderer.DrawTexture(*scaled_, {0, 0, static_cast<float>(w), static_cast<float>(h)}, at, tint);
  return true;
}

Vec2 Image::PreferredSize(float) {
  if (!sprite) return {0, 0};
  return sprite->Size();
}

// --- RawImage ---

void RawImage::SetPixels(std::shared_ptr<const render::Image> pixels, uint64_t version) {
  // Only a different image object gets a new id. The same object with a new version keeps its id,
  // and the version in the key is what makes Draw fetch a new texture. The comparison must precede
  // the move below.
  if (pixels != pixels_) {
    pixelsId_ = pixels ? ++nextPixelsId_ : 0;
    ReleaseTexture();
  }
  pixels_ = std::move(pixels);
  version_ = version;
}

void RawImage::Draw(render::Renderer& renderer, const RectF& dst, float, float alpha) {
  Color tint = Tint(alpha);
  if (tint.a <= 0 || dst.Empty()) return;
  if (!pixels_ || pixels_->Empty()) {
    renderer.FillRect(dst, tint);
    return;
  }
  std::string key = "raw:" + std::to_string(pixelsId_) + ":" + std::to_string(version_);
  auto texture = Acquire(
      renderer, key, [&] { return *pixels_; }, true);
  if (!texture) return;
  // Source rows count from the top, so the vertical range is flipped. On an image 80 high, a
  // uvRect with y 0.5 and height 0.5 selects rows 0 to 40, the upper half.
  float w = static_cast<float>(pixels_->width), h = static_cast<float>(pixels_->height);
  // uvRect has its origin at the bottom-left of the texture.
  RectF src{uvRect.x * w, (1 - uvRect.YMax()) * h, uvRect.width * w, uvRect.height * h};
  renderer.DrawTexture(*texture, src, dst, tint);
}

Vec2 RawImage::PreferredSize(float) {
  if (!pixels_) return {0, 0};
  return {static_cast<float>(pixels_->width), static_cast<float>(pixels_->height)};
}

// --- Text ---

namespace {

render::TextAlign HorizontalAlign(TextAnchor a) {
  // The remainder gives the column: values 1, 4 and 7 are centred, 2, 5 and 8 right-aligned.
  switch (static_cast<int>(a) % 3) {
    case 1:
      return render::TextAlign::Center;
    case 2:
      return render::TextAlign::Right;
    default:
      return render::TextAlign::Left;
  }
}

// No glyph of a text font advances less than this share of its size; the most characters a
// box can show follow from it.
constexpr int kNarrowestAdvanceDivisor = 8;

std::string TextKey(const Text& t, std::string_view text, int pixelSize, int wrapWidth) {
  return "text:" + std::to_string(static_cast<int>(t.fontStyle)) + ":" +
         std::to_string(pixelSize) + ":" + std::to_string(wrapWidth) + ":" +
         std::to_string(static_cast<int>(t.alignment) % 3) + ":" + std::string(text);
}

render::Image RasterizeText(const Text& t, std::string_view text, int pixelSize, int wrapWidth) {
  return render::FontLibrary::Shared().Rasterize(std::string(text), pixelSize, t.fontStyle,
                                                 wrapWidth, HorizontalAlign(t.alignment));
}

// The start of `text`, cut at a character, that holds at least what `box` can show: the
// characters that fit its lines laid end to end (wrapping only wastes room), with a line
// more, or for text on one line a box's width more.
std::string_view FittingText(const Text& t, std::string_view text, const RectF& box,
                             int pixelSize) {
  TTF_Font* font = render::FontLibrary::Shared().Font(pixelSize, t.fontStyle);
  if (!font) return text;
  const int lineHeight = std::max(1, TTF_FontLineSkip(font));
  const double width = std::max(1.0, std::ceil(static_cast<double>(box.width)));
  const double lines =
      t.wrap ? std::ceil(std::max(1.0, static_cast<double>(box.height)) / lineHeight) + 1 : 2;
  const double room = std::min(width * lines, 1e9);
  // First a cut that needs no font (measuring is linear in what it is given), then the one
  // the font measures.
  const double narrowest = std::max(1, pixelSize / kNarrowestAdvanceDivisor);
  const double most = std::min(std::ceil(room / narrowest) + 1, static_cast<double>(text.size()));
  const std::string coarse(text.substr(0, utf8::PrefixBytes(text, static_cast<size_t>(most))));
  int extent = 0;
  int count = 0;
  if (TTF_MeasureUTF8(font, coarse.c_str(), static_cast<int>(room), &extent, &count) != 0)
    return text.substr(0, coarse.size());
  return text.substr(0, utf8::PrefixBytes(coarse, static_cast<size_t>(count) + 1));
}

// The size the font gives `text` on one line, measured without drawing it.
Vec2 MeasureText(const Text& t, const std::string& text, int pixelSize) {
  TTF_Font* font = render::FontLibrary::Shared().Font(pixelSize, t.fontStyle);
  int width = 0;
  int height = 0;
  if (!font || TTF_SizeUTF8(font, text.c_str(), &width, &height) != 0) return {0, 0};
  return {static_cast<float>(width), static_cast<float>(height)};
}

}  // namespace

std::string Text::Key(int pixelSize, int wrapWidth) const {
  return TextKey(*this, text_, pixelSize, wrapWidth);
}

render::Image Text::Rasterize(int pixelSize, int wrapWidth) const {
  return RasterizeText(*this, text_, pixelSize, wrapWidth);
}

void Text::Draw(render::Renderer& renderer, const RectF& dst, float scale, float alpha) {
  Color tint = Tint(alpha);
  if (text_.empty() || tint.a <= 0 || dst.Empty()) return;
  int pixelSize = std::max(1, static_cast<int>(std::lround(fontSize * scale)));
  int wrapWidth = wrap ? std::max(1, static_cast<int>(std::floor(dst.width))) : 0;
  // Wrapping costs more than the square of the text's length: only what the box can show
  // is laid out.
  const std::string_view shown = FittingText(*this, text_, dst, pixelSize);
  auto texture = Acquire(
      renderer, TextKey(*this, shown, pixelSize, wrapWidth),
      [&] { return RasterizeText(*this, shown, pixelSize, wrapWidth); }, true);
  if (!texture) return;
  float w = static_cast<float>(texture->Width()), h = static_cast<float>(texture->Height());
  Vec2 frac = AlignmentFraction(alignment);  // y measured from the top
  float x = std::round(dst.x + (dst.width - w) * frac.x);
  float y = std::round(dst.YMax() - h - (dst.height - h) * frac.y);
  renderer.DrawTexture(*texture, {0, 0, w, h}, {x, y, w, h}, tint);
}

Vec2 Text::PreferredSize(float scale) {
  if (text_.empty()) return {0, 0};
  if (scale <= 0) scale = 1;
  int pixelSize = std::max(1, static_cast<int>(std::lround(fontSize * scale)));
  std::string key = Key(pixelSize, 0);
  if (key != measuredKey_) {
    // Measured, not drawn: a long text on one line would be a picture of gigabytes.
    measured_ = MeasureText(*this, text_, pixelSize) / scale;
    measuredKey_ = key;
  }
  return measured_;
}

void Text::DumpFields(nlohmann::json& node) const {
  node["text"] = text_;
  // How it is set, so that a reader of the dump can lay it out as drawn: the font's pixel
  // size on the screen (its size times the canvas's scale), its style and whether it wraps.
  const float scale = GetNode()->LossyScale().x;
  node["font"] = {{"pixels", std::max(1, static_cast<int>(std::lround(fontSize * (scale > 0 ? scale : 1))))},
                  {"style", static_cast<int>(fontStyle)},
                  {"wrap", wrap}};
}

}  // namespace lumora::ui
