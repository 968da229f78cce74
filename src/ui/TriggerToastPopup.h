// TriggerToastPopup: a scene component with a sliding message strip and the information
// panel whose OK button retries the catalogue load. The scene gives it its UI objects.
// Main thread only.
#pragma once

#include <string>

#include "platform/runtime/Component.h"
#include "platform/runtime/Object.h"

namespace lumora::ui {
class Text;
}

class TriggerToastPopup : public lumora::Component {
 public:
  // The last one that became active.
  static inline TriggerToastPopup* Instance = nullptr;

  lumora::Ref<lumora::Node> Popup;
  lumora::Ref<lumora::ui::Text> ToastMsg;
  lumora::Ref<lumora::Node> InfoPanel;
  // A message is showing.
  bool IsClicked = false;

  // Shows `msg` on the strip for 2 s; dropped while another message shows.
  void SendToastMessage(const std::string& msg);
  lumora::Task ShowToaster(std::string msg);
  void EnableInfoPanel();
  // Hides the panel and, 0.5 s later, asks the catalogue loader to fetch again.
  void OnClickOk();

 protected:
  void OnFirstActive() override;
  void OnDestroyed() override;

 private:
  lumora::Task RetryCatalogue();
};
