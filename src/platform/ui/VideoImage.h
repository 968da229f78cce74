// VideoImage: a graphic that shows a media player's frames inside its rectangle,
// letterboxed: the whole frame, aspect kept, placed by `alignment` (centred by default; a
// portrait screen puts it at the top), and bars of `barColor` where it does not fill. Nothing but bars until a frame has come.
//
// It keeps one streaming texture per renderer it draws with (the window's, and the
// offscreen one of a headless screenshot), made once per frame size and refilled only when
// the surface holds a frame with a new serial; a frame already shown costs no upload. It
// tells the surface the pixel size it is shown at, so that the player renders frames at
// that size. The opacity of the groups above fades frame and bars alike.
//
// Thread: main only. Ownership: the surface is shared with the player, so either may go
// first; the textures belong to this graphic and go when it is disabled.
#pragma once

#include <memory>
#include <vector>

#include "platform/services/media/MediaPlayback.h"
#include "platform/ui/Graphic.h"

namespace lumora::ui {

class VideoImage : public Graphic {
 public:
  VideoImage() { raycastTarget = false; }

  Color barColor = Color{0, 0, 0, 1};
  // Where the frame sits in the room it leaves, per axis: 0 left or bottom, 1 right or top.
  Vec2 alignment{0.5f, 0.5f};

  void SetSurface(std::shared_ptr<VideoSurface> surface) { surface_ = std::move(surface); }
  const std::shared_ptr<VideoSurface>& Surface() const { return surface_; }

  void Draw(render::Renderer& renderer, const RectF& screenRect, float scale, float alpha) override;
  // The size of the newest frame, or nothing before the first.
  Vec2 PreferredSize(float scale) override;

  // Where a frame of `frameWidth` x `frameHeight` goes inside `box`: as large as fits with
  // its aspect kept, placed by `alignment`, on whole pixels. The box itself when the frame is
  // empty.
  static RectF Letterbox(const RectF& box, int frameWidth, int frameHeight,
                         Vec2 alignment = {0.5f, 0.5f});

 protected:
  void OnDisabled() override { textures_.clear(); }

 private:
  struct RendererTexture {
    const render::Renderer* renderer = nullptr;
    std::shared_ptr<render::Texture> texture;
    uint64_t serial = 0;
  };
  // The texture for `renderer`, holding `frame`; null when it cannot be made or filled.
  render::Texture* TextureFor(render::Renderer& renderer, const VideoFrame& frame);

  std::shared_ptr<VideoSurface> surface_;
  std::vector<RendererTexture> textures_;
};

}  // namespace lumora::ui
