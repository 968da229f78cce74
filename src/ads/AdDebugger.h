// AdDebugger: the on-screen overlay with the unit ids being requested and the ad counters,
// drawn on every drawing pass while the unit lists are ready and the log switch
// ("logs_enabled") is on. Main thread only.
#pragma once

#include <string>

#include "platform/render/Geometry.h"
#include "platform/runtime/Component.h"
#include "platform/runtime/Event.h"

namespace Assets::KestoAds {

class AdDebugger : public lumora::Component {
 public:
  lumora::render::Vec2 boxSize{560, 300};
  lumora::render::Vec2 textSize{500, 240};
  int fontsize = 18;

  // The eight lines of the overlay for the current ids and counters.
  static std::string OverlayText(const std::string& interstitialId, const std::string& bannerId);

 protected:
  void OnEnabled() override;
  void OnDisabled() override;

 private:
  void DrawOverlay();
  lumora::EventToken drawToken_ = 0;
};

}  // namespace Assets::KestoAds
