// SlidePopup: a popup that slides in over a dimming image through its animation controller
// (states "Open" and "Close") and reports its closing. Kept for screens that open one; no
// screen of this app does.
//
// Open(onClosed, panelManager) subscribes Close to the panel manager's hide once (opening
// again does not subscribe twice) and cancels a close still under way. Main thread only.
#pragma once

#include <functional>
#include <vector>

#include "platform/render/Geometry.h"
#include "platform/runtime/Component.h"
#include "platform/runtime/Event.h"
#include "platform/runtime/Object.h"
#include "platform/runtime/Task.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "ui/UIAnimator.h"
#include "ui/UIPanel.h"

class SlidePopup : public lumora::Component {
 public:
  lumora::Color backgroundColor{10 / 255.0f, 10 / 255.0f, 10 / 255.0f, 0.6f};
  lumora::Ref<lumora::ui::Image> m_background;
  lumora::Ref<UIAnimator> animator;
  lumora::Ref<UIPanel> panelManager;
  lumora::Ref<lumora::ui::RectTransform> rectTransform;
  std::vector<lumora::Ref<UIAnimator>> animators;
  std::function<void()> onClosed;

  static constexpr double kOpenDelay = 0.5;
  static constexpr double kCloseDelay = 0.3;
  static constexpr float kOffScreenX = 3200;

  virtual void Open(std::function<void()> closed, UIPanel* manager);
  virtual void PopupOpen();
  virtual void OnPopUpOpen() {}
  virtual void Close();
  virtual void RunPopupDestroy();

  bool IsClosing() const { return closing_.IsRunning(); }

 protected:
  void OnCreated() override {}

 private:
  lumora::Task Opening();
  lumora::Task Closing();
  void Unsubscribe();

  lumora::TaskHandle opening_, closing_;
  lumora::EventToken hideToken_ = 0;
  lumora::Ref<UIPanel> subscribed_;
};
