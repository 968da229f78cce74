// Button: raises onClick when clicked while interactable.
#pragma once

#include "platform/runtime/Event.h"
#include "platform/ui/Selectable.h"

namespace lumora::ui {

class Button : public Selectable, public PointerClickHandler {
 public:
  Event<> onClick;
  void OnPointerClick(PointerEventData& e) override;
};

}  // namespace lumora::ui
