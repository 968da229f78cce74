#include "platform/render/SdlRenderer.h"

#include <SDL.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace lumora::render {
namespace {

class SdlTexture : public Texture {
 public:
  enum class Pixels { WithAlpha, Opaque };
  SdlTexture(SDL_Texture* texture, int w, int h, std::shared_ptr<bool> rendererAlive,
             Pixels pixels = Pixels::WithAlpha)
      : Texture(w, h, pixels == Pixels::Opaque),
        texture_(texture),
        rendererAlive_(std::move(rendererAlive)),
        opaque_(pixels == Pixels::Opaque) {}
  // A texture held past its renderer was already freed with it.
  ~SdlTexture() override {
    if (*rendererAlive_) SDL_DestroyTexture(texture_);
  }
  SDL_Texture* Get() const { return texture_; }
  // Opaque pixels drawn at full opacity are copied, not blended: the same picture for
  // less work.
  void SetOpacity(Uint8 alpha) {
    if (!opaque_) return;
    const SDL_BlendMode mode = alpha == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND;
    if (mode != mode_) SDL_SetTextureBlendMode(texture_, mode);
    mode_ = mode;
  }

 private:
  SDL_Texture* texture_;
  std::shared_ptr<bool> rendererAlive_;
  bool opaque_;
  SDL_BlendMode mode_ = SDL_BLENDMODE_BLEND;
};

// The bytes B, G, R, unused read as one 32-bit pixel.
#if SDL_BYTEORDER == SDL_LIL_ENDIAN
constexpr Uint32 kBgr0Format = SDL_PIXELFORMAT_XRGB8888;
#else
constexpr Uint32 kBgr0Format = SDL_PIXELFORMAT_BGRX8888;
#endif

SDL_FRect ToSdl(const RectF& r, float outputHeight) {
  return {r.x, outputHeight - (r.y + r.height), r.width, r.height};
}

}  // namespace

Result<std::unique_ptr<SdlRenderer>> SdlRenderer::CreateWindowed(const WindowOptions& options) {
  std::unique_ptr<SdlRenderer> self(new SdlRenderer());
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    return Error{std::string("cannot start SDL video: ") + SDL_GetError()};
  }
  self->videoInitialised_ = true;
  uint32_t flags = SDL_WINDOW_SHOWN | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
  self->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                   SDL_WINDOWPOS_CENTERED, options.width, options.height, flags);
  if (!self->window_) return Error{std::string("cannot open a window: ") + SDL_GetError()};
  uint32_t rendererFlags =
      options.kind == RendererKind::Accelerated ? SDL_RENDERER_ACCELERATED : SDL_RENDERER_SOFTWARE;
  // The software renderer's pixels go to the window as they are. Left to itself, SDL would
  // present them through an OpenGL texture, which without a GPU is a second software
  // renderer doing the same work again.
  if (options.kind == RendererKind::Software) {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  }
  if (options.vsync) rendererFlags |= SDL_RENDERER_PRESENTVSYNC;
  self->renderer_ = SDL_CreateRenderer(self->window_, -1, rendererFlags);
  if (!self->renderer_ && options.kind == RendererKind::Accelerated) {
    // No GPU here: fall back to the software renderer rather than failing the app.
    self->renderer_ = SDL_CreateRenderer(self->window_, -1, SDL_RENDERER_SOFTWARE);
  }
  if (!self->renderer_) return Error{std::string("cannot create a renderer: ") + SDL_GetError()};
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(self->renderer_, &info);
  self->retainFrames_ = (info.flags & SDL_RENDERER_SOFTWARE) == 0;
  SDL_SetRenderDrawBlendMode(self->renderer_, SDL_BLENDMODE_BLEND);
  SDL_AddEventWatch(&SdlRenderer::OnWindowEvent, self.get());
  return self;
}

Result<std::unique_ptr<SdlRenderer>> SdlRenderer::CreateOffscreen(int width, int height) {
  if (width <= 0 || height <= 0) return Error{"offscreen size must be positive"};
  std::unique_ptr<SdlRenderer> self(new SdlRenderer());
  self->surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
  if (!self->surface_) return Error{std::string("cannot create a surface: ") + SDL_GetError()};
  self->renderer_ = SDL_CreateSoftwareRenderer(self->surface_);
  if (!self->renderer_) return Error{std::string("cannot create a renderer: ") + SDL_GetError()};
  SDL_SetRenderDrawBlendMode(self->renderer_, SDL_BLENDMODE_BLEND);
  return self;
}

SdlRenderer::~SdlRenderer() {
  // Textures in the cache belong to this SDL renderer and must go first; any still held
  // elsewhere are freed by SDL_DestroyRenderer and must not be freed again.
  Textures().PurgeUnused();
  *alive_ = false;
  if (window_) SDL_DelEventWatch(&SdlRenderer::OnWindowEvent, this);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  if (surface_) SDL_FreeSurface(surface_);
  if (videoInitialised_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

uint32_t SdlRenderer::WindowId() const {
  return window_ ? SDL_GetWindowID(window_) : 0;
}

void SdlRenderer::ToggleFullscreen() {
  if (!window_) return;
  const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

void SdlRenderer::SetWindow(WindowAction action) {
  if (!window_) return;
  switch (action) {
    case WindowAction::Hide:
      SDL_HideWindow(window_);
      break;
    case WindowAction::Show:
      SDL_ShowWindow(window_);
      break;
    case WindowAction::Minimize:
      SDL_MinimizeWindow(window_);
      break;
    case WindowAction::Restore:
      SDL_RestoreWindow(window_);
      break;
  }
}

void SdlRenderer::Resize(Vec2 size) {
  if (!window_) return;
  SDL_SetWindowSize(window_, static_cast<int>(size.x), static_cast<int>(size.y));
}

float SdlRenderer::DotsPerInch() const {
  float dpi = 0;
  if (!window_ || SDL_GetDisplayDPI(SDL_GetWindowDisplayIndex(window_), nullptr, &dpi, nullptr) != 0 ||
      dpi <= 0) {
    return Renderer::DotsPerInch();
  }
  // SDL tells the display's points; a high-density output has more pixels than points.
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  return w > 0 ? dpi * OutputSize().x / static_cast<float>(w) : dpi;
}

Vec2 SdlRenderer::OutputSize() const {
  int w = 0, h = 0;
  if (surface_) {
    w = surface_->w;
    h = surface_->h;
  } else {
    SDL_GetRendererOutputSize(renderer_, &w, &h);
  }
  return {static_cast<float>(w), static_cast<float>(h)};
}

bool SdlRenderer::Visible() const {
  if (!window_) return true;
  return (SDL_GetWindowFlags(window_) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) == 0;
}

int SdlRenderer::OnWindowEvent(void* self, SDL_Event* event) {
  auto* renderer = static_cast<SdlRenderer*>(self);
  if (event->type != SDL_WINDOWEVENT || event->window.windowID != renderer->WindowId()) return 0;
  switch (event->window.event) {
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_RESIZED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      renderer->Invalidate();
      break;
    default:
      break;
  }
  return 0;
}

void SdlRenderer::ClearArea(const RectF* area, Color clear) {
  SDL_SetRenderDrawColor(renderer_, ToByte(clear.r), ToByte(clear.g), ToByte(clear.b),
                         ToByte(clear.a));
  if (!area) {
    SDL_RenderClear(renderer_);
    return;
  }
  // SDL_RenderClear ignores the clip; an unblended fill replaces the pixels as it would.
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  SDL_FRect r = ToSdl(*area, OutputSize().y);
  SDL_RenderFillRectF(renderer_, &r);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

void SdlRenderer::Fill(const RectF& dst, Color color) {
  SDL_SetRenderDrawColor(renderer_, ToByte(color.r), ToByte(color.g), ToByte(color.b),
                         ToByte(color.a));
  SDL_FRect r = ToSdl(dst, OutputSize().y);
  SDL_RenderFillRectF(renderer_, &r);
}

void SdlRenderer::Copy(Texture& texture, const RectF& src, const RectF& dst, Color tint) {
  auto& sdlTexture = static_cast<SdlTexture&>(texture);
  SDL_Texture* t = sdlTexture.Get();
  SDL_SetTextureColorMod(t, ToByte(tint.r), ToByte(tint.g), ToByte(tint.b));
  SDL_SetTextureAlphaMod(t, ToByte(tint.a));
  sdlTexture.SetOpacity(ToByte(tint.a));
  SDL_Rect s{static_cast<int>(src.x), static_cast<int>(src.y), static_cast<int>(src.width),
             static_cast<int>(src.height)};
  SDL_FRect d = ToSdl(dst, OutputSize().y);
  SDL_RenderCopyF(renderer_, t, &s, &d);
}

void SdlRenderer::Present(const std::vector<RectF>* damage) {
  // An accelerated back buffer is undefined after SDL_RenderPresent, so its pixels are read
  // first; the software targets keep theirs and are read on demand.
  if (retainFrames_) {
    auto pixels = ReadBackBuffer();
    if (pixels) lastFrame_ = std::move(*pixels);
  }
  if (!damage || !window_ || retainFrames_) {
    SDL_RenderPresent(renderer_);
    return;
  }
  // The software renderer draws into the window's own surface; only the changed areas of
  // it go to the screen.
  SDL_RenderFlush(renderer_);
  const float height = OutputSize().y;
  std::vector<SDL_Rect> rects;
  rects.reserve(damage->size());
  for (const RectF& area : *damage) {
    SDL_FRect f = ToSdl(area, height);
    rects.push_back({static_cast<int>(std::floor(f.x)), static_cast<int>(std::floor(f.y)),
                     static_cast<int>(std::ceil(f.w)), static_cast<int>(std::ceil(f.h))});
  }
  SDL_UpdateWindowSurfaceRects(window_, rects.data(), static_cast<int>(rects.size()));
}

Result<Image> SdlRenderer::ReadPixels() {
  if (!retainFrames_) return ReadBackBuffer();
  if (lastFrame_.Empty()) return Error{"no frame has been drawn yet"};
  return lastFrame_;
}

Result<Image> SdlRenderer::ReadBackBuffer() {
  Vec2 size = OutputSize();
  Image image(static_cast<int>(size.x), static_cast<int>(size.y));
  if (image.Empty()) return Error{"the renderer has no pixels"};
  SDL_RenderSetClipRect(renderer_, nullptr);
  if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, image.rgba.data(),
                           image.width * 4) != 0) {
    return Error{std::string("cannot read pixels: ") + SDL_GetError()};
  }
  return image;
}

std::shared_ptr<Texture> SdlRenderer::CreateTexture(const Image& image) {
  SDL_Texture* t = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                                     image.width, image.height);
  if (!t) return nullptr;
  SDL_UpdateTexture(t, nullptr, image.rgba.data(), image.width * 4);
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  // Pictures without a transparent pixel (backgrounds, thumbnails) are copied when drawn
  // at full opacity, like video frames.
  return std::make_shared<SdlTexture>(t, image.width, image.height, alive_,
                                      IsOpaque(image) ? SdlTexture::Pixels::Opaque
                                                      : SdlTexture::Pixels::WithAlpha);
}

std::shared_ptr<Texture> SdlRenderer::MakeStreamingTexture(int width, int height) {
  SDL_Texture* t =
      SDL_CreateTexture(renderer_, kBgr0Format, SDL_TEXTUREACCESS_STREAMING, width, height);
  if (!t) return nullptr;
  // The pixels are opaque; blending lets the alpha of the groups above fade them.
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  return std::make_shared<SdlTexture>(t, width, height, alive_, SdlTexture::Pixels::Opaque);
}

Status SdlRenderer::Upload(Texture& texture, const Bgr0Pixels& pixels) {
  SDL_Texture* t = static_cast<SdlTexture&>(texture).Get();
  if (SDL_UpdateTexture(t, nullptr, pixels.data, pixels.stride) != 0) {
    return Error{std::string("cannot upload video pixels: ") + SDL_GetError()};
  }
  return Success();
}

void SdlRenderer::ApplyClip(const std::optional<RectF>& clip) {
  if (!clip) {
    SDL_RenderSetClipRect(renderer_, nullptr);
    return;
  }
  SDL_FRect f = ToSdl(*clip, OutputSize().y);
  SDL_Rect r{static_cast<int>(std::floor(f.x)), static_cast<int>(std::floor(f.y)),
             static_cast<int>(std::ceil(f.w)), static_cast<int>(std::ceil(f.h))};
  if (r.w <= 0 || r.h <= 0) r = {0, 0, 0, 0};
  SDL_RenderSetClipRect(renderer_, &r);
}

}  // namespace lumora::render
