// KestoAdsHandler: the front that screens call for ads. It applies the gates (the
// interstitial buffer period, connectivity, the play count for banners) and holds the
// completion of the pending interstitial request.
//
// Thread: main only. Lifecycle: one component for the whole run; Instance is set, and the
// buffer-period timer started, when it first becomes active.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "ads/AdManager.h"
#include "common/Timer.h"
#include "platform/runtime/Component.h"
#include "platform/runtime/Object.h"

namespace Assets::KestoAds {

class KestoAdsHandler : public lumora::Component {
 public:
  static inline lumora::Ref<KestoAdsHandler> Instance;

  lumora::Ref<KestoAds::AdManager> AdManager;
  Timer interstitialAdsTimer;
  std::string InterstitialAdIDs;
  std::string BannerAdIDs;
  std::function<void()> _OnComplete;
  // The play requests of this run, as the player counts them (the scene wires it); a
  // banner shows from the third play on. Unset reads as no play yet.
  std::function<std::int32_t()> PlayCount;

  void InitializeAdManager();
  // Shows an interstitial when the gates allow one; `onComplete` runs exactly once: at
  // once when none is shown, otherwise (in a later frame) after it closes or fails.
  void ShowInterstitial(std::function<void()> onComplete);
  void ShowBanner();
  void HideBanner();
  void showRequestedAdID();

  // Runs and clears the stored completion (the interstitial closed or failed to open).
  void RunPendingCompletion();

 protected:
  void OnFirstActive() override;
  void OnDestroyed() override;

 private:
  KestoAds::AdManager* Manager() const;
};

}  // namespace Assets::KestoAds
