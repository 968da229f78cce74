// TriggerToastPopup: a scene's sliding message strip (one message at a time, 2 s each) and
// the information panel, whose OK button runs the action it was shown with (the catalogue
// loader's retry) half a second later.
#pragma once

#include <functional>
#include <string>

#include "platform/runtime/Component.h"
#include "platform/runtime/Task.h"
#include "platform/ui/Graphic.h"

class TriggerToastPopup : public lumora::Component {
 public:
  static inline lumora::Ref<TriggerToastPopup> Instance;

  lumora::Ref<lumora::Node> Popup;
  lumora::Ref<lumora::ui::Text> ToastMsg;
  bool IsClicked = false;
  lumora::Ref<lumora::Node> InfoPanel;
  // The panel's text, which says what went wrong.
  lumora::Ref<lumora::ui::Text> InfoMessage;

  static constexpr float kShowSeconds = 2.f;
  static constexpr float kRetryDelay = 0.5f;
  // Above the top of any canvas: a portrait one is over 4000 units high.
  static constexpr float kHiddenY = 100000.f;

  void SendToastMessage(const std::string& msg);
  lumora::Task ShowToaster(std::string msg);
  // Shows the information panel with `message`; `onOk` runs kRetryDelay seconds after OK
  // is pressed.
  void EnableInfoPanel(const std::string& message, std::function<void()> onOk);
  void OnClickOk();

 protected:
  void OnCreated() override;
  void OnEnabled() override;
  // A strip interrupted by a deactivation is put away, so later messages are not refused.
  void OnDisabled() override;

 private:
  lumora::Task RetryCatalogue();
  bool becameActive_ = false;
  std::function<void()> onOk_;
};
