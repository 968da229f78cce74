#include "promotion/HoldButtonHandler.h"

#include <algorithm>
#include <cmath>

#include "platform/runtime/Engine.h"
#include "promotion/PopupManager.h"

namespace {

// Puts the scroller and the message back when the message task ends, however it ends.
class MessageShown {
 public:
  // The host is the button's, which outlives its message task.
  MessageShown(lumora::Ref<lumora::Node> message, HoldButtonHandler::Host& host)
      : message_(std::move(message)), host_(host) {
    host_.SetScrollerEnabled(false);
    if (lumora::Node* m = message_.Get()) m->SetActive(true);
  }
  ~MessageShown() {
    host_.SetScrollerEnabled(true);
    if (lumora::Node* m = message_.Get()) m->SetActive(false);
  }
  MessageShown(const MessageShown&) = delete;
  MessageShown& operator=(const MessageShown&) = delete;

 private:
  lumora::Ref<lumora::Node> message_;
  HoldButtonHandler::Host& host_;
};

}  // namespace

bool HoldButtonHandler::IsPressIgnored() const {
  return host_->IsVideoPanelOpened();
}

void HoldButtonHandler::OnPointerDown(lumora::ui::PointerEventData& e) {
  Selectable::OnPointerDown(e);
  Press();
}

void HoldButtonHandler::OnPointerUp(lumora::ui::PointerEventData& e) {
  Selectable::OnPointerUp(e);
  Release();
}

void HoldButtonHandler::OnPointerExit(lumora::ui::PointerEventData&) {
  Release();
}

void HoldButtonHandler::Press() {
  if (!IsActiveAndEnabled() || !IsInteractable() || IsPressIgnored()) return;
  PopupManager::PlayClick();
  // A new press replaces the hold and the message of an earlier one, on this button or on
  // another sharing the message, so an older message cannot end this one early.
  for (HoldButtonHandler* other : GetEngine().FindComponents<HoldButtonHandler>()) {
    if (other->HoldMsgPanel == HoldMsgPanel) other->messageTask_.Stop();
  }
  DelayToHoldTheButtonRef.Stop();
  messageTask_ = StartTask(MessageTask());
  holdStartedAt_ = GetEngine().Time();
  DelayToHoldTheButtonRef = StartTask(HoldTask());
  ShowRing(0);
}

void HoldButtonHandler::Release() {
  // NOTE: the message task keeps running: the message stays up for the whole duration.
  DelayToHoldTheButtonRef.Stop();
  if (lumora::ui::Image* ring = HoldRing.Get()) ring->GetNode()->SetActive(false);
}

lumora::Task HoldButtonHandler::MessageTask() {
  MessageShown shown(HoldMsgPanel, *host_);
  co_await lumora::WaitSeconds{ButtonHoldDuration};
}

lumora::Task HoldButtonHandler::HoldTask() {
  co_await lumora::WaitSeconds{ButtonHoldDuration};
  if (lumora::ui::Image* ring = HoldRing.Get()) ring->GetNode()->SetActive(false);
  OnHoldComplete();
}

void HoldButtonHandler::OnUpdate() {
  // A duration of 0 or less would make the division below meaningless; with 2 s, 0.5 s into the
  // hold gives a fill of 0.25.
  if (!IsHolding() || ButtonHoldDuration <= 0) return;
  ShowRing(static_cast<float>((GetEngine().Time() - holdStartedAt_) / ButtonHoldDuration));
}

void HoldButtonHandler::ShowRing(float fill) {
  lumora::ui::Image* ring = HoldRing.Get();
  if (!ring) return;
  ring->GetNode()->SetActive(true);
  fill = std::clamp(fill, 0.0f, 1.0f);
  if (HoldRingFrames.empty()) {
    ring->fillAmount = fill;
    return;
  }
  // Rounds to the nearest frame: with 5 frames a fill of 0.6 gives 2.4, so frame 2. The clamp
  // above keeps the index within the list when a late update passes 1.
  const auto last = static_cast<float>(HoldRingFrames.size() - 1);
  ring->sprite = HoldRingFrames[static_cast<size_t>(std::lround(fill * last))];
}

void HoldButtonHandler::OnDisabled() {
  Release();
  messageTask_.Stop();
}
