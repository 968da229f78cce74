// SdlRenderer: draws with SDL2's 2-D renderer, into a window (software or accelerated) or
// into an offscreen surface that needs no video driver at all. Without a display, set
// SDL_VIDEODRIVER=offscreen: the window then lives in memory and the software renderer
// gives the same pixels as on screen.
//
// Thread: main only. Ownership: the renderer owns its window, SDL renderer and textures;
// textures it hands out may outlive it, but draw nothing afterwards. Create through the factories,
// which report a failure (no video device, no renderer) as an error.
#pragma once

#include <memory>
#include <string>

#include "platform/render/Renderer.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Surface;
union SDL_Event;

namespace lumora::render {

enum class RendererKind { Software, Accelerated };

struct WindowOptions {
  std::string title = "Lumora";
  int width = 1280;
  int height = 720;
  RendererKind kind = RendererKind::Software;
  bool resizable = true;
  bool vsync = false;
};

class SdlRenderer : public Renderer {
 public:
  static Result<std::unique_ptr<SdlRenderer>> CreateWindowed(const WindowOptions& options);
  static Result<std::unique_ptr<SdlRenderer>> CreateOffscreen(int width, int height);
  ~SdlRenderer() override;

  Vec2 OutputSize() const override;
  bool HasPixels() const override { return true; }
  bool PrefersPrescaled() const override { return !retainFrames_; }
  bool Visible() const override;
  Result<Image> ReadPixels() override;

  SDL_Window* Window() const { return window_; }
  // The SDL id of the window, 0 for an offscreen surface; input events carry it.
  uint32_t WindowId() const;
  void ToggleFullscreen() override;
  void SetWindow(WindowAction action) override;
  void Resize(Vec2 size) override;
  float DotsPerInch() const override;

 protected:
  std::shared_ptr<Texture> CreateTexture(const Image& image) override;
  std::shared_ptr<Texture> MakeStreamingTexture(int width, int height) override;
  Status Upload(Texture& texture, const Bgr0Pixels& pixels) override;
  void ApplyClip(const std::optional<RectF>& clip) override;
  void ClearArea(const RectF* area, Color color) override;
  void Fill(const RectF& dst, Color color) override;
  void Copy(Texture& texture, const RectF& src, const RectF& dst, Color tint) override;
  void Present(const std::vector<RectF>* damage) override;
  bool KeepsPixels() const override { return !retainFrames_; }

 private:
  SdlRenderer() = default;
  // Marks the frame for a whole repaint when the window system lost or resized its pixels.
  static int OnWindowEvent(void* self, SDL_Event* event);
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Surface* surface_ = nullptr;  // offscreen target, when there is no window
  bool videoInitialised_ = false;
  Result<Image> ReadBackBuffer();

  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  bool retainFrames_ = false;  // accelerated: keep each frame's pixels before presenting
  Image lastFrame_;
};

}  // namespace lumora::render
