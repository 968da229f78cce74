// UIPagination: pages side by side (or stacked), one reference screen apart, that slide so
// that a chosen page lands at the origin.
#pragma once

#include "platform/runtime/Component.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"

class UIPagination : public lumora::Component {
 public:
  bool IsHorizontal = true;
  // Its reference resolution is the page size.
  lumora::Ref<lumora::ui::CanvasScaler> canvasScaler;
  float PageSlideSpeed = 0.2f;

  void BringPageToView(lumora::ui::RectTransform* page);

 protected:
  void OnFirstActive() override;

 private:
  float PageLength() const;
};
