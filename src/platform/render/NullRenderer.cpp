/*
 * Hands out textures that carry a size and an opacity flag but no pixels, so the base class can
 * record and compare frames as usual.
 */
#include "platform/render/NullRenderer.h"

namespace lumora::render {
namespace {

class NullTexture : public Texture {
 public:
  NullTexture(int w, int h, bool opaque) : Texture(w, h, opaque) {}
};

}  // namespace

std::shared_ptr<Texture> NullRenderer::CreateTexture(const Image& image) {
  return std::make_shared<NullTexture>(image.width, image.height, IsOpaque(image));
}

std::shared_ptr<Texture> NullRenderer::MakeStreamingTexture(int width, int height) {
  return std::make_shared<NullTexture>(width, height, true);
}

}  // namespace lumora::render
