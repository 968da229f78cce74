#include "platform/ui/Selectable.h"

#include "platform/ui/CanvasGroup.h"

namespace lumora::ui {

void Selectable::OnCreated() {
  rect_ = RectTransform::Of(GetNode());
  if (Graphic* g = rect_->GetGraphic()) targetGraphic = g;
}

bool Selectable::IsInteractable() const {
  return interactable && CanvasGroup::EffectiveInteractable(GetNode());
}

void Selectable::OnPointerDown(PointerEventData&) {
  if (IsInteractable()) pressed_ = true;
}

void Selectable::OnPointerUp(PointerEventData&) {
  pressed_ = false;
}

void Selectable::OnLateUpdate() {
  Graphic* g = targetGraphic.Get();
  if (!g) return;
  Color tint = !IsInteractable() ? disabledColor : pressed_ ? pressedColor : normalColor;
  // The tint multiplies the graphic's own colour only while it differs from normal, so a
  // graphic coloured by its template keeps that colour.
  if (tint == normalColor) {
    if (tinted_) g->color = untinted_;
    tinted_ = false;
    return;
  }
  if (!tinted_) untinted_ = g->color;
  tinted_ = true;
  g->color = render::Modulate(untinted_, tint);
}

}  // namespace lumora::ui
