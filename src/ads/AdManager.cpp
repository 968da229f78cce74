/*
 * Drives one interstitial and one banner through the same cycle: a trigger restarts the rotation
 * at the first unit, a load asks the SDK for that unit, and a failed answer moves the index on and
 * loads again until the list runs out. Initialize must have started the SDK before a trigger loads
 * anything; until then the trigger is passed to the ads handler. GetPriorityAdsKey has to fill the
 * unit lists first, because an empty list ends a load before it reaches the SDK. Both formats
 * share one ad request, and the counters are static, so they outlast the component.
 */
#include "ads/AdManager.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <utility>

#include "ads/AdLog.h"
#include "ads/KestoAdsHandler.h"
#include "platform/services/ads/AdSdk.h"
#include "platform/services/mainthread/MainThreadQueue.h"
#include "platform/services/prefs/PreferenceStore.h"
#include "services/AnalyticsManager.h"
#include "services/NewRemoteServices.h"
#include "startup/MainThreadDispatcher.h"
#include "storage/GameConstants.h"

namespace Assets::KestoAds {

namespace ads = lumora::ads;
using Corvane::Analytics::AnalyticsManager;

namespace {

constexpr const char* kNoId = "No_ID";

// The trigger that ends up here loads nothing itself; the callback in Initialize starts both
// formats once the SDK has answered.
void AskHandlerToInitialize() {
  if (KestoAdsHandler* handler = KestoAdsHandler::Instance.Get()) {
    handler->InitializeAdManager();
  } else {
    AdLog("No ad handler yet; initialisation waits for the next trigger");
  }
}

// The one rotation through a prioritised unit list, for interstitials and banners alike:
// a load starts at the first unit, each failed load moves on to the next one until the
// list is used up, and the next trigger starts at the first unit again.
std::optional<std::string> UnitAt(const char* kind, const std::vector<std::string>& units,
                                  int index) {
  // An empty list is exhausted at index 0 already, so a trigger that comes before the lists are
  // filled only logs.
  if (index < 0 || static_cast<size_t>(index) >= units.size()) {
    AdLog(std::string(kind) + " units exhausted at index " + std::to_string(index));
    return std::nullopt;
  }
  return units[static_cast<size_t>(index)];
}

// After a failed load: moves to the next unit; true when one is left to try.
bool NextUnit(const char* kind, const std::vector<std::string>& units, int& index) {
  // The index may end one past the last unit. With two units, a failure at 0 gives 1 and true; a
  // failure at 1 gives 2 and false, and 2 stays until the next trigger resets it.
  ++index;
  if (static_cast<size_t>(index) < units.size()) return true;
  AdLog(std::string("Every ") + kind + " unit failed; waiting for the next trigger");
  return false;
}

// Out of range is a normal state here: the lists start empty, and after a used-up rotation the
// index equals the list size. Both read as kNoId.
std::string RequestedId(const std::vector<std::string>& units, int index) {
  if (index < 0 || static_cast<size_t>(index) >= units.size()) return kNoId;
  return units[static_cast<size_t>(index)];
}

}  // namespace

std::vector<std::string> AdManager::SplitUnits(const std::string& units) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    const size_t cut = units.find('$', start);
    if (cut == std::string::npos) {
      // The rest after the last '$' is always pushed, so the result has one entry more than there
      // are separators: "a$b" gives "a" and "b", "a$" gives "a" and "".
      parts.push_back(units.substr(start));
      return parts;
    }
    parts.push_back(units.substr(start, cut - start));
    start = cut + 1;
  }
}

void AdManager::ResetCounters() {
  interstitialRequestCount = 0;
  interstitialResponseCount = 0;
  interstitialShowCount = 0;
  bannerRequestCount = 0;
  bannerResponseCount = 0;
  bannerShowCount = 0;
}

void AdManager::OnCreated() {
  Instance = this;
}

void AdManager::OnFirstActive() {
  BuildRequest();
}

void AdManager::OnUpdate() {
  retiredBannerViews_.clear();
}

void AdManager::OnDestroyed() {
  if (interstitialAd) interstitialAd->Destroy();
  interstitialAd.reset();
  if (_bannerView) _bannerView->Destroy();
  // A newer manager may have taken over Instance in its own OnCreated; only the current holder
  // clears it.
  if (Instance.Get() == this) Instance.Reset();
}

// Called from both OnFirstActive and Initialize, whichever comes first; the flag keeps the extras
// from being added a second time.
void AdManager::BuildRequest() {
  if (requestBuilt_) return;
  requestBuilt_ = true;
  request.AddExtra("rdp", "1").AddExtra("npa", "1").AddExtra("max_ad_content_rating", "G");
}

void AdManager::Initialize() {
  if (!IsOnline()) {
    AdLog(" :::::::::::::::::::: ADMANAGER INITIALIZE FAILED ::::::::::::::::::::");
    AdLog("NO Internet Connection");
    return;
  }
  const std::string initializing =
      " :::::::::::::::::::: ADMANAGER INITIALIZING ::::::::::::::::::::";
  AdLog(initializing);
  AnalyticsManager::CrashLogEvent(initializing);
  // A load may be triggered before the first update; it must carry the extras all the same.
  BuildRequest();
  // Set before the SDK starts, because the event handlers change the manager's fields without any
  // locking.
  ads::AdSdk::SetRaiseAdEventsOnMainThread(true);
  // Means started, not finished. It has to be true before the callback below runs, or
  // InitializeInterstitial and InitializeBanner would go back to the handler instead of loading.
  isAdManagerInitialize = true;
  ads::AdSdk::SetRequestConfiguration(
      {ads::ChildDirectedTreatment::Yes, ads::MaxAdContentRating::G});
  lumora::Ref<AdManager> self = this;
  ads::AdSdk::Initialize([self](const ads::InitializationStatus&) {
    AdManager* manager = self.Get();
    if (!manager) return;
    AdLog("Ad SDK initialised");
    manager->InitializeInterstitial();
    manager->InitializeBanner();
  });
}

// Replaces both lists but leaves the indices alone; the next trigger resets them, and until then
// the range checks in UnitAt and RequestedId cover a shorter list.
void AdManager::GetPriorityAdsKey() {
  adUnitInterstitialArray = SplitUnits(NewRemoteServices::INTERSTITIAL_AD_UNITS);
  adUnitBannerArray = SplitUnits(NewRemoteServices::BANNER_AD_UNITS);
  isPriorityIDReady = true;
}

// --- Interstitial ---

void AdManager::InitializeInterstitial() {
  // Checked before anything changes, so an offline trigger leaves the index and the ad already
  // held as they were.
  if (!IsOnline()) return;
  currentInterstitialAdIndex = 0;
  if (isAdManagerInitialize) {
    LoadInterstitialAd();
  } else {
    AskHandlerToInitialize();
  }
}

void AdManager::LoadInterstitialAd() {
  if (interstitialAd) {
    interstitialAd->Destroy();
    interstitialAd.reset();
  }
  isInterstitialAdLoaded = false;
  // A load still on its way is superseded: its answer is dropped when it comes.
  const std::uint64_t generation = ++interstitialLoadGeneration_;
  const std::optional<std::string> next =
      UnitAt("Interstitial", adUnitInterstitialArray, currentInterstitialAdIndex);
  if (!next) return;
  const std::string unit = *next;
  AdLog("Loading interstitial ad, index " + std::to_string(currentInterstitialAdIndex) +
        ", unit: " + unit);
  lumora::Ref<AdManager> self = this;
  ads::InterstitialAd::Load(unit, request,
                            [self, generation, unit](std::shared_ptr<ads::InterstitialAd> ad,
                                                     std::optional<ads::AdError> error) {
                              AdManager* manager = self.Get();
                              // An ad that arrives for a destroyed manager or a superseded load
                              // has no owner, so it is destroyed here. Such answers are not
                              // counted.
                              if (!manager || generation != manager->interstitialLoadGeneration_) {
                                if (ad) ad->Destroy();
                                return;
                              }
                              ++interstitialRequestCount;
                              // An ad that comes together with an error is treated as a failure
                              // and destroyed further down.
                              if (ad && !error) {
                                AnalyticsManager::CrashLogEvent("Interstitial ad loaded");
                                AdLog("Interstitial ad loaded, unit: " + unit);
                                manager->interstitialAd = ad;
                                manager->isInterstitialAdLoaded = true;
                                manager->RegisterEventHandlers(ad);
                                ++interstitialResponseCount;
                                return;
                              }
                              AdLogError("Interstitial ad failed to load, unit: " + unit +
                                         (error ? " error: " + error->ToString() : std::string()));
                              AnalyticsManager::CrashLogEvent("interstitial ad failed");
                              if (ad) ad->Destroy();
                              // The retry takes a new generation and skips the connectivity check;
                              // that check belongs to the trigger, not to each unit.
                              if (NextUnit("interstitial", manager->adUnitInterstitialArray,
                                           manager->currentInterstitialAdIndex))
                                manager->LoadInterstitialAd();
                            });
}

// The handlers capture a Ref to the manager and not the ad: a shared_ptr to the ad stored in its
// own events would keep it alive for good.
void AdManager::RegisterEventHandlers(const std::shared_ptr<ads::InterstitialAd>& ad) {
  lumora::Ref<AdManager> self = this;
  ad->OnAdImpressionRecorded.Add([] { AdLog("Interstitial ad recorded an impression."); });
  ad->OnAdFullScreenContentOpened.Add([] { AdLog("Interstitial ad full screen content opened."); });
  ad->OnAdFullScreenContentClosed.Add([self] {
    AdLog("Interstitial ad full screen content closed.");
    AdManager* manager = self.Get();
    if (!manager) return;
    // Closing is itself a trigger: the replacement ad is requested before the completion is
    // queued, so it is already on its way when the caller's code goes on.
    manager->InitializeInterstitial();
    manager->InterstitialAdsCallBack();
    AnalyticsManager::LogEvent("ads", "interstitial", "closed");
  });
  ad->OnAdFullScreenContentFailed.Add([self](const ads::AdError& error) {
    AdLogError("Interstitial ad failed to open full screen content with error : " +
               error.ToString());
    AdManager* manager = self.Get();
    if (!manager) return;
    // A failed opening ends like a close, since the caller still waits for its completion.
    manager->InitializeInterstitial();
    manager->InterstitialAdsCallBack();
  });
}

// Queues the completion instead of running it inside the SDK's event. The handler is looked up
// when the action runs, so one that has gone by then is skipped.
void AdManager::InterstitialAdsCallBack() {
  auto action = [] {
    if (KestoAdsHandler* handler = KestoAdsHandler::Instance.Get()) handler->RunPendingCompletion();
  };
  if (MainThreadDispatcher::Exists()) {
    MainThreadDispatcher::Instance()->Enqueue(action, "interstitial completion");
  } else {
    // Without a dispatcher the completion must still run, and still in a later frame.
    lumora::MainThreadQueue::Shared().Post(action);
  }
}

// OnComplete is called here only when no ad is shown. When one is shown it is not kept; the close
// or failure event runs the completion held by KestoAdsHandler instead.
void AdManager::ShowInterstitial(const std::function<void()>& OnComplete) {
  AnalyticsManager::CrashLogEvent(" AdManager::ShowInterstitial-called");
  if (interstitialAd && interstitialAd->CanShowAd()) {
    HideBanner();
    auto& prefs = lumora::PreferenceStore::Shared();
    // This count is kept in the preferences across runs, unlike interstitialShowCount; a missing
    // entry reads as 0, so the first show stores 1.
    const std::int32_t shown = prefs.GetInt(GameConstants::SHOW_AD_COUNT, 0) + 1;
    (void)prefs.SetInt(GameConstants::SHOW_AD_COUNT, shown);
    AdLog("Showing interstitial ad, unit: " + interstitialAd->UnitId() +
          ", show_ad_count: " + std::to_string(shown));
    interstitialAd->Show();
    ++interstitialShowCount;
    AnalyticsManager::LogEvent("ads", "interstitial", "show");
    return;
  }
  AdLog("Interstitial ad not ready to show");
  if (OnComplete) OnComplete();
}

// --- Banner ---

void AdManager::InitializeBanner() {
  if (!IsOnline()) return;
  currentBannerAdIndex = 0;
  if (isAdManagerInitialize) {
    LoadBannerAd();
  } else {
    AskHandlerToInitialize();
  }
}

void AdManager::RetireBannerView() {
  if (!_bannerView) return;
  // Destroyed at once but not yet freed: BannerFailedToLoad reaches this point through
  // LoadBannerAd while the failing view is still raising its event.
  _bannerView->Destroy();
  // The view may be raising the event that led here; it is freed in the next update.
  retiredBannerViews_.push_back(std::move(_bannerView));
}

void AdManager::LoadBannerAd() {
  RetireBannerView();
  isBannerAdLoaded = false;
  const std::optional<std::string> next = UnitAt("Banner", adUnitBannerArray, currentBannerAdIndex);
  if (!next) return;
  const std::string unit = *next;
  AdLog("Loading banner ad, index " + std::to_string(currentBannerAdIndex) + ", unit: " + unit);
  _bannerView = std::make_unique<ads::BannerView>(
      unit, ads::AdSize::CurrentOrientationAnchoredAdaptive(ads::AdSize::kFullWidth),
      BannerPosition);
  ++bannerRequestCount;
  // Both handlers are attached before LoadAd, so that no answer can come before someone listens.
  _bannerView->OnBannerAdLoaded.Add(this, &AdManager::BannerLoaded);
  _bannerView->OnBannerAdLoadFailed.Add(this, &AdManager::BannerFailedToLoad);
  AnalyticsManager::CrashLogEvent("Loading banner ad");
  _bannerView->LoadAd(request);
  // A new banner stays hidden while it loads; ShowBanner is what makes it visible.
  _bannerView->Hide();
}

void AdManager::BannerLoaded() {
  // A repeated event for a banner still waiting to be shown is not counted again. ShowBanner
  // clears the flag, after which a further load event counts as a new response.
  if (isBannerAdLoaded) return;
  isBannerAdLoaded = true;
  AdLog("Banner ad loaded, unit: " + GetRequestedBannerAdIDs());
  ++bannerResponseCount;
}

void AdManager::BannerFailedToLoad(const ads::AdError& error) {
  AdLogError("Banner view failed to load, unit: " + GetRequestedBannerAdIDs() +
             " error: " + error.ToString());
  AnalyticsManager::CrashLogEvent("Banner view failed to load");
  if (NextUnit("banner", adUnitBannerArray, currentBannerAdIndex)) LoadBannerAd();
}

void AdManager::ShowBanner() {
  AnalyticsManager::CrashLogEvent(" AdManager::ShowBanner-called");
  isBannerAdShowing = true;
  if (_bannerView && isBannerAdLoaded) {
    // Each load is used up by one show: a second ShowBanner without a new load event neither shows
    // nor counts again.
    isBannerAdLoaded = false;
    _bannerView->Show();
    ++bannerShowCount;
    AdLog("Showing banner ad, unit: " + _bannerView->UnitId());
    AnalyticsManager::LogEvent("ads", "banner", "show");
  }
}

void AdManager::HideBanner() {
  AnalyticsManager::CrashLogEvent(" AdManager::HideBanner-called");
  // The full hide also runs before every interstitial; only a banner that was showing is
  // reported hidden.
  const bool wasShowing = isBannerAdShowing;
  isBannerAdShowing = false;
  if (_bannerView) _bannerView->Hide();
  // Hiding also fetches the next banner from the first unit, which retires the view just hidden.
  InitializeBanner();
  if (wasShowing) AnalyticsManager::LogEvent("ads", "banner", "hide");
}

// Unlike HideBanner, this keeps the loaded view, requests no new one and reports nothing to
// analytics.
void AdManager::HideBannerForInterstitialAds() {
  isBannerAdShowing = false;
  if (_bannerView) _bannerView->Hide();
}

std::string AdManager::GetRequestedInterstitialAdIDs() const {
  return RequestedId(adUnitInterstitialArray, currentInterstitialAdIndex);
}

std::string AdManager::GetRequestedBannerAdIDs() const {
  return RequestedId(adUnitBannerArray, currentBannerAdIndex);
}

void AdManager::DumpFields(nlohmann::json& node) const {
  node["interstitialShowing"] = interstitialAd && interstitialAd->IsShowing();
}

}  // namespace Assets::KestoAds
