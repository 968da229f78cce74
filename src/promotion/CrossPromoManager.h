// CrossPromoManager: the content of the cross-promotion panel. Each time the panel is shown
// it picks an app again and downloads its picture; the Container (an opacity group) fades
// in only once the picture is in. Offline, or when the picture fails, the panel content
// deactivates itself. Main thread only.
#pragma once

#include <functional>

#include "platform/runtime/Component.h"
#include "platform/runtime/Object.h"
#include "platform/runtime/Task.h"
#include "platform/ui/Graphic.h"
#include "promotion/LinkOpener.h"

class CrossPromoManager : public lumora::Component {
 public:
  lumora::Ref<lumora::ui::Image> CrossPromoImage;
  lumora::Ref<lumora::Node> Container;
  // The connectivity check; empty counts as offline.
  std::function<bool()> isOnline;
  // Where "Yes" takes the store link: the parent gate, then the system. Empty: nothing opens.
  promotion::LinkOut openLink;

  static constexpr double kFadeIn = 0.3;

  void OnClickYes();

 protected:
  void OnEnabled() override;

 private:
  lumora::Task ShowPicture(std::string link);
  void SetContainerAlpha(float alpha, double duration);
};
