// PopupManager: the timed panels offered when the user comes back from a video — rate-us
// after RATEUS_BUFFER_TIME, the cross-promotion after PROMO_POPUP_BUFFER_TIME when online,
// at most one per return and rate-us first — and the click sound of the parents' corner.
// One per video scene: its timers start when it first becomes active and die with it.
// Main thread only.
#pragma once

#include <functional>
#include <memory>

#include "audio/AudioController.h"
#include "common/Timer.h"
#include "platform/runtime/Component.h"
#include "platform/runtime/Object.h"
#include "promotion/Connectivity.h"
#include "promotion/LinkOpener.h"

class PopupManager : public lumora::Component {
 public:
  explicit PopupManager(std::shared_ptr<promotion::Connectivity> connectivity)
      : connectivity_(std::move(connectivity)) {}

  // Set when the manager first becomes active.
  static inline lumora::Ref<PopupManager> Instance;

  lumora::Ref<lumora::Node> CrossPromoPanel;
  lumora::Ref<lumora::Node> RateUsPanel;
  Timer RateUsTimer;
  Timer CrossPromoTimer;
  // Plays the click ("OnClick") of the parents' corner and of the promotion.
  lumora::Ref<AudioController> audioController;
  // Where the rate-us page goes: the parent gate, then the system. Empty: nothing opens.
  promotion::LinkOut openLink;

  // Plays the click through the scene's manager and runs `onComplete` when it has finished;
  // without a manager or a controller (or with sounds off) `onComplete` runs at once.
  static void PlayClick(std::function<void()> onComplete = {});

  // Called each time the user goes back from the video panel.
  void CheckTimerIsDoneOrNot();
  void OpenRateUsPanel();
  void OpenCrossPromo();
  void OnClickRateUsButton();
  void CloseRateUsPanel();
  void CloseCrossPromo();

  static constexpr double kCloseDelay = 0.5;

 protected:
  void OnFirstActive() override;
  void OnDestroyed() override;

 private:
  std::shared_ptr<promotion::Connectivity> connectivity_;
};
