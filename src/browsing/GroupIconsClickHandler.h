// GroupIconsClickHandler: one icon of the group icon bar. Turning it on highlights it and,
// when the child tapped it, moves the gallery to the icon's group.
#pragma once

#include "platform/runtime/Component.h"
#include "platform/ui/Toggle.h"

class GroupIconsClickHandler : public lumora::Component {
 public:
  lumora::Ref<lumora::ui::Toggle> toggle;
  int IndexValue = 0;

  void OnClickFunctionality(lumora::ui::Toggle* toggle);
  // Shows or hides the highlight (child 0) and sets the icon's scale.
  void Highlight(bool on);

 protected:
  void OnCreated() override;
};
