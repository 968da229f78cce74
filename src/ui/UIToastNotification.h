// UIToastNotification: the one toast, a line of text shown for a given number of seconds.
// Made from the template "Toast" on first use under the persistent holder "ToastContainer"
// and drawn above the dialog (sorting order 1005). It never takes the pointer.
#pragma once

#include <string>

#include "platform/ui/Graphic.h"
#include "ui/UIPanel.h"

class UIToastNotification : public UIPanel {
 public:
  UIToastNotification();

  // Found or made on first use (ui/TemplateSingleton.h); the pointer stays valid until the
  // object is destroyed, so keep a Ref across frames.
  static UIToastNotification* Instance();
  static lumora::Node* Container();

  lumora::ui::Text* GetToastText() const { return ToastText_.Get(); }
  int CriticalLayerSortingOrder = 1005;

  // Shows `text`; hides it after `time` seconds when time > 0, else keeps it up.
  void TriggerToast(const std::string& text, float time);
  void KillToast();

 protected:
  void OnCreated() override;
  void OnAppQuit() override;

 private:
  lumora::Ref<lumora::ui::Text> ToastText_;
};
