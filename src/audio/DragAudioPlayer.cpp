/*
 * Restarts the sound at each drag start, since PlayAudioByTag itself stops nothing.
 */
#include "audio/DragAudioPlayer.h"

#include "audio/ParticleController.h"

void DragAudioPlayer::OnDragStarted() {
  ParticleController::Instance()->OnDrag();
  if (!audioController) return;
  audioController->StopAudio();
  audioController->PlayAudioByTag("drag");
}
