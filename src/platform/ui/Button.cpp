/*
 * Passes a pointer click on to onClick only while interactable.
 */
#include "platform/ui/Button.h"

namespace lumora::ui {

void Button::OnPointerClick(PointerEventData&) {
  if (IsInteractable()) onClick.Invoke();
}

}  // namespace lumora::ui
