// VideoControls: the control bar over the playing video. Asked to show, it appears 0.2 s
// later and hides itself `_activeDuration` seconds after that; each request times its own
// hide, and a hide request cancels every pending one at once. Its first child is the part
// that is shown and hidden; the opacity group fades the whole bar.
#pragma once

#include <vector>

#include "platform/runtime/Component.h"
#include "platform/runtime/Node.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Fitters.h"

class VideoControls : public lumora::Component {
 public:
  static constexpr double kShowDelay = 0.2;

  // The seek objects the coordinator hides for a moment on a streaming tap.
  std::vector<lumora::Ref<lumora::Node>> _togggleSeekObjs;
  lumora::Ref<lumora::ui::CanvasGroup> _canvasGroup;
  float _activeDuration = 4;
  lumora::Ref<lumora::ui::Button> MinimizeButton;
  lumora::Ref<lumora::ui::AspectRatioFitter> aspectRatioFitter;
  lumora::Ref<lumora::ui::Button> backBtn;

  void SetControlBar(bool active);
  void FullScreen();
  void NotFullScreen();

  // The bar is up, or a request to show it is still waiting for its delay.
  bool IsShownOrPending() const;

 protected:
  void OnFirstActive() override;

 private:
  lumora::Task ShowThenHide();
  lumora::ui::CanvasGroup* Group();
  void Show(bool shown);
  void FitVideo(lumora::ui::AspectRatioFitter::AspectMode mode, float ratio, float backTop);

  std::vector<lumora::TaskHandle> shows_;
  int pendingShows_ = 0;
};
