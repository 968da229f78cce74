/*
 * Draws the newest frame of a shared video surface into a UI box. Draw first tells the surface its
 * pixel size, then asks TextureFor for a texture holding the frame and places it with Letterbox. A
 * serial of 0 means no frame yet, on the surface as on a texture, and comparing the two serials
 * decides whether pixels are uploaded.
 */
#include "platform/ui/VideoImage.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"

namespace lumora::ui {

RectF VideoImage::Letterbox(const RectF& box, int frameWidth, int frameHeight, Vec2 alignment) {
  if (frameWidth <= 0 || frameHeight <= 0 || box.Empty()) return box;
  // The smaller ratio lets both sides fit. A 1920x1080 frame in a 1080x1920 box scales by 0.5625
  // to 1080x608 (607.5 rounded), leaving 1312 pixels of height: alignment 0.5 puts 656 below it,
  // alignment 1 all 1312.
  const float scale = std::min(box.width / static_cast<float>(frameWidth),
                               box.height / static_cast<float>(frameHeight));
  const float w = std::round(static_cast<float>(frameWidth) * scale);
  const float h = std::round(static_cast<float>(frameHeight) * scale);
  return {std::round(box.x + (box.width - w) * alignment.x),
          std::round(box.y + (box.height - h) * alignment.y), w, h};
}

render::Texture* VideoImage::TextureFor(render::Renderer& renderer, const VideoFrame& frame) {
  auto it = std::find_if(textures_.begin(), textures_.end(),
                         [&](const RendererTexture& t) { return t.renderer == &renderer; });
  if (it == textures_.end()) {
    textures_.push_back({&renderer, nullptr, 0});
    it = textures_.end() - 1;
  }
  if (!it->texture || it->texture->Width() != frame.width ||
      it->texture->Height() != frame.height) {
    it->texture = renderer.CreateStreamingTexture(frame.width, frame.height);
    // Serial 0 forces an upload into the new texture. If creation failed, the entry stays without
    // a texture and the next draw tries again.
    it->serial = 0;
    if (!it->texture) return nullptr;
  }
  if (it->serial != frame.serial) {
    const render::Bgr0Pixels pixels{frame.pixels.data(), frame.width, frame.height, frame.stride};
    // A buffer shorter than stride times height is refused, as the upload would read past its end.
    if (frame.pixels.size() < static_cast<size_t>(frame.stride) * frame.height) return nullptr;
    if (Status s = renderer.UpdateStreaming(*it->texture, pixels); !s) {
      Log::Warning(s.message());
      return nullptr;
    }
    // Noted only after a successful upload, so a failed one is tried again at the next draw.
    it->serial = frame.serial;
  }
  return it->texture.get();
}

void VideoImage::Draw(render::Renderer& renderer, const RectF& box, float, float alpha) {
  // The player learns the size even while the picture is faded out, so that the first
  // frame of a fade-in comes at the right size.
  if (surface_ && !box.Empty()) {
    surface_->SetBox(static_cast<int>(std::lround(box.width)),
                     static_cast<int>(std::lround(box.height)));
  }
  const Color tint = Tint(alpha);
  if (tint.a <= 0 || box.Empty()) return;
  const Color bars{barColor.r, barColor.g, barColor.b, barColor.a * alpha};
  const VideoFrame* frame = surface_ && surface_->frame.serial != 0 ? &surface_->frame : nullptr;
  render::Texture* texture = frame ? TextureFor(renderer, *frame) : nullptr;
  // No frame yet, or no usable texture: the whole box takes the bar colour.
  if (!texture) {
    renderer.FillRect(box, bars);
    return;
  }
  const RectF at = Letterbox(box, frame->width, frame->height, alignment);
  // The bars beside or above and below the frame; never under it, so a fade stays even.
  if (at.x > box.x) {
    renderer.FillRect({box.x, box.y, at.x - box.x, box.height}, bars);
    renderer.FillRect({at.XMax(), box.y, box.XMax() - at.XMax(), box.height}, bars);
  }
  if (at.y > box.y) {
    renderer.FillRect({at.x, box.y, at.width, at.y - box.y}, bars);
    renderer.FillRect({at.x, at.YMax(), at.width, box.YMax() - at.YMax()}, bars);
  }
  const RectF src{0, 0, static_cast<float>(frame->width), static_cast<float>(frame->height)};
  renderer.DrawTexture(*texture, src, at, tint);
}

Vec2 VideoImage::PreferredSize(float) {
  if (!surface_ || surface_->frame.serial == 0) return {0, 0};
  return {static_cast<float>(surface_->frame.width), static_cast<float>(surface_->frame.height)};
}

}  // namespace lumora::ui
