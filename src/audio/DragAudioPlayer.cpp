/*
 * Starting a drag plays the particle effect first, so a missing audio controller silences only the
 * sound.
 */
#include "audio/DragAudioPlayer.h"

#include "audio/ParticleController.h"

void DragAudioPlayer::OnDragStarted() {
  Feedback(audioController.Get());
}

void DragAudioPlayer::Feedback(AudioController* audio) {
  ParticleController::Instance()->OnDrag();
  if (!audio) return;
  audio->StopAudio();
  audio->PlayAudioByTag("drag");
}
