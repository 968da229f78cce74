/*
 * Puts checks between the app's screens and an ad manager that is looked up afresh for each call.
 * A request without a manager shows no ad, yet ShowInterstitial still runs its completion, so the
 * caller's flow goes on. The completion is held both in `_OnComplete` and in the callback given to
 * the manager; whichever path runs it clears the stored copy first.
 */
#include "ads/KestoAdsHandler.h"

#include <utility>

#include "ads/AdLog.h"
#include "services/AnalyticsManager.h"
#include "services/NewRemoteServices.h"

namespace Assets::KestoAds {

using Corvane::Analytics::AnalyticsManager;

void KestoAdsHandler::OnFirstActive() {
  Instance = this;
  interstitialAdsTimer.StartTimer();
}

void KestoAdsHandler::OnDestroyed() {
  // A newer handler may have taken over Instance by now; it must stay registered.
  if (Instance.Get() == this) Instance.Reset();
}

// The reference set on this component wins over the manager's own Instance. Both can be null, so
// callers check the result.
KestoAds::AdManager* KestoAdsHandler::Manager() const {
  if (KestoAds::AdManager* manager = AdManager.Get()) return manager;
  return KestoAds::AdManager::Instance.Get();
}

void KestoAdsHandler::InitializeAdManager() {
  KestoAds::AdManager* manager = Manager();
  if (!manager) {
    AdLog("InitializeAdManager: no ad manager");
    return;
  }
  if (manager->isAdManagerInitialize) return;
  manager->GetPriorityAdsKey();
  manager->Initialize();
}

void KestoAdsHandler::ShowInterstitial(std::function<void()> onComplete) {
  _OnComplete = onComplete;
  AdLog("KestoAdsHandler::ShowInterstitial called");
  AnalyticsManager::CrashLogEvent(" KestoAdsHandler::ShowInterstitial-Called");

  KestoAds::AdManager* manager = Manager();
  const bool gateOpen =
      interstitialAdsTimer.IsTimerDone(NewRemoteServices::AD_BUFFER_PERIOD) && IsOnline();
  if (gateOpen && manager && manager->isInterstitialAdLoaded) {
    // The completion runs once: from AdManager at once, or after the ad closes or fails.
    lumora::Ref<KestoAdsHandler> self = this;
    // The callback holds a Ref, not `this`, because the handler may be gone when the ad closes.
    // `_OnComplete` is cleared before `onComplete` runs, so a new request made inside it keeps its
    // own stored completion.
    manager->ShowInterstitial([self, onComplete] {
      if (KestoAdsHandler* handler = self.Get()) handler->_OnComplete = nullptr;
      if (onComplete) onComplete();
    });
    interstitialAdsTimer.StartTimer();
    return;
  }
  if (gateOpen && manager) {
    AdLog("No interstitial loaded; loading again from the first unit");
    manager->InitializeInterstitial();
  }
  // Run now and forget it, so a later close cannot run it a second time.
  _OnComplete = nullptr;
  if (onComplete) onComplete();
}

void KestoAdsHandler::RunPendingCompletion() {
  // Moved out and cleared before the call: the completion may itself request an interstitial, and
  // clearing afterwards would drop the newly stored one.
  std::function<void()> completion = std::move(_OnComplete);
  _OnComplete = nullptr;
  if (completion) completion();
}

void KestoAdsHandler::ShowBanner() {
  AdLog("KestoAdsHandler::ShowBanner called");
  KestoAds::AdManager* manager = Manager();
  if (!manager || !manager->isBannerAdLoaded) return;
  if (!PlayCount || PlayCount() < 2) return;
  if (!IsOnline()) return;
  AnalyticsManager::CrashLogEvent(" KestoAdsHandler::ShowBanner - Called");
  manager->ShowBanner();
}

void KestoAdsHandler::HideBanner() {
  AdLog("KestoAdsHandler::HideBanner called");
  AnalyticsManager::CrashLogEvent(" KestoAdsHandler::HideBanner - Called");
  KestoAds::AdManager* manager = Manager();
  if (manager && manager->isBannerAdShowing) manager->HideBanner();
}

void KestoAdsHandler::showRequestedAdID() {
  KestoAds::AdManager* manager = Manager();
  if (!manager) return;
  // These are copies taken now; they go stale until the next call, and stay as they were when
  // there is no manager.
  InterstitialAdIDs = manager->GetRequestedInterstitialAdIDs();
  BannerAdIDs = manager->GetRequestedBannerAdIDs();
}

}  // namespace Assets::KestoAds
