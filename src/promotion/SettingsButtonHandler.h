// SettingsButtonHandler: the hold button that opens the settings popup (SettingsPanel, a
// Popup that closes by hiding), and its close action. Presses are ignored while a video is
// open or the popup is already up.
#pragma once

#include "promotion/HoldButtonHandler.h"

class SettingsButtonHandler : public HoldButtonHandler {
 public:
  using HoldButtonHandler::HoldButtonHandler;

  bool SettingsPanelIsOpened = false;
  lumora::Ref<lumora::Node> SettingsPanel;

  void ActivateSettingsPanel();
  // Click sound, then (when it has finished) the popup hides.
  void CloseSettingPanel();

 protected:
  bool IsPressIgnored() const override;
  void OnHoldComplete() override { ActivateSettingsPanel(); }
};
