/*
 * A passed connection check starts the timed coroutine; a failed one opens a dialog whose OK
 * re-enters PlayVideo, so the check runs again.
 */
#include "playback/TwennigPosters.h"

#include "services/KestoInternet.h"
#include "ui/UIPopupBox.h"

void TwennigPosters::PlayVideo() {
  if (!KestoInternet::Instance()->Status()) {
    lumora::Ref<TwennigPosters> self(this);
    UIPopupBox::Instance()->SetDataOk(lumora::text::Tr(kOfflineText),
                                      lumora::BindWeak(self, &TwennigPosters::PlayVideo),
                                      EDialogBoxSizes::Medium_Landscape);
    return;
  }
  StartTask(PosterSequence());
}

lumora::Task TwennigPosters::PosterSequence() {
  // With the default 1.6 the image shows after 4.1 + 2.6 = 6.7 s.
  co_await lumora::WaitSeconds{PosterDelayTimer + 2.5};
  co_await lumora::WaitSeconds{PosterDelayTimer + 1.0};
  if (targetImage) targetImage->SetActive(true);
  co_await lumora::WaitSeconds{PosterDelayTimer + 1.2};
  GetNode()->Destroy();
}
