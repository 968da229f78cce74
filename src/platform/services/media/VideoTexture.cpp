/*
 * Copies a video frame into one SDL streaming texture, and only when its serial differs from the
 * last upload. Update() checks the layout, remakes the texture on a size change, then uploads;
 * Release() resets texture, size and serial together.
 */
#include "platform/services/media/VideoTexture.h"

#include <SDL.h>

namespace lumora {

namespace {
// The bytes B, G, R, unused read as one 32-bit pixel.
#if SDL_BYTEORDER == SDL_LIL_ENDIAN
constexpr Uint32 kFrameFormat = SDL_PIXELFORMAT_XRGB8888;
#else
constexpr Uint32 kFrameFormat = SDL_PIXELFORMAT_BGRX8888;
#endif
}  // namespace

VideoTexture::~VideoTexture() {
  Release();
}

void VideoTexture::Release() {
  if (texture_) SDL_DestroyTexture(texture_);
  texture_ = nullptr;
  width_ = 0;
  height_ = 0;
  serial_ = 0;
}

Status VideoTexture::Update(const VideoFrame& frame) {
  if (frame.serial == 0 || frame.serial == serial_) return Success();
  // Rows may carry padding, so the stride can exceed width * 4. A 100x50 frame with stride 400
  // needs at least 20000 bytes.
  if (frame.width <= 0 || frame.height <= 0 || frame.stride < frame.width * 4 ||
      frame.pixels.size() < static_cast<size_t>(frame.stride) * frame.height) {
    return Error{"video frame has an impossible layout"};
  }
  if (!texture_ || frame.width != width_ || frame.height != height_) {
    Release();
    texture_ = SDL_CreateTexture(renderer_, kFrameFormat, SDL_TEXTUREACCESS_STREAMING, frame.width,
                                 frame.height);
    if (!texture_) return Error{std::string("cannot make a video texture: ") + SDL_GetError()};
    width_ = frame.width;
    height_ = frame.height;
  }
  if (SDL_UpdateTexture(texture_, nullptr, frame.pixels.data(), frame.stride) != 0) {
    // Take the message before Release() calls SDL again. Release() zeroes serial_, so the next
    // Update() retries this frame.
    std::string message = std::string("cannot upload a video frame: ") + SDL_GetError();
    Release();
    return Error{message};
  }
  serial_ = frame.serial;
  return Success();
}

}  // namespace lumora
