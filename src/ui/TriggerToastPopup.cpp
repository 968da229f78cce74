#include "ui/TriggerToastPopup.h"

#include "catalogue/VideoJsonManager.h"
#include "platform/runtime/Node.h"
#include "platform/ui/Graphic.h"

void TriggerToastPopup::OnFirstActive() {
  Instance = this;
}

void TriggerToastPopup::OnDestroyed() {
  if (Instance == this) Instance = nullptr;
}

void TriggerToastPopup::SendToastMessage(const std::string& msg) {
  if (IsClicked) return;
  IsClicked = true;
  if (ToastMsg) ToastMsg->SetText({});
  StartTask(ShowToaster(msg));
}

lumora::Task TriggerToastPopup::ShowToaster(std::string msg) {
  if (ToastMsg) ToastMsg->SetText(msg);
  if (Popup) Popup->SetLocalPosition({0, 0, 0});
  co_await lumora::WaitSeconds{2};
  if (Popup) Popup->SetLocalPosition({0, 1000, 0});
  IsClicked = false;
}

void TriggerToastPopup::EnableInfoPanel() {
  if (InfoPanel) InfoPanel->SetActive(true);
}

void TriggerToastPopup::OnClickOk() {
  if (InfoPanel) InfoPanel->SetActive(false);
  StartTask(RetryCatalogue());
}

lumora::Task TriggerToastPopup::RetryCatalogue() {
  co_await lumora::WaitSeconds{0.5};
  if (VideoJsonManager* manager = VideoJsonManager::Instance) manager->FetchVideoData();
}
