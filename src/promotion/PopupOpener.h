// PopupOpener: makes a popup from its template, under the canvas of the screen the opener
// sits on, and opens it.
#pragma once

#include <string>

#include "platform/runtime/Component.h"

class Popup;

class PopupOpener : public lumora::Component {
 public:
  std::string popupPrefab;

  // The new popup, or null when the template is unknown, has no Popup or there is no canvas.
  Popup* OpenPopup();
};
