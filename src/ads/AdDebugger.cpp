/*
 * Shows the requested ad unit ids and the ad counters in a debug window. Enabling the component
 * subscribes its draw method to the shared debug-draw event and disabling it unsubscribes, with
 * one token recording which state it is in. Each pass that gets through the checks calls the
 * handler's showRequestedAdID before reading its id strings, then formats them with AdManager's
 * static counters.
 */
#include "ads/AdDebugger.h"

#include "ads/AdManager.h"
#include "ads/KestoAdsHandler.h"
#include "platform/render/DebugDraw.h"
#include "platform/services/prefs/PreferenceStore.h"
#include "storage/GameConstants.h"

namespace Assets::KestoAds {

std::string AdDebugger::OverlayText(const std::string& interstitialId,
                                    const std::string& bannerId) {
  using M = AdManager;
  return "Inter ID :" + interstitialId + ",\n" +  //
         "Banner ID :" + bannerId + ",\n" +       //
         "Interstitial Request Count :" + std::to_string(M::interstitialRequestCount) + ",\n" +
         "Banner Request Count :" + std::to_string(M::bannerRequestCount) + ",\n" +
         "Interstitial Response Count :" + std::to_string(M::interstitialResponseCount) + ",\n" +
         "Banner Response Count :" + std::to_string(M::bannerResponseCount) + ",\n" +
         "Interstitial Show Count :" + std::to_string(M::interstitialShowCount) + ",\n" +
         "Banner Show Count :" + std::to_string(M::bannerShowCount);
}

void AdDebugger::OnEnabled() {
  // A token of 0 means not subscribed, so a repeated enable adds no second handler.
  if (drawToken_ == 0)
    drawToken_ = lumora::render::DebugDraw::Shared().OnDraw().Add(this, &AdDebugger::DrawOverlay);
}

void AdDebugger::OnDisabled() {
  if (drawToken_ != 0) lumora::render::DebugDraw::Shared().OnDraw().Remove(drawToken_);
  // Back to 0 so that the next enable subscribes again.
  drawToken_ = 0;
}

void AdDebugger::DrawOverlay() {
  AdManager* manager = AdManager::Instance.Get();
  if (!manager || !manager->isPriorityIDReady) return;
  // The switch is the key's presence in the store; its value is not read here.
  if (!lumora::PreferenceStore::Shared().Has(GameConstants::APP_LOGEVENT)) return;
  KestoAdsHandler* handler = KestoAdsHandler::Instance.Get();
  if (!handler) return;
  handler->showRequestedAdID();
  auto& draw = lumora::render::DebugDraw::Shared();
  draw.BeginWindow({50, 50, boxSize.x, boxSize.y}, "Interstitial && Banner IDS");
  draw.Label({30, 30, textSize.x, textSize.y},
             OverlayText(handler->InterstitialAdIDs, handler->BannerAdIDs),
             lumora::render::Color::White(), fontsize);
  draw.EndWindow();
}

}  // namespace Assets::KestoAds
