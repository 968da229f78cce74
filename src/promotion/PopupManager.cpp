/*
 * Decides which timed panel to offer and restarts the timers as panels are closed. Both timers
 * start with the manager; showing a panel restarts neither, so a panel's wait counts from its last
 * close. PlayClick() is static and finds the scene's manager through Instance, so other components
 * can call it without a reference.
 */
#include "promotion/PopupManager.h"

#include "audio/SoundNames.h"
#include "platform/runtime/Node.h"
#include "platform/ui/CanvasGroup.h"
#include "promotion/LinkOpener.h"
#include "services/NewRemoteServices.h"

void PopupManager::PlayClick(std::function<void()> onComplete) {
  PopupManager* manager = Instance.Get();
  AudioController* audio = manager ? manager->audioController.Get() : nullptr;
  if (!audio) {
    if (onComplete) onComplete();
    return;
  }
  audio->TriggerAudio(SoundNames::OnClick, std::move(onComplete));
}

void PopupManager::OnFirstActive() {
  Instance = this;
  RateUsTimer.StartTimer();
  CrossPromoTimer.StartTimer();
}

void PopupManager::OnDestroyed() {
  // Another manager may already have taken Instance; only the one still registered clears it.
  if (Instance == this) Instance.Reset();
}

// When both timers are done, rate-us wins and the promotion's timer is left as it is, so the
// promotion can come up on a later return. The same holds when the device is offline.
void PopupManager::CheckTimerIsDoneOrNot() {
  if (RateUsTimer.IsTimerDone(NewRemoteServices::RATEUS_BUFFER_TIME)) {
    OpenRateUsPanel();
    return;
  }
  if (CrossPromoTimer.IsTimerDone(NewRemoteServices::PROMO_POPUP_BUFFER_TIME) &&
      connectivity_->IsOnline())
    OpenCrossPromo();
}

void PopupManager::OpenRateUsPanel() {
  if (lumora::Node* panel = RateUsPanel.Get()) panel->SetActive(true);
}

void PopupManager::OpenCrossPromo() {
  if (lumora::Node* panel = CrossPromoPanel.Get()) panel->SetActive(true);
}

void PopupManager::OnClickRateUsButton() {
  PlayClick();
  promotion::LeaveApp(openLink, NewRemoteServices::RATE_US_URL);
}

void PopupManager::CloseRateUsPanel() {
  PlayClick();
  CallAfter("CloseRateUsPanel", kCloseDelay, [self = lumora::Ref<PopupManager>(this)] {
    if (!self) return;
    if (lumora::Node* panel = self->RateUsPanel.Get()) panel->SetActive(false);
    // Restarted only once the panel is hidden, 0.5 s after the tap; the promotion's timer restarts
    // at the tap itself.
    self->RateUsTimer.StartTimer();
  });
}

void PopupManager::CloseCrossPromo() {
  PlayClick();
  CrossPromoTimer.StartTimer();
  CallAfter("CloseCrossPromo", kCloseDelay, [self = lumora::Ref<PopupManager>(this)] {
    if (!self) return;
    lumora::Node* panel = self->CrossPromoPanel.Get();
    if (!panel) return;
    panel->SetActive(false);
    // The next showing starts invisible until its picture is in.
    if (lumora::Node* content = panel->Child(0)) {
      if (auto* group = content->GetComponent<lumora::ui::CanvasGroup>()) group->alpha = 0;
    }
  });
}
