// TwennigPosters: times an intro poster. Online, it shows its target image after a delay
// and then removes its own object; offline it asks for a connection with a dialog whose OK
// tries again. Nothing in the app starts it yet; a scene binds PlayVideo to a control.
#pragma once

#include "platform/runtime/Component.h"
#include "platform/runtime/Node.h"
#include "platform/services/text/Translations.h"

class TwennigPosters : public lumora::Component {
 public:
  static constexpr const char* kOfflineText =
      lumora::text::TrNoop("You are offline. Check the internet connection to go on.");

  float PosterDelayTimer = 1.6f;
  lumora::Ref<lumora::Node> targetImage;

  void PlayVideo();

 private:
  lumora::Task PosterSequence();
};
