/*
 * Copies the player's fraction and times to the bar each frame while isSliderAllowed holds. A
 * press clears that flag and a release restores it after a wait; held_ keeps a player event from
 * freeing the slider mid-drag. The player is looked up once, in OnFirstActive, so
 * playerListenerObject must be set by then.
 */
#include "playback/SeekBarController.h"

void SeekBarController::OnFirstActive() {
  if (playerListenerObject) {
    for (const auto& component : playerListenerObject->Components()) {
      if (auto* found = dynamic_cast<IPlayer*>(component.get())) {
        player = found;
        break;
      }
    }
  }
  if (!player) return;
  lumora::Ref<SeekBarController> self(this);
  auto reset = lumora::BindWeak(self, &SeekBarController::ResetBool);
  player->SetPrepared(reset);
  player->SetPlayerStartedAction(reset);
}

void SeekBarController::OnEnabled() {
  ResetBool();
}

IPlayer* SeekBarController::Player() const {
  // A plain pointer into a component of that node, so it must not be used once the Ref is empty.
  return playerListenerObject ? player : nullptr;
}

void SeekBarController::ResetBool() {
  // NOTE: a started or first-frame event during a drag leaves the slider with the finger.
  if (!held_) isSliderAllowed = true;
}

void SeekBarController::OnUpdate() {
  IPlayer* p = Player();
  if (!p || !p->IsVideoPlaying()) return;
  const float value = static_cast<float>(p->GetSliderValue());
  // Asked again because GetSliderValue ran in between; a player that stopped meanwhile moves
  // nothing.
  if (!p->IsVideoPlaying() || !isSliderAllowed) return;
  if (videoPlayerDataManager) videoPlayerDataManager->MoveSlider(value);
  Show(currentTimeText.Get(), p->CurrentTime());
  Show(totalTimeText.Get(), p->GetTotalSeconds());
}

void SeekBarController::Show(lumora::ui::Text* text, const std::string& value) {
  // Runs every frame, so the text is set only when it differs.
  if (text && text->GetText() != value) text->SetText(value);
}

lumora::ui::Slider* SeekBarController::OwnSlider() const {
  return GetNode()->GetComponent<lumora::ui::Slider>();
}

void SeekBarController::OnPointerDown(lumora::ui::PointerEventData&) {
  held_ = true;
  isSliderAllowed = false;
  // A release at 10 s books the slider's return for 12 s; a press at 11 s must cancel it.
  followAgain_.Stop();
}

void SeekBarController::OnPointerUp(lumora::ui::PointerEventData&) {
  held_ = false;
  IPlayer* p = Player();
  lumora::ui::Slider* own = OwnSlider();
  const bool playerSeeks = videoPlayerDataManager && own && videoPlayerDataManager->slider == own;
  if (p && own && !playerSeeks) {
    p->Seek(own->Value());
    p->Play();
  }
  followAgain_.Stop();
  followAgain_ = StartTask(FollowAgainLater());
}

lumora::Task SeekBarController::FollowAgainLater() {
  co_await lumora::WaitSeconds{kFollowAgainSeconds};
  if (!held_) isSliderAllowed = true;
}
