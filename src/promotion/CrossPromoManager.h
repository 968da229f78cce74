// CrossPromoManager: the content of the cross-promotion panel. Each time the panel is shown
// it picks an app again and downloads its picture; the Container (an opacity group) fades
// in only once the picture is in. Offline, or when the picture fails, the panel content
// deactivates itself. Main thread only.
#pragma once

#include <memory>

#include "platform/runtime/Component.h"
#include "platform/runtime/Object.h"
#include "platform/runtime/Task.h"
#include "platform/ui/Graphic.h"
#include "promotion/Connectivity.h"
#include "promotion/LinkOpener.h"

class CrossPromoManager : public lumora::Component {
 public:
  explicit CrossPromoManager(std::shared_ptr<promotion::Connectivity> connectivity)
      : connectivity_(std::move(connectivity)) {}

  lumora::Ref<lumora::ui::Image> CrossPromoImage;
  lumora::Ref<lumora::Node> Container;
  // Where "Yes" takes the store link: the parent gate, then the system. Empty: nothing opens.
  promotion::LinkOut openLink;

  static constexpr double kFadeIn = 0.3;

  void OnClickYes();

 protected:
  void OnEnabled() override;

 private:
  lumora::Task ShowPicture(std::string link);
  void SetContainerAlpha(float alpha, double duration);

  std::shared_ptr<promotion::Connectivity> connectivity_;
};
