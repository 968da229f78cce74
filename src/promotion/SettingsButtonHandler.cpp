/*
 * Opens the settings panel and blocks further presses on the button through SettingsPanelIsOpened
 * until the panel is closed.
 */
#include "promotion/SettingsButtonHandler.h"

#include "promotion/Popup.h"
#include "promotion/PopupManager.h"

bool SettingsButtonHandler::IsPressIgnored() const {
  return HoldButtonHandler::IsPressIgnored() || SettingsPanelIsOpened;
}

void SettingsButtonHandler::ActivateSettingsPanel() {
  lumora::Node* panel = SettingsPanel.Get();
  if (!panel) return;
  SettingsPanelIsOpened = true;
  panel->SetActive(true);
  if (auto* popup = panel->GetComponent<Popup>()) popup->Open();
}

void SettingsButtonHandler::CloseSettingPanel() {
  // The work waits for the click sound to finish, or runs at once without sound, so presses stay
  // ignored until then.
  PopupManager::PlayClick([self = lumora::Ref<SettingsButtonHandler>(this)] {
    if (!self) return;
    self->SettingsPanelIsOpened = false;
    lumora::Node* panel = self->SettingsPanel.Get();
    if (!panel) return;
    // Popup::Close() fades the layer and hides or destroys the panel itself; a panel without a
    // Popup is simply deactivated.
    if (auto* popup = panel->GetComponent<Popup>()) {
      popup->Close();
    } else {
      panel->SetActive(false);
    }
  });
}
