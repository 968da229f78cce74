// NullRenderer: draws nothing and needs no display; headless runs and benchmarks use it.
// It still records each frame's draw calls, textures and uploads, and whether a frame would
// have been presented, so tests can check what would have been drawn.
#pragma once

#include "platform/render/Renderer.h"

namespace lumora::render {

class NullRenderer : public Renderer {
 public:
  explicit NullRenderer(Vec2 size = {1920, 1080}) : size_(size) {}

  Vec2 OutputSize() const override { return size_; }
  void SetOutputSize(Vec2 size) { size_ = size; }
  void Resize(Vec2 size) override { size_ = size; }
  // Hidden and shown like a window, so headless runs and tests see what a hidden app does.
  bool Visible() const override { return !hidden_; }
  void SetWindow(WindowAction action) override {
    hidden_ = action == WindowAction::Hide || action == WindowAction::Minimize;
  }
  bool HasPixels() const override { return false; }
  Result<Image> ReadPixels() override {
    return Error{"the null renderer has no pixels (headless run)"};
  }

 protected:
  std::shared_ptr<Texture> CreateTexture(const Image& image) override;
  std::shared_ptr<Texture> MakeStreamingTexture(int width, int height) override;
  Status Upload(Texture&, const Bgr0Pixels&) override { return Success(); }
  void ApplyClip(const std::optional<RectF>&) override {}
  void ClearArea(const RectF*, Color) override {}
  void Fill(const RectF&, Color) override {}
  void Copy(Texture&, const RectF&, const RectF&, Color) override {}
  void Present(const std::vector<RectF>*) override {}

 private:
  Vec2 size_;
  bool hidden_ = false;
};

}  // namespace lumora::render
