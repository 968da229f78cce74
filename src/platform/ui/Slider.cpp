/*
 * Maps pointer positions along the slider to a value and moves the fill and handle to match.
 * Presses and drags go through SetFromPointer, SetNormalizedValue and Set, which limits the value,
 * updates the visuals and then notifies.
 */
#include "platform/ui/Slider.h"

#include <algorithm>
#include <cmath>

namespace lumora::ui {

float Slider::NormalizedValue() const {
  if (maxValue == minValue) return 0;
  // A reversed range works too: from 10 to 0, value 2 gives -8 / -10 = 0.8.
  return std::clamp((value_ - minValue) / (maxValue - minValue), 0.f, 1.f);
}

void Slider::Set(float v, bool notify) {
  float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
  v = std::clamp(v, lo, hi);
  if (wholeNumbers) v = std::round(v);
  if (v == value_) {
    // The bounds or rectangles may have changed though the value did not.
    UpdateVisuals();
    return;
  }
  value_ = v;
  UpdateVisuals();
  if (notify) onValueChanged.Invoke(value_);
}

void Slider::UpdateVisuals() {
  float n = NormalizedValue();
  if (RectTransform* fill = fillRect.Get()) {
    fill->SetAnchors({0, fill->AnchorMin().y}, {n, fill->AnchorMax().y});
  }
  if (RectTransform* handle = handleRect.Get()) {
    handle->SetAnchors({n, handle->AnchorMin().y}, {n, handle->AnchorMax().y});
  }
}

void Slider::SetFromPointer(Vec2 screen) {
  RectF r = rect_->Rect();
  if (r.width <= 0) return;
  Vec2 local = rect_->ScreenToLocal(screen);
  SetNormalizedValue(std::clamp((local.x - r.x) / r.width, 0.f, 1.f));
}

void Slider::OnPointerDown(PointerEventData& e) {
  Selectable::OnPointerDown(e);
  if (!IsInteractable()) return;
  SetFromPointer(e.position);
  onPointerDown.Invoke();
}

void Slider::OnPointerUp(PointerEventData& e) {
  // Read before the base clears it: a release without an accepted press raises nothing.
  bool wasPressed = IsPressed();
  Selectable::OnPointerUp(e);
  if (wasPressed) onPointerUp.Invoke();
}

void Slider::OnBeginDrag(PointerEventData&) {}

void Slider::OnDrag(PointerEventData& e) {
  if (IsInteractable()) SetFromPointer(e.position);
}

}  // namespace lumora::ui
