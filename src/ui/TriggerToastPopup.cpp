/*
 * Runs the toast strip and the information panel. IsClicked marks the strip as busy:
 * SendToastMessage sets it and starts ShowToaster, which clears it after moving the strip away; a
 * message sent meanwhile is dropped, not queued.
 */
#include "ui/TriggerToastPopup.h"

#include <utility>

#include "platform/core/Log.h"
#include "platform/runtime/Node.h"
#include "platform/ui/Button.h"

namespace ui = lumora::ui;

void TriggerToastPopup::OnCreated() {
  lumora::Node* node = GetNode();
  Popup = node->Find("Popup");
  if (lumora::Node* n = node->Find("Popup/ToastMsg")) ToastMsg = n->GetComponent<ui::Text>();
  InfoPanel = node->Find("InfoPanel");
  if (lumora::Node* n = node->Find("InfoPanel/Frame/Message"))
    InfoMessage = n->GetComponent<ui::Text>();
  if (lumora::Node* n = node->Find("InfoPanel/Frame/OKButton")) {
    if (auto* b = n->GetComponent<ui::Button>())
      b->onClick.Add(this, &TriggerToastPopup::OnClickOk);
  }
}

void TriggerToastPopup::OnEnabled() {
  // Only the first enabling publishes Instance, so being enabled again does not take it back from
  // another popup.
  if (becameActive_) return;
  becameActive_ = true;
  Instance = this;
}

void TriggerToastPopup::OnDisabled() {
  // A busy strip gets here the two steps that ShowToaster would have done after its wait.
  if (!IsClicked) return;
  IsClicked = false;
  if (Popup) Popup->SetLocalPosition({0, kHiddenY, 0});
}

void TriggerToastPopup::SendToastMessage(const std::string& msg) {
  if (IsClicked) return;
  IsClicked = true;
  if (ToastMsg) ToastMsg->SetText("");
  StartTask(ShowToaster(msg));
}

// The text is taken by value because the coroutine can outlive the caller's string.
lumora::Task TriggerToastPopup::ShowToaster(std::string msg) {
  if (ToastMsg) ToastMsg->SetText(msg);
  if (Popup) Popup->SetLocalPosition({0, 0, 0});
  co_await lumora::WaitSeconds{kShowSeconds};
  if (Popup) Popup->SetLocalPosition({0, kHiddenY, 0});
  IsClicked = false;
}

// Replaces the action of an earlier message; an empty one leads to the warning in RetryCatalogue.
void TriggerToastPopup::EnableInfoPanel(const std::string& message, std::function<void()> onOk) {
  onOk_ = std::move(onOk);
  if (InfoMessage) InfoMessage->SetText(message);
  if (InfoPanel) InfoPanel->SetActive(true);
}

void TriggerToastPopup::OnClickOk() {
  if (InfoPanel) InfoPanel->SetActive(false);
  StartTask(RetryCatalogue());
}

lumora::Task TriggerToastPopup::RetryCatalogue() {
  co_await lumora::WaitSeconds{kRetryDelay};
  // Taken before it runs: the action may show the panel again with a new one.
  std::function<void()> action = std::exchange(onOk_, nullptr);
  if (action) {
    action();
  } else {
    lumora::Log::Warning("The information panel has no action to retry");
  }
}
