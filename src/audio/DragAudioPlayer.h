// DragAudioPlayer: a scroll list that sparkles and sounds when a drag of it starts.
#pragma once

#include "audio/AudioController.h"
#include "ui/UIScrollable.h"

class DragAudioPlayer : public UIScrollable {
 public:
  lumora::Ref<AudioController> audioController;

  // The "drag" effect at the finger, then, with a controller, its "drag" sound.
  void OnDragStarted() override;
  // The same for any scroll view the scene wires to it (the gallery, filmstrip and grid).
  static void Feedback(AudioController* audio);
};
