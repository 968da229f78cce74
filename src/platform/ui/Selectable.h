// Selectable: the base of the controls. A control reacts only while it is interactable:
// its own flag and every opacity group above it. Its optional target graphic is tinted
// with the normal, pressed or disabled colour. Main thread only. Rect() is the control's own
// rect transform: valid for as long as the control.
#pragma once

#include "platform/runtime/Component.h"
#include "platform/runtime/Object.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/PointerEvents.h"

namespace lumora::ui {

class Selectable : public Component, public PointerDownHandler, public PointerUpHandler {
 public:
  bool interactable = true;
  Ref<Graphic> targetGraphic;
  Color normalColor = Color::White();
  Color pressedColor{0.8f, 0.8f, 0.8f, 1};
  Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

  bool IsInteractable() const;
  bool IsPressed() const { return pressed_; }
  RectTransform* Rect() const { return rect_; }

  void OnPointerDown(PointerEventData& e) override;
  void OnPointerUp(PointerEventData& e) override;

 protected:
  void OnCreated() override;
  void OnLateUpdate() override;

  RectTransform* rect_ = nullptr;

 private:
  bool pressed_ = false;
  bool tinted_ = false;
  Color untinted_;
};

}  // namespace lumora::ui
