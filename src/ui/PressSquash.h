// PressSquash: a card or a round button gives at once under a small finger: it squashes a
// little on pointer-down and springs back on release or when the pointer leaves it, so the
// child sees the tap land before whatever it starts has begun.
#pragma once

#include "platform/runtime/Component.h"
#include "platform/runtime/Math.h"
#include "platform/ui/PointerEvents.h"

class PressSquash : public lumora::Component,
                    public lumora::ui::PointerDownHandler,
                    public lumora::ui::PointerUpHandler,
                    public lumora::ui::PointerExitHandler {
 public:
  static constexpr float kPressedScale = 0.9f;
  static constexpr double kDownSeconds = 0.06;
  static constexpr double kUpSeconds = 0.12;

  bool IsPressed() const { return pressed_; }

  void OnPointerDown(lumora::ui::PointerEventData& e) override;
  void OnPointerUp(lumora::ui::PointerEventData& e) override;
  void OnPointerExit(lumora::ui::PointerEventData& e) override;

 protected:
  void OnDisabled() override;

 private:
  void Release();

  bool pressed_ = false;
  lumora::Vec3 rest_{1, 1, 1};
};
