// VideoTexture: shows a player's VideoFrame through an SDL streaming texture.
//
// Thread: the renderer's thread (the main thread). Lifecycle: made for one SDL_Renderer,
// which must outlive it; the texture is made on the first Update() and remade when the
// frame size changes. Ownership: the texture belongs to this object; Texture() is valid
// until the next Update() or the object's end. Errors: Update() returns an error when SDL
// cannot make or fill the texture; the previous texture is then gone.
#pragma once

#include <cstdint>

#include "platform/core/Result.h"
#include "platform/services/media/MediaPlayer.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace lumora {

class VideoTexture {
 public:
  explicit VideoTexture(SDL_Renderer* renderer) : renderer_(renderer) {}
  ~VideoTexture();
  VideoTexture(const VideoTexture&) = delete;
  VideoTexture& operator=(const VideoTexture&) = delete;

  // Uploads `frame` when its serial is new; a frame already shown costs nothing.
  Status Update(const VideoFrame& frame);
  // Null until a frame has been uploaded.
  SDL_Texture* Texture() const { return texture_; }
  int Width() const { return width_; }
  int Height() const { return height_; }

 private:
  void Release();

  SDL_Renderer* renderer_;
  SDL_Texture* texture_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  uint64_t serial_ = 0;
};

}  // namespace lumora
