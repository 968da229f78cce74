// AdManager: the app's side of the ad layer. It initialises the SDK for child-directed
// traffic, holds one interstitial and one banner, moves down the remote unit lists
// whenever a load fails, and keeps the counters that the debug overlay shows.
//
// Thread: main only; the SDK is asked to raise its events on the main thread. Lifecycle:
// one component for the whole run (kept across scene loads), reachable through Instance
// from its creation on.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/Component.h"
#include "platform/runtime/Object.h"
#include "platform/services/ads/AdTypes.h"
#include "platform/services/ads/BannerView.h"
#include "platform/services/ads/InterstitialAd.h"

namespace Assets::KestoAds {

class AdManager : public lumora::Component {
 public:
  static inline lumora::Ref<AdManager> Instance;

  // Counters of this run, shown by the debug overlay only.
  static inline std::int32_t interstitialRequestCount = 0;
  static inline std::int32_t interstitialResponseCount = 0;
  static inline std::int32_t interstitialShowCount = 0;
  static inline std::int32_t bannerRequestCount = 0;
  static inline std::int32_t bannerResponseCount = 0;
  static inline std::int32_t bannerShowCount = 0;

  bool isBannerAdShowing = false;
  bool isAdManagerInitialize = false;
  lumora::ads::AdPosition BannerPosition = lumora::ads::AdPosition::Bottom;
  std::shared_ptr<lumora::ads::InterstitialAd> interstitialAd;
  std::vector<std::string> adUnitInterstitialArray;
  int currentInterstitialAdIndex = 0;
  bool isInterstitialAdLoaded = false;
  std::unique_ptr<lumora::ads::BannerView> _bannerView;
  std::vector<std::string> adUnitBannerArray;
  int currentBannerAdIndex = 0;
  bool isBannerAdLoaded = false;
  lumora::ads::AdRequest request;
  bool isPriorityIDReady = false;

  // Splits a unit list at every '$', keeping empty entries ("" gives one empty entry).
  static std::vector<std::string> SplitUnits(const std::string& units);

  void Initialize();
  void GetPriorityAdsKey();

  void InitializeInterstitial();
  void LoadInterstitialAd();
  void RegisterEventHandlers(const std::shared_ptr<lumora::ads::InterstitialAd>& ad);
  void InterstitialAdsCallBack();
  void ShowInterstitial(const std::function<void()>& OnComplete);

  void InitializeBanner();
  void LoadBannerAd();
  void BannerLoaded();
  void ShowBanner();
  void HideBanner();
  void HideBannerForInterstitialAds();
  bool IsBannerActive() const { return isBannerAdShowing; }

  std::string GetRequestedInterstitialAdIDs() const;
  std::string GetRequestedBannerAdIDs() const;

  // Puts the six counters back to 0 (a new run).
  static void ResetCounters();

  // "interstitialShowing": a full-screen ad covers the screen now.
  void DumpFields(nlohmann::json& node) const override;

 protected:
  void OnCreated() override;
  void OnFirstActive() override;
  void OnUpdate() override;
  void OnDestroyed() override;

 private:
  void BuildRequest();
  void BannerFailedToLoad(const lumora::ads::AdError& error);
  void RetireBannerView();

  bool requestBuilt_ = false;
  // Tells the answer of the latest interstitial load from those of loads it replaced.
  std::uint64_t interstitialLoadGeneration_ = 0;
  // Views replaced inside one of their own events live on until the next update.
  std::vector<std::unique_ptr<lumora::ads::BannerView>> retiredBannerViews_;
};

}  // namespace Assets::KestoAds
