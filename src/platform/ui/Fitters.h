// The fitters size their own node in the layout pass. ContentSizeFitter: per axis, the
// preferred size of the node's layout group or graphic. AspectRatioFitter: keeps
// width / height = aspectRatio, one side driving the other, or fitting inside or around
// the parent. Like layout groups, a disabled fitter leaves the size as it is.
#pragma once

#include "platform/runtime/Component.h"
#include "platform/ui/RectTransform.h"

namespace lumora::ui {

class ContentSizeFitter : public Component {
 public:
  enum class FitMode { Unconstrained, MinSize, PreferredSize };
  FitMode horizontalFit = FitMode::Unconstrained;
  FitMode verticalFit = FitMode::Unconstrained;

  void Apply(float scale);

 protected:
  void OnCreated() override;
  void OnDestroyed() override;

 private:
  RectTransform* rect_ = nullptr;
};

class AspectRatioFitter : public Component {
 public:
  enum class AspectMode {
    None,
    WidthControlsHeight,
    HeightControlsWidth,
    FitInParent,
    EnvelopeParent
  };
  AspectMode aspectMode = AspectMode::None;
  float aspectRatio = 1;  // width / height

  void Apply();

 protected:
  void OnCreated() override;
  void OnDestroyed() override;

 private:
  RectTransform* rect_ = nullptr;
};

}  // namespace lumora::ui
