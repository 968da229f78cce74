// Renderer: the drawing surface of the UI toolkit. One implementation draws with SDL (a
// window, or an offscreen surface), the other draws nothing and serves headless runs, where
// layout is still computed.
//
// Thread: main only. Lifecycle: a frame is BeginFrame, any number of draws, EndFrame.
// Draw calls are recorded, not drawn at once: EndFrame compares the frame with the one
// before and draws and presents only the areas that changed (the whole frame where the
// target keeps no pixels between presents), and nothing at all when nothing changed.
// Coordinates are screen pixels with the origin at the bottom-left corner and y up; source
// rectangles are texture pixels from the top-left corner. Textures are shared: the cache
// hands out shared pointers, and ReleaseUnusedAssets drops every texture that nothing else
// holds. Streaming textures (video) are not cached: each belongs to whoever made it and is
// refilled in place, one per size. Errors are reported as Result/Status, never thrown.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/Result.h"
#include "platform/render/DrawList.h"
#include "platform/render/Geometry.h"
#include "platform/render/Image.h"

namespace lumora::render {

// Made only through a renderer, always owned by a shared pointer.
class Texture : public std::enable_shared_from_this<Texture> {
 public:
  virtual ~Texture() = default;
  int Width() const { return width_; }
  int Height() const { return height_; }
  // Unique for the run (never reused, unlike an address); the version grows with each
  // refill of a streaming texture.
  std::uint64_t Serial() const { return serial_; }
  std::uint64_t Version() const { return version_; }
  // Every pixel fully opaque (a picture without transparency, a video frame).
  bool Opaque() const { return opaque_; }

 protected:
  Texture(int width, int height, bool opaque);

 private:
  friend class Renderer;
  int width_;
  int height_;
  std::uint64_t serial_;
  std::uint64_t version_ = 0;
  bool opaque_;
};

struct FrameStats {
  int drawCalls = 0;        // commands the frame drew (whether or not they were repainted)
  int texturesCreated = 0;  // cached and streaming alike
  int textureUploads = 0;   // refills of streaming textures
  bool presented = false;   // false: the frame was the same as the one before
  float repaintedArea = 0;  // screen pixels drawn again (all of them for a whole frame)
};

// A row of pixels in the media player's "bgr0" layout: per pixel the bytes B, G, R, unused.
struct Bgr0Pixels {
  const uint8_t* data = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;  // bytes from one row to the next
};

// Keyed cache of textures. An entry lives while the cache holds it; PurgeUnused drops the
// entries nobody else references. Transient entries (rasterised text) that stay unreferenced
// for kTransientFrames frames are dropped at the end of a frame, so a label that changes
// every frame cannot grow the cache without bound.
class TextureCache {
 public:
  static constexpr int kTransientFrames = 120;

  std::shared_ptr<Texture> Find(const std::string& key);
  void Put(const std::string& key, std::shared_ptr<Texture> texture, bool transient);
  size_t PurgeUnused();
  void EndFrame();
  size_t Size() const { return entries_.size(); }

 private:
  struct Entry {
    std::shared_ptr<Texture> texture;
    bool transient = false;
    uint64_t lastUsedFrame = 0;
  };
  std::unordered_map<std::string, Entry> entries_;
  uint64_t frame_ = 0;
};

class Renderer {
 public:
  virtual ~Renderer() = default;

  // Size of the drawing surface in pixels.
  virtual Vec2 OutputSize() const = 0;
  // False for the null renderer: nothing is drawn and no pixels can be read.
  virtual bool HasPixels() const = 0;
  // True when stretching a texture at draw time is slow (software rendering): graphics then
  // draw images pre-scaled to their size, cached per size.
  virtual bool PrefersPrescaled() const { return false; }

  // Whether the output can be seen at all (a window that is not hidden or minimised).
  virtual bool Visible() const { return true; }

  void BeginFrame(Color clear);
  void FillRect(const RectF& dst, Color color);
  void DrawTexture(Texture& texture, const RectF& src, const RectF& dst, Color tint);
  // Draws what changed since the last frame and presents it.
  void EndFrame();
  // The next frame is drawn and presented whole, changed or not (the window was exposed).
  void Invalidate() { invalidated_ = true; }
  // The commands of the last finished frame (their textures released).
  const DrawList& LastFrame() const { return previous_; }
  uint64_t TotalPresents() const { return totalPresents_; }
  // Switches a window between full screen and its own size; renderers without one ignore it.
  virtual void ToggleFullscreen() {}
  // Hides, shows, minimises or restores the window; renderers without one ignore it.
  enum class WindowAction { Hide, Show, Minimize, Restore };
  virtual void SetWindow(WindowAction) {}
  // Sets the window's size (the null renderer's surface; offscreen surfaces keep theirs).
  virtual void Resize(Vec2) {}
  // Output pixels per inch of the display shown on; 96, a desktop screen's, when unknown.
  virtual float DotsPerInch() const { return 96; }

  // Draws `src` of the texture into `dst`, keeping the corners given by `border` unscaled.
  void DrawNineSlice(Texture& texture, const Border& border, const RectF& src, const RectF& dst,
                     Color tint);

  // Draws are clipped to the intersection of every pushed rectangle.
  void PushClip(const RectF& screenRect);
  void PopClip();
  std::optional<RectF> CurrentClip() const;

  // Pixels of the last finished frame, rows from the top.
  virtual Result<Image> ReadPixels() = 0;
  Status Screenshot(const std::string& path);

  // The cached texture for `key`, made from `make()` on first use. Returns null when the
  // image is empty.
  std::shared_ptr<Texture> TextureFor(const std::string& key, const std::function<Image()>& make,
                                      bool transient = false);
  std::shared_ptr<Texture> TextureFor(const std::string& key, const Image& image);
  size_t ReleaseUnusedAssets() { return textures_.PurgeUnused(); }

  // A texture of `width` x `height` that UpdateStreaming refills, drawn blended so that the
  // opacity of the groups above fades it. Owned by the caller, never by the cache; null
  // when the size is impossible or the backend refuses.
  std::shared_ptr<Texture> CreateStreamingTexture(int width, int height);
  // Copies `pixels` into a texture from CreateStreamingTexture of the same size, straight
  // from the caller's rows (the upload is the only copy).
  Status UpdateStreaming(Texture& texture, const Bgr0Pixels& pixels);
  // Totals since the renderer was made, for tests and benchmarks.
  uint64_t TotalTexturesCreated() const { return totalCreated_; }
  uint64_t TotalUploads() const { return totalUploads_; }
  TextureCache& Textures() { return textures_; }

  const FrameStats& LastFrameStats() const { return lastStats_; }

 protected:
  virtual std::shared_ptr<Texture> CreateTexture(const Image& image) = 0;
  virtual std::shared_ptr<Texture> MakeStreamingTexture(int width, int height) = 0;
  virtual Status Upload(Texture& texture, const Bgr0Pixels& pixels) = 0;
  virtual void ApplyClip(const std::optional<RectF>& clip) = 0;
  // The backend's drawing, called by EndFrame. `area` null: the whole target.
  virtual void ClearArea(const RectF* area, Color color) = 0;
  virtual void Fill(const RectF& dst, Color color) = 0;
  virtual void Copy(Texture& texture, const RectF& src, const RectF& dst, Color tint) = 0;
  // `damage` null: the whole frame was drawn; else only those areas.
  virtual void Present(const std::vector<RectF>* damage) = 0;
  // True when the target still holds the last frame's pixels after a present (a software
  // surface), so that drawing the changed areas alone gives the whole picture.
  virtual bool KeepsPixels() const { return false; }
  FrameStats stats_;

 private:
  void FinishFrameStats();
  void RepaintWhole();
  void Repaint(const std::vector<RectF>& damage);
  void Replay(const DrawCommand& command, const std::optional<RectF>& within);
  void SetClip(const std::optional<RectF>& clip);

  TextureCache textures_;
  std::vector<RectF> clips_;
  DrawList current_, previous_;
  Color clear_, previousClear_;
  Vec2 previousSize_;
  std::optional<RectF> appliedClip_;
  bool clipApplied_ = false;
  bool invalidated_ = true;
  uint64_t totalPresents_ = 0;
  FrameStats lastStats_;
  uint64_t totalCreated_ = 0;
  uint64_t totalUploads_ = 0;
};

}  // namespace lumora::render
