#include "platform/render/NullRenderer.h"

namespace lumora::render {
namespace {

class NullTexture : public Texture {
 public:
  NullTexture(int w, int h) : Texture(w, h) {}
};

}  // namespace

std::shared_ptr<Texture> NullRenderer::CreateTexture(const Image& image) {
  return std::make_shared<NullTexture>(image.width, image.height);
}

}  // namespace lumora::render
