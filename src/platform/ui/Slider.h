// Slider: a value between minValue and maxValue (0..1 by default), left to right, set by
// pressing or dragging along its rectangle while interactable. The fill rectangle's right
// anchor and the handle's anchors follow the normalised value. onPointerDown and
// onPointerUp are hooks for controls built on it (a seek bar pauses while held).
#pragma once

#include "platform/runtime/Event.h"
#include "platform/ui/Selectable.h"

namespace lumora::ui {

class Slider : public Selectable, public BeginDragHandler, public DragHandler {
 public:
  float minValue = 0;
  float maxValue = 1;
  bool wholeNumbers = false;
  Ref<RectTransform> fillRect;
  Ref<RectTransform> handleRect;
  Event<float> onValueChanged;
  Event<> onPointerDown;
  Event<> onPointerUp;

  float Value() const { return value_; }
  void SetValue(float v) { Set(v, true); }
  void SetValueWithoutNotify(float v) { Set(v, false); }
  float NormalizedValue() const;
  void SetNormalizedValue(float n) { SetValue(minValue + (maxValue - minValue) * n); }

  void OnPointerDown(PointerEventData& e) override;
  void OnPointerUp(PointerEventData& e) override;
  void OnBeginDrag(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;

 private:
  void Set(float v, bool notify);
  void SetFromPointer(Vec2 screen);
  void UpdateVisuals();
  float value_ = 0;
};

}  // namespace lumora::ui
