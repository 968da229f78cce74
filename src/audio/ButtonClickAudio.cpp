/*
 * On first activation this hooks a click handler to the node's button, adding one if missing, and
 * leaves the source disabled. A click passes the layer and visibility checks, then enables the
 * source, plays, and schedules the disabling. Stopping the player is a separate call that the
 * click handler does not make.
 */
#include "audio/ButtonClickAudio.h"

#include "audio/AudioEnvironment.h"
#include "platform/runtime/Engine.h"
#include "platform/runtime/Node.h"

void ButtonClickAudio::OnFirstActive() {
  lumora::Node* node = GetNode();
  button = node->GetComponent<lumora::ui::Button>();
  if (!button) button = node->AddComponent<lumora::ui::Button>();
  audioSource = lumora::AudioSourceComponent::Of(node);
  button->onClick.Add(this, &ButtonClickAudio::OnClick);
  audioSource->SetClip(clipToBePlayed);
  audioSource->SetEnabled(false);
}

void ButtonClickAudio::OnClick() {
  if (!AudioEnvironment::IsLayerOn(EAudioLayer::Sound) || !GetNode()->ActiveInHierarchy()) return;
  if (!audioSource) return;
  audioSource->SetEnabled(true);
  audioSource->Play();
  // NOTE: each click restarts the wait, so an earlier click's end cannot cut this sound.
  CancelCall(kDisableCall);
  const double length = audioSource->Clip() ? audioSource->Clip()->Length() : 0;
  // The wait can outlast this component or its source, so both are checked before use.
  CallAfter(kDisableCall, length, [self = lumora::Ref<ButtonClickAudio>(this)] {
    if (self && self->audioSource) self->audioSource->SetEnabled(false);
  });
}

void ButtonClickAudio::StopAudioOnBackBtnClicked() {
  if (GetNode()->Name() != CLOSE_BTN) return;
  if (!AudioEnvironment::ActiveSceneIs(VIDEO_SCENE)) return;
  if (player_) player_->StopMediaPlayer();
}
