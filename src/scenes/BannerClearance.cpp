/*
 * Raises the bottom edge of the registered rectangles by the banner's height each time that
 * height, in reference units, changes.
 */
#include "scenes/BannerClearance.h"

#include <cmath>

#include "platform/ui/UiSystem.h"

namespace scenes {

void BannerClearance::OnLateUpdate() {
  const lumora::ui::UiSystem* system = lumora::ui::UiSystem::Current();
  const float screenHeight = system ? system->ScreenSize().y : 0;
  const float pixels = bannerHeight ? bannerHeight() : 0;
  // A 150-pixel banner on a 2160-pixel-high screen lifts by 150 * 1080 / 2160 = 75.
  const float lift =
      screenHeight > 0 && std::isfinite(pixels) && pixels > 0 ? pixels * 1080 / screenHeight : 0;
  if (lift == lift_) return;
  lift_ = lift;
  for (const auto& rect : lifted) {
    if (rect) rect->SetOffsetMin({rect->OffsetMin().x, lift});
  }
}

}  // namespace scenes
