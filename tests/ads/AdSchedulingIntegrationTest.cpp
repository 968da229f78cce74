// Ad scheduling on a virtual-clock engine against an ad server on loopback that fills some
// units and has no fill for the others.
#include <httplib.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ads/AdDebugger.h"
#include "ads/AdManager.h"
#include "ads/KestoAdsHandler.h"
#include "platform/core/Log.h"
#include "platform/render/DebugDraw.h"
#include "platform/render/SdlRenderer.h"
#include "platform/runtime/Node.h"
#include "platform/services/ads/AdSdk.h"
#include "platform/services/cloud/Analytics.h"
#include "platform/services/image/Image.h"
#include "platform/services/mainthread/MainThreadQueue.h"
#include "platform/services/prefs/PreferenceStore.h"
#include "platform/services/settings/Settings.h"
#include "platform/services/system/SystemActions.h"
#include "platform/ui/Graphic.h"
#include "playback/VideoPlayerDataManager.h"
#include "services/NewRemoteServices.h"
#include "startup/GameInitializer.h"
#include "startup/MainThreadDispatcher.h"
#include "startup/TheAllMotherOfInit.h"
#include "support/AppStorage.h"
#include "support/LoopbackServer.h"
#include "support/UiFixture.h"

namespace Assets::KestoAds {
namespace {

using lumora::Node;
using lumora::PreferenceStore;
namespace ads = lumora::ads;
namespace render = lumora::render;

constexpr int kWidth = 480, kHeight = 270;
constexpr const char* kUnitsPath = "/ads/units/";
// What every request must carry: the child-directed flags, then the extras in order.
constexpr const char* kChildDirectedQuery =
    "child_directed=1&max_rating=G&rdp=1&npa=1&max_ad_content_rating=G";

class AdScheduling : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.Start());
    server_.SetBody("/online.txt", "ok\n");
    server_.SetBody("/offline.txt", "down");
    server_.SetFaults("/offline.txt", lumora::test::RouteFaults{.status = 503});
    render::Image picture(32, 16);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 32; ++x)
        picture.At(x, y)[1] = picture.At(x, y)[3] = 255;
    server_.SetBody("/creative.png", lumora::EncodePng(picture).value(), "image/png");
    const std::string creative = R"({"image": ")" + server_.Url("/creative.png") +
                                 R"(", "click": "https://lumora.example/house-ad"})";
    server_.SetHandler(std::string(kUnitsPath) + "*",
                       [this, creative](const httplib::Request& req, httplib::Response& res) {
                         const std::string unit = req.path.substr(std::string(kUnitsPath).size());
                         // Units named "slow-..." answer late, so loads can overlap.
                         if (unit.rfind("slow-", 0) == 0)
                           std::this_thread::sleep_for(std::chrono::milliseconds(300));
                         std::lock_guard<std::mutex> lock(fillsLock_);
                         if (fills_.count(unit)) {
                           res.set_content(creative, "application/json");
                         } else {
                           res.status = 204;
                         }
                       });

    auto renderer = render::SdlRenderer::CreateOffscreen(kWidth, kHeight);
    ASSERT_TRUE(renderer) << renderer.message();
    bench_ = std::make_unique<lumora::test::UiBench>(std::move(*renderer));
    Node* back = bench_->Rect("Back", nullptr, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    back->AddComponent<lumora::ui::Image>()->color = {0, 0, 1, 1};
    bench_->engine().InputPhase().Add([this] { client_.Poll(); });
    lumora::MainThreadQueue::Shared().Clear();
    queue_ = lumora::MainThreadQueue::Shared().AttachTo(bench_->engine());
    lumora::system::SetHeadless(true);
    ads::AdSdk::Reset();
    ads::AdSdk::UseHttpClient(client_);
    ASSERT_TRUE(lumora::Settings::Global().Set(lumora::setting::kAdServerUrl, server_.Url("/ads")));

    NewRemoteServices::ResetToBuiltInDefaults();
    // A remote value shorter than the built-in one keeps the virtual frames few.
    NewRemoteServices::AD_BUFFER_PERIOD = 10;
    SetOnline(true);
    VideoPlayerDataManager::videoPlayCount = 0;
    AdManager::ResetCounters();

    Node* node = Node::Create("AdServices");
    node->AddComponent<Corvane::Common::GameInitializer>();
    node->AddComponent<MainThreadDispatcher>();
    manager_ = node->AddComponent<AdManager>();
    handler_ = node->AddComponent<KestoAdsHandler>();
    handler_->AdManager = manager_;
    handler_->PlayCount = [] { return VideoPlayerDataManager::videoPlayCount; };
    debugger_ = node->AddComponent<AdDebugger>();
    bench_->Frame();
  }

  void TearDown() override {
    queue_.Detach();
    bench_.reset();
    MainThreadDispatcher::Drain();
    server_.Stop();
    ads::AdSdk::Reset();
    lumora::Settings::Global().ResetToDefaults();
    NewRemoteServices::ResetToBuiltInDefaults();
    VideoPlayerDataManager::videoPlayCount = 0;
    Corvane::Analytics::AnalyticsManager::isCloudServicesInitialized = false;
    lumora::cloud::Analytics::Shared().Stop();
  }

  void Fill(std::set<std::string> units) {
    std::lock_guard<std::mutex> lock(fillsLock_);
    fills_ = std::move(units);
  }
  void SetUnits(const std::string& interstitial, const std::string& banner) {
    NewRemoteServices::INTERSTITIAL_AD_UNITS = interstitial;
    NewRemoteServices::BANNER_AD_UNITS = banner;
  }
  void SetOnline(bool online) {
    NewRemoteServices::INTERNET_CHECK_URL = server_.Url(online ? "/online.txt" : "/offline.txt");
  }

  bool RunUntil(const std::function<bool()>& done, int maxFrames = 4000) {
    for (int i = 0; i < maxFrames && !done(); ++i) {
      bench_->Frame();
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return done();
  }
  // Frames for a quarter of a second of real time, so a stray request would have come.
  void Settle() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(250);
    while (std::chrono::steady_clock::now() < until) {
      bench_->Frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  void PassBufferPeriod() { bench_->engine().Advance(NewRemoteServices::AD_BUFFER_PERIOD + 1); }

  // The unit ids requested so far for `format` ("interstitial" or "banner"), in order;
  // every one of those requests must carry the child-directed flags and the extras.
  std::vector<std::string> Requested(const std::string& format) {
    std::vector<std::string> units;
    for (const auto& r : server_.Requests()) {
      if (r.path.rfind(kUnitsPath, 0) != 0) continue;
      EXPECT_NE(r.query.find(kChildDirectedQuery), std::string::npos) << r.target;
      if (r.query.find("format=" + format + "&") != 0) continue;
      units.push_back(r.path.substr(std::string(kUnitsPath).size()));
    }
    return units;
  }

  bool BothLoaded() const { return manager_->isInterstitialAdLoaded && manager_->isBannerAdLoaded; }

  // A play request as the playback coordinator makes it: the banner is asked for in the
  // completion, and the play count rises after the call returns.
  void Play(int& completions) {
    handler_->ShowInterstitial([this, &completions] {
      ++completions;
      handler_->ShowBanner();
    });
    ++VideoPlayerDataManager::videoPlayCount;
  }

  lumora::test::AppStorage storage_;
  lumora::test::LoopbackServer server_;
  lumora::HttpClient client_;
  std::unique_ptr<lumora::test::UiBench> bench_;
  lumora::MainThreadQueue::Attachment queue_;
  std::mutex fillsLock_;
  std::set<std::string> fills_;
  AdManager* manager_ = nullptr;
  KestoAdsHandler* handler_ = nullptr;
  AdDebugger* debugger_ = nullptr;
};

TEST(AdUnitLists, SplitAtEveryDollarKeepingEmptyEntries) {
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"", {""}},        {"a", {"a"}},      {"acct/1$/123/path", {"acct/1", "/123/path"}},
      {"a$", {"a", ""}}, {"$a", {"", "a"}}, {"a$$b", {"a", "", "b"}},
  };
  for (const auto& [text, parts] : cases)
    EXPECT_EQ(AdManager::SplitUnits(text), parts) << '"' << text << '"';
}

TEST_F(AdScheduling, RotatesDownBothListsToTheFirstUnitWithAFill) {
  lumora::ScopedLogCapture log;
  SetUnits("i1$i2$i3", "b1$/99/b2$b3");
  Fill({"i2", "/99/b2", "i3", "b3"});
  handler_->InitializeAdManager();
  EXPECT_TRUE(manager_->isAdManagerInitialize);
  EXPECT_EQ(ads::AdSdk::GetRequestConfiguration().childDirectedTreatment,
            ads::ChildDirectedTreatment::Yes);
  EXPECT_EQ(ads::AdSdk::GetRequestConfiguration().maxAdContentRating, ads::MaxAdContentRating::G);
  ASSERT_TRUE(RunUntil([&] { return BothLoaded(); }));
  Settle();

  EXPECT_EQ(Requested("interstitial"), (std::vector<std::string>{"i1", "i2"}));
  EXPECT_EQ(Requested("banner"), (std::vector<std::string>{"b1", "/99/b2"}));
  EXPECT_EQ(manager_->request.Extras(),
            (std::vector<std::pair<std::string, std::string>>{
                {"rdp", "1"}, {"npa", "1"}, {"max_ad_content_rating", "G"}}));
  EXPECT_EQ(manager_->GetRequestedInterstitialAdIDs(), "i2");
  EXPECT_EQ(manager_->GetRequestedBannerAdIDs(), "/99/b2");
  EXPECT_EQ(AdManager::interstitialRequestCount, 2);
  EXPECT_EQ(AdManager::interstitialResponseCount, 1);
  EXPECT_EQ(AdManager::bannerRequestCount, 2);
  EXPECT_EQ(AdManager::bannerResponseCount, 1);
  ASSERT_TRUE(manager_->_bannerView);
  EXPECT_FALSE(manager_->_bannerView->IsVisible()) << "a banner always loads hidden";
  EXPECT_FALSE(manager_->isBannerAdShowing);

  for (const char* crumb : {" :::::::::::::::::::: ADMANAGER INITIALIZING ::::::::::::::::::::",
                            "interstitial ad failed", "Interstitial ad loaded", "Loading banner ad",
                            "Banner view failed to load"})
    EXPECT_TRUE(log->Contains(crumb)) << crumb;
  bool tagged = false;
  for (const auto& line : log->Lines())
    tagged |= line.tag == "AdsTag";
  EXPECT_TRUE(tagged) << "ad lines go out under the ad tag";
}

TEST_F(AdScheduling, ExhaustedListsStopRequestingAndShowNoId) {
  struct Case {
    std::string units;
    size_t requests;  // all fail
  };
  for (const Case& c : {Case{"", 1}, Case{"x1$", 2}, Case{"x1$x2$x3", 3}}) {
    SCOPED_TRACE('"' + c.units + '"');
    server_.ClearRecords();
    AdManager::ResetCounters();
    SetUnits(c.units, c.units);
    manager_->GetPriorityAdsKey();
    if (!manager_->isAdManagerInitialize) {
      manager_->Initialize();
    } else {
      manager_->InitializeInterstitial();
      manager_->InitializeBanner();
    }
    ASSERT_TRUE(RunUntil([&] {
      return AdManager::interstitialRequestCount == static_cast<int>(c.requests) &&
             manager_->currentBannerAdIndex == static_cast<int>(c.requests);
    }));
    Settle();
    EXPECT_EQ(AdManager::interstitialRequestCount, static_cast<int>(c.requests));
    EXPECT_EQ(AdManager::interstitialResponseCount, 0);
    EXPECT_EQ(AdManager::bannerRequestCount, static_cast<int>(c.requests));
    EXPECT_EQ(AdManager::bannerResponseCount, 0);
    EXPECT_FALSE(manager_->isInterstitialAdLoaded);
    EXPECT_FALSE(manager_->isBannerAdLoaded);
    EXPECT_EQ(manager_->GetRequestedInterstitialAdIDs(), "No_ID");
    EXPECT_EQ(manager_->GetRequestedBannerAdIDs(), "No_ID");

    // Past the end a load makes no request and holds nothing.
    const int before = server_.TotalRequests();
    manager_->LoadInterstitialAd();
    manager_->LoadBannerAd();
    Settle();
    EXPECT_EQ(server_.TotalRequests(), before);
    EXPECT_EQ(AdManager::bannerRequestCount, static_cast<int>(c.requests));
    EXPECT_FALSE(manager_->isInterstitialAdLoaded);
    EXPECT_FALSE(manager_->_bannerView);
  }
}

TEST_F(AdScheduling, InitialisationOfflineSetsNothingAndALaterTriggerTriesAgain) {
  lumora::ScopedLogCapture log;
  SetUnits("i1", "b1");
  Fill({"i1", "b1"});
  SetOnline(false);
  handler_->InitializeAdManager();
  EXPECT_TRUE(
      log->Contains(" :::::::::::::::::::: ADMANAGER INITIALIZE FAILED ::::::::::::::::::::"));
  EXPECT_TRUE(log->Contains("NO Internet Connection"));
  EXPECT_FALSE(manager_->isAdManagerInitialize);
  EXPECT_FALSE(ads::AdSdk::IsInitialized());
  // Offline, a load trigger does nothing at all.
  manager_->currentInterstitialAdIndex = 3;
  manager_->InitializeInterstitial();
  EXPECT_EQ(manager_->currentInterstitialAdIndex, 3);
  Settle();
  EXPECT_EQ(server_.TotalRequests(), server_.RequestCount("/offline.txt"));

  // Online again, a load trigger goes back through the handler and initialises.
  SetOnline(true);
  manager_->InitializeBanner();
  EXPECT_TRUE(manager_->isAdManagerInitialize);
  ASSERT_TRUE(RunUntil([&] { return BothLoaded(); }));

  // Once initialised, the handler neither initialises again nor re-reads the lists.
  log->Clear();
  SetUnits("other", "other");
  handler_->InitializeAdManager();
  EXPECT_EQ(manager_->adUnitInterstitialArray, std::vector<std::string>{"i1"});
  EXPECT_EQ(manager_->adUnitBannerArray, std::vector<std::string>{"b1"});
  EXPECT_FALSE(log->Contains("ADMANAGER INITIALIZING"));
}

TEST_F(AdScheduling, ShowRequestsThatGetNoInterstitialRunTheCompletionAtOnce) {
  SetUnits("i1$i2", "b1");
  Fill({"i2", "b1"});
  handler_->InitializeAdManager();
  ASSERT_TRUE(RunUntil([&] { return BothLoaded(); }));
  Settle();
  int completions = 0;
  auto complete = [&] { ++completions; };

  // Within the buffer period from the handler's start.
  handler_->ShowInterstitial(complete);
  EXPECT_EQ(completions, 1);
  EXPECT_FALSE(handler_->_OnComplete);

  // Offline after the buffer period: the held ad stays, nothing is loaded.
  PassBufferPeriod();
  SetOnline(false);
  handler_->ShowInterstitial(complete);
  EXPECT_EQ(completions, 2);
  Settle();
  EXPECT_EQ(Requested("interstitial").size(), 2u);
  EXPECT_TRUE(manager_->isInterstitialAdLoaded);
  EXPECT_EQ(AdManager::interstitialShowCount, 0);

  // Gate open with nothing loaded (every unit failed): a fresh load from the first unit.
  SetOnline(true);
  Fill({"b1"});
  manager_->InitializeInterstitial();
  ASSERT_TRUE(RunUntil([&] { return AdManager::interstitialRequestCount == 4; }));
  ASSERT_FALSE(manager_->isInterstitialAdLoaded);
  server_.ClearRecords();
  Fill({"i1", "b1"});
  handler_->ShowInterstitial(complete);
  EXPECT_EQ(completions, 3);
  ASSERT_TRUE(RunUntil([&] { return manager_->isInterstitialAdLoaded; }));
  EXPECT_EQ(Requested("interstitial"), std::vector<std::string>{"i1"});
  EXPECT_EQ(AdManager::interstitialShowCount, 0);

  Settle();
  EXPECT_EQ(completions, 3) << "no completion runs twice";
}

TEST_F(AdScheduling, BannerGatesAndCounters) {
  lumora::ScopedLogCapture log;
  Corvane::Analytics::AnalyticsManager::isCloudServicesInitialized =
      true;  // analytics events are logged
  SetUnits("none", "b1");
  Fill({"b1"});
  handler_->InitializeAdManager();
  ASSERT_TRUE(RunUntil([&] { return manager_->isBannerAdLoaded; }));

  // Hiding while nothing shows does nothing: no reload.
  handler_->HideBanner();
  EXPECT_FALSE(log->Contains(" AdManager::HideBanner-called"));
  EXPECT_FALSE(log->Contains("ads<--->banner<--->hide"));
  Settle();
  EXPECT_EQ(AdManager::bannerRequestCount, 1);
  EXPECT_TRUE(manager_->isBannerAdLoaded);

  // A refresh of a loaded, unshown banner is not a new response.
  const int fetches = server_.RequestCount("/creative.png");
  manager_->_bannerView->Refresh();
  ASSERT_TRUE(RunUntil([&] { return server_.RequestCount("/creative.png") > fetches; }));
  Settle();
  EXPECT_EQ(AdManager::bannerResponseCount, 1);

  // The first two plays get no banner, and neither does an offline device.
  for (int plays : {0, 1}) {
    VideoPlayerDataManager::videoPlayCount = plays;
    handler_->ShowBanner();
    EXPECT_FALSE(manager_->isBannerAdShowing) << plays;
  }
  VideoPlayerDataManager::videoPlayCount = 2;
  SetOnline(false);
  handler_->ShowBanner();
  EXPECT_FALSE(manager_->isBannerAdShowing);

  SetOnline(true);
  handler_->ShowBanner();
  EXPECT_TRUE(manager_->isBannerAdShowing);
  EXPECT_TRUE(manager_->IsBannerActive());
  EXPECT_FALSE(manager_->isBannerAdLoaded);
  EXPECT_TRUE(manager_->_bannerView->IsVisible());
  EXPECT_EQ(AdManager::bannerShowCount, 1);
  EXPECT_EQ(log->Count("ads<--->banner<--->show"), 1u);

  // Once shown, a refresh counts as a new response.
  const int shownFetches = server_.RequestCount("/creative.png");
  manager_->_bannerView->Refresh();
  ASSERT_TRUE(RunUntil([&] { return AdManager::bannerResponseCount == 2; }));
  EXPECT_GT(server_.RequestCount("/creative.png"), shownFetches);

  // Hiding for an interstitial hides without a reload; the full hide reloads.
  manager_->HideBannerForInterstitialAds();
  EXPECT_FALSE(manager_->isBannerAdShowing);
  EXPECT_FALSE(manager_->_bannerView->IsVisible());
  EXPECT_EQ(AdManager::bannerRequestCount, 1);
  handler_->ShowBanner();
  ASSERT_TRUE(manager_->isBannerAdShowing);
  handler_->HideBanner();
  EXPECT_FALSE(manager_->isBannerAdShowing);
  EXPECT_EQ(AdManager::bannerRequestCount, 2);
  EXPECT_EQ(log->Count("ads<--->banner<--->hide"), 1u);
  ASSERT_TRUE(RunUntil([&] { return manager_->isBannerAdLoaded; }));
  EXPECT_FALSE(manager_->_bannerView->IsVisible());
}

TEST_F(AdScheduling, ALoadStartedAgainDropsTheAnswerOfTheLoadItReplaced) {
  SetUnits("slow-1$i2", "b1");
  Fill({"i2", "b1"});
  handler_->InitializeAdManager();
  ASSERT_TRUE(RunUntil([&] { return Requested("interstitial").size() == 1; }));
  // A gated show request finding nothing loaded starts again while the first load waits.
  manager_->InitializeInterstitial();
  ASSERT_TRUE(RunUntil([&] { return manager_->isInterstitialAdLoaded; }));
  Settle();
  Settle();
  EXPECT_EQ(Requested("interstitial"), (std::vector<std::string>{"slow-1", "slow-1", "i2"}));
  EXPECT_EQ(AdManager::interstitialRequestCount, 2) << "one answer for each live request";
  EXPECT_TRUE(manager_->isInterstitialAdLoaded);
  EXPECT_EQ(manager_->GetRequestedInterstitialAdIDs(), "i2");
}

TEST_F(AdScheduling, AnInterstitialThatFailsToOpenStillCompletesAndLoadsAgain) {
  lumora::ScopedLogCapture log;
  SetUnits("i1", "b1");
  Fill({"i1", "b1"});
  handler_->InitializeAdManager();
  ASSERT_TRUE(RunUntil([&] { return BothLoaded(); }));
  // Another full-screen ad on screen keeps ours from opening.
  std::shared_ptr<ads::InterstitialAd> other;
  ads::InterstitialAd::Load("i1", manager_->request,
                            [&](std::shared_ptr<ads::InterstitialAd> ad,
                                std::optional<ads::AdError>) { other = std::move(ad); });
  ASSERT_TRUE(RunUntil([&] { return other != nullptr; }));
  PassBufferPeriod();  // before the other ad shows, so its frames stay few
  other->Show();
  server_.ClearRecords();

  int completions = 0;
  Play(completions);
  EXPECT_EQ(completions, 0);
  ASSERT_TRUE(RunUntil([&] { return completions == 1; }));
  EXPECT_TRUE(log->Contains(lumora::LogLevel::Error,
                            "Interstitial ad failed to open full screen content with error : "));
  ASSERT_TRUE(RunUntil([&] { return manager_->isInterstitialAdLoaded; }));
  EXPECT_EQ(Requested("interstitial"), std::vector<std::string>{"i1"}) << "a fresh load";
  EXPECT_FALSE(handler_->interstitialAdsTimer.IsTimerDone(NewRemoteServices::AD_BUFFER_PERIOD));
  Settle();
  EXPECT_EQ(completions, 1);
  other->Close();
}

// Start-up to the interstitial's close, as the screens drive it in a run.
TEST_F(AdScheduling, ARunFromStartUpToTheFirstInterstitialAndTheBannerAfterIt) {
  lumora::ScopedLogCapture log;
  Corvane::Analytics::AnalyticsManager::isCloudServicesInitialized =
      true;  // analytics events are logged
  // The built-in lists, with fills for units 2 and 4 as the sample library has them.
  NewRemoteServices::ResetToBuiltInDefaults();
  EXPECT_FLOAT_EQ(NewRemoteServices::AD_BUFFER_PERIOD, 60);
  SetOnline(true);
  const auto interstitialUnits = AdManager::SplitUnits(NewRemoteServices::INTERSTITIAL_AD_UNITS);
  const auto bannerUnits = AdManager::SplitUnits(NewRemoteServices::BANNER_AD_UNITS);
  ASSERT_EQ(interstitialUnits.size(), 5u);
  ASSERT_EQ(bannerUnits.size(), 5u);
  Fill({interstitialUnits[1], interstitialUnits[3], bannerUnits[1], bannerUnits[3]});

  // 1-2: the handler's timer runs since its start; the catalogue triggers initialisation,
  // which loads one interstitial and one hidden banner.
  handler_->InitializeAdManager();
  ASSERT_TRUE(RunUntil([&] { return BothLoaded(); }));
  EXPECT_EQ(Requested("interstitial"),
            (std::vector<std::string>{interstitialUnits[0], interstitialUnits[1]}));
  EXPECT_EQ(Requested("banner"), (std::vector<std::string>{bannerUnits[0], bannerUnits[1]}));

  // 3: plays within the buffer period: completions at once; the banner from the third.
  int completions = 0;
  Play(completions);
  Play(completions);
  EXPECT_EQ(completions, 2);
  EXPECT_FALSE(manager_->isBannerAdShowing);
  EXPECT_EQ(AdManager::bannerShowCount, 0);
  Play(completions);
  EXPECT_EQ(completions, 3);
  EXPECT_TRUE(manager_->isBannerAdShowing);
  EXPECT_TRUE(manager_->_bannerView->IsVisible());
  EXPECT_EQ(AdManager::bannerShowCount, 1);
  EXPECT_EQ(AdManager::interstitialShowCount, 0);

  // 4: back from the video panel hides the banner and loads a new one, hidden.
  handler_->HideBanner();
  EXPECT_FALSE(manager_->isBannerAdShowing);
  ASSERT_TRUE(RunUntil([&] { return manager_->isBannerAdLoaded; }));
  EXPECT_FALSE(manager_->_bannerView->IsVisible());
  EXPECT_EQ(AdManager::bannerRequestCount, 4);

  // 5: after the buffer period a play hides the banner (reloading it), shows the
  // interstitial and restarts the timer; its completion waits for the close.
  PassBufferPeriod();
  Play(completions);
  EXPECT_EQ(completions, 3);
  ASSERT_TRUE(manager_->interstitialAd);
  EXPECT_TRUE(manager_->interstitialAd->IsShowing());
  EXPECT_EQ(AdManager::interstitialShowCount, 1);
  EXPECT_EQ(PreferenceStore::Shared().GetInt("show_ad_count"), 1);
  EXPECT_EQ(log->Count("ads<--->interstitial<--->show"), 1u);
  EXPECT_FALSE(handler_->interstitialAdsTimer.IsTimerDone(NewRemoteServices::AD_BUFFER_PERIOD));
  EXPECT_EQ(AdManager::bannerRequestCount, 5) << "the hide before the show reloads the banner";
  // Only the hide of step 4 found a banner showing; the one before the interstitial did not.
  EXPECT_EQ(log->Count("ads<--->banner<--->hide"), 1u);
  ASSERT_TRUE(RunUntil([&] { return manager_->isBannerAdLoaded; }));
  EXPECT_FALSE(manager_->_bannerView->IsVisible());

  // 6: the close loads the next interstitial and runs the completion in a later frame;
  // the play count has risen meanwhile, so the new banner shows.
  server_.ClearRecords();
  manager_->interstitialAd->Close();
  EXPECT_EQ(completions, 3);
  ASSERT_TRUE(RunUntil([&] { return completions == 4; }));
  EXPECT_TRUE(manager_->isBannerAdShowing);
  EXPECT_EQ(AdManager::bannerShowCount, 2);
  ASSERT_TRUE(RunUntil([&] { return manager_->isInterstitialAdLoaded; }));
  EXPECT_EQ(Requested("interstitial"),
            (std::vector<std::string>{interstitialUnits[0], interstitialUnits[1]}));
  Settle();
  EXPECT_EQ(completions, 4) << "the completion runs exactly once";
  EXPECT_EQ(AdManager::interstitialRequestCount, 4);
  EXPECT_EQ(AdManager::interstitialResponseCount, 2);
  EXPECT_EQ(AdManager::interstitialShowCount, 1);
  EXPECT_EQ(log->Count("ads<--->interstitial<--->closed"), 1u);

  // The next play within the new buffer period gets no interstitial.
  Play(completions);
  EXPECT_EQ(completions, 5);
  EXPECT_EQ(AdManager::interstitialShowCount, 1);
}

TEST_F(AdScheduling, OverlayShowsTheIdsAndCountersWhileTheLogSwitchIsOn) {
  debugger_->boxSize = {380, 200};
  debugger_->textSize = {340, 150};
  debugger_->fontsize = 12;
  SetUnits("i1$i2", "b1");
  Fill({"i2", "b1"});
  auto& draw = render::DebugDraw::Shared();
  std::vector<render::DebugDraw::Command> drawn;
  const auto token = draw.OnDraw().Add([&] { drawn = draw.Pending(); });
  auto frame = [&] {
    bench_->Frame();
    auto image = bench_->ui().Renderer().ReadPixels();
    EXPECT_TRUE(image);
    return image ? std::move(*image) : render::Image();
  };
  auto whitePixels = [](const render::Image& image, int x0, int y0, int x1, int y1) {
    int count = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const uint8_t* p = image.At(x, y);
        if (p[0] > 200 && p[1] > 200 && p[2] > 200) ++count;
      }
    return count;
  };
  auto isBlue = [](const render::Image& image, int x, int y) {
    const uint8_t* p = image.At(x, y);
    return p[0] == 0 && p[1] == 0 && p[2] == 255;
  };

  // With the switch on but the lists not read yet, nothing is drawn.
  ASSERT_TRUE(PreferenceStore::Shared().SetInt("logs_enabled", 1));
  EXPECT_TRUE(isBlue(frame(), 60, 150));
  EXPECT_TRUE(drawn.empty());

  handler_->InitializeAdManager();
  ASSERT_TRUE(RunUntil([&] { return BothLoaded(); }));
  const render::Image shot = frame();
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(drawn[0].text, "Interstitial && Banner IDS");
  EXPECT_EQ(drawn[0].rect, (render::RectF{50, 50, 380, 200}));
  EXPECT_EQ(drawn[1].rect, (render::RectF{80, 80, 340, 150}));
  EXPECT_EQ(drawn[1].fontSize, 12);
  EXPECT_EQ(drawn[1].text,
            "Inter ID :i2,\nBanner ID :b1,\nInterstitial Request Count :2,\n"
            "Banner Request Count :1,\nInterstitial Response Count :1,\n"
            "Banner Response Count :1,\nInterstitial Show Count :0,\nBanner Show Count :0");
  EXPECT_FALSE(isBlue(shot, 60, 150)) << "the window covers the canvas";
  EXPECT_TRUE(isBlue(shot, 20, 20));
  EXPECT_GT(whitePixels(shot, 80, 80, 420, 230), 200) << "eight lines of white text";
  EXPECT_EQ(handler_->InterstitialAdIDs, "i2");
  EXPECT_EQ(handler_->BannerAdIDs, "b1");

  // Switch off: gone from the next frame.
  ASSERT_TRUE(PreferenceStore::Shared().Delete("logs_enabled"));
  EXPECT_TRUE(isBlue(frame(), 60, 150));
  EXPECT_TRUE(drawn.empty());
  draw.OnDraw().Remove(token);
}

}  // namespace
}  // namespace Assets::KestoAds
