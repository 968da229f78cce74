// BannerClearance: an ad never covers a control. While a banner shows along the bottom of
// the screen, the parts of a panel that hold controls (the video panel's control bar and
// filmstrip) give the banner its own strip: their bottom edge rises by its height.
#pragma once

#include <functional>
#include <vector>

#include "platform/runtime/Component.h"
#include "platform/ui/RectTransform.h"

namespace scenes {

class BannerClearance : public lumora::Component {
 public:
  // Screen pixels the banner takes at the bottom of the screen now; 0 when none shows.
  std::function<float()> bannerHeight;
  // Stretched over their parent; their bottom edge moves.
  std::vector<lumora::Ref<lumora::ui::RectTransform>> lifted;

  // The lift in reference units (the canvas matches the 1080 reference height).
  float Lift() const { return lift_; }

 protected:
  void OnLateUpdate() override;

 private:
  float lift_ = 0;
};

}  // namespace scenes
