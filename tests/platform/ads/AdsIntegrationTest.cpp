/*
 * Drives the ad SDK against a loopback ad server and checks what is requested, drawn, tapped and
 * reported. The fixture ties an HTTP client, the main-thread queue and an offscreen UI to one
 * engine, so answers and queued events arrive while Frame, RunUntil or Advance runs it. A load
 * asks the server for a unit, receives JSON with a picture and a click address, and then fetches
 * the picture. The SDK, the settings and the queue are process-wide, so set-up and tear-down reset
 * them around each test.
 */
#include <httplib.h>

#include <gtest/gtest.h>

#include "platform/render/SdlRenderer.h"
#include "platform/services/ads/AdSdk.h"
#include "platform/services/ads/BannerView.h"
#include "platform/services/ads/InterstitialAd.h"
#include "platform/services/image/Image.h"
#include "platform/services/json/JsonRecord.h"
#include "platform/services/mainthread/MainThreadQueue.h"
#include "platform/services/settings/Settings.h"
#include "platform/services/system/SystemActions.h"
#include "platform/ui/Button.h"
#include "platform/ui/Graphic.h"
#include "support/LoopbackServer.h"
#include "support/UiFixture.h"

namespace lumora::ads {
namespace {

// A quarter of 1920 by 1080 in each direction, so sizes given for a screen 1080 high shrink by
// four.
constexpr int kWidth = 480, kHeight = 270;
const render::Color kRed{1, 0, 0, 1};

// A UI bench drawing into an offscreen software surface, with HTTP polled and the
// main-thread queue drained every frame, and an ad server on loopback.
class AdsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.Start());
    auto renderer = render::SdlRenderer::CreateOffscreen(kWidth, kHeight);
    ASSERT_TRUE(renderer) << renderer.message();
    bench_ = std::make_unique<test::UiBench>(std::move(*renderer));
    // The client makes progress only when polled, so a request that is waited for without running
    // frames would not finish.
    bench_->engine().InputPhase().Add([this] { client_->Poll(); });
    // The queue is shared by the process. Work left in it by an earlier test would otherwise run
    // in this bench's first frame.
    MainThreadQueue::Shared().Clear();
    queue_ = MainThreadQueue::Shared().AttachTo(bench_->engine());
    lumora::system::SetHeadless(true);  // a tapped ad prints its address instead of opening it
    AdSdk::Reset();
    // This must be the client that the frame callback polls, or the SDK's requests would stay
    // unanswered.
    AdSdk::UseHttpClient(*client_);
    AdSdk::SetRaiseAdEventsOnMainThread(true);
    ASSERT_TRUE(Settings::Global().Set(setting::kAdServerUrl, server_.Url("/ads")));

    render::Image red(40, 20);
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 40; ++x) {
        // Only the red and alpha bytes are written. Green and blue keep their initial value, which
        // has to be 0 for the creative to compare equal to kRed.
        uint8_t* p = red.At(x, y);
        p[0] = 255;
        p[3] = 255;
      }
    server_.SetBody("/creative/red.png", EncodePng(red).value(), "image/png");
    Fill(R"({"image": ")" + server_.Url("/creative/red.png") +
         R"(", "click": "https://lumora.example/house-ad"})");

    bool initialised = false;
    AdSdk::Initialize([&](const InitializationStatus& status) {
      initialised = true;
      EXPECT_TRUE(status.ready);
    });
    // The callback waits for a later frame even though there may be nothing to fetch. Code that
    // calls Initialize can therefore finish its own set-up first.
    EXPECT_FALSE(initialised) << "completed inside the call";
    ASSERT_TRUE(RunUntil([&] { return initialised; }));
  }

  void TearDown() override {
    // The queue is detached while the engine still exists, and the bench goes before the client
    // because its frame callback dereferences client_.
    queue_.Detach();
    bench_.reset();
    client_.reset();  // closes its kept-alive connections, so the server stops at once
    server_.Stop();
    AdSdk::Reset();
    Settings::Global().ResetToDefaults();
  }

  // Every unit answers with `body` (status 200), or with `status` and no body.
  void Fill(std::string body, int status = 200) {
    // The body and status are captured by value, since the handler runs long after this call has
    // returned. A later Fill takes the place of the earlier one.
    server_.SetHandler("/ads/units/*",
                       [body, status](const httplib::Request&, httplib::Response& res) {
                         res.status = status;
                         if (status == 200) res.set_content(body, "application/json");
                       });
  }

  // The deadline is real time, because the server answers in real time, whatever the engine's
  // clock says.
  bool RunUntil(const std::function<bool()>& done, double seconds = 10) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      bench_->Frame();
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    // Asked once more, so that a condition met by the very last frame still counts as success.
    return done();
  }

  // Turns the callback into a plain return value: the ad, or null when the load failed, with the
  // error copied to errorOut if the caller gave one. It runs frames until the answer is in, as the
  // callback writes to locals of this function.
  std::shared_ptr<InterstitialAd> LoadInterstitial(const std::string& unit,
                                                   std::optional<AdError>* errorOut = nullptr) {
    bool answered = false;
    std::shared_ptr<InterstitialAd> loaded;
    InterstitialAd::Load(unit, request_,
                         [&](std::shared_ptr<InterstitialAd> ad, std::optional<AdError> error) {
                           answered = true;
                           loaded = std::move(ad);
                           if (errorOut) *errorOut = error;
                         });
    EXPECT_TRUE(RunUntil([&] { return answered; }));
    return loaded;
  }

  // Rows count from the top here, while Tap counts y from the bottom. The bottom banner is thus
  // read at kHeight - 5 but tapped at y = 10.
  render::Color PixelAt(int x, int yFromTop) {
    auto image = bench_->ui().Renderer().ReadPixels();
    EXPECT_TRUE(image);
    if (!image) return {};
    const uint8_t* p = image->At(x, yFromTop);
    return {p[0] / 255.f, p[1] / 255.f, p[2] / 255.f, p[3] / 255.f};
  }

  test::LoopbackServer server_;
  std::unique_ptr<HttpClient> client_ = std::make_unique<HttpClient>();
  std::unique_ptr<test::UiBench> bench_;
  MainThreadQueue::Attachment queue_;
  AdRequest request_ =
      AdRequest().AddExtra("rdp", "1").AddExtra("npa", "1").AddExtra("max_ad_content_rating", "G");
};

TEST_F(AdsTest, RequestEncodesTheUnitAndCarriesExtrasAndChildDirectedFlags) {
  // The flags belong to the SDK and not to one request, so the banner further down carries them
  // too.
  AdSdk::SetRequestConfiguration({ChildDirectedTreatment::Yes, MaxAdContentRating::G});
  ASSERT_TRUE(LoadInterstitial("/6499/kids$video"));
  auto requests = server_.Requests();
  ASSERT_FALSE(requests.empty());
  // path is the decoded form, in which the unit's own leading slash makes a double one. target is
  // the request as sent, where %2F keeps the whole unit id inside a single segment.
  EXPECT_EQ(requests[0].path, "/ads/units//6499/kids$video");
  EXPECT_EQ(requests[0].target,
            "/ads/units/%2F6499%2Fkids%24video?format=interstitial&app_id=lumora-kids-video&"
            "child_directed=1&max_rating=G&rdp=1&npa=1&max_ad_content_rating=G");

  // A unit id cannot climb out of the units path, and an extra cannot replace a parameter.
  server_.ClearRecords();
  BannerView banner("../../config?x=1", AdSize::Banner(), AdPosition::Bottom);
  // The extra named format is dropped, since the query still says format=banner, while k passes
  // through with its space and ampersand escaped.
  banner.LoadAd(AdRequest().AddExtra("format", "interstitial").AddExtra("k", "a b&c"));
  ASSERT_TRUE(RunUntil([&] { return banner.IsLoaded(); }));
  requests = server_.Requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests[0].target,
            "/ads/units/..%2F..%2Fconfig%3Fx%3D1?format=banner&app_id=lumora-kids-video&"
            "child_directed=1&max_rating=G&k=a%20b%26c");
}

TEST_F(AdsTest, InterstitialShowsAboveTheCanvasesUntilItsCloseButtonIsTapped) {
  // A blue canvas with a button under the ad.
  Node* back = bench_->Rect("Back", nullptr, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  // The button fills the whole canvas, so a tap that leaked through the ad at any point would
  // raise the click count.
  back->AddComponent<ui::Image>()->color = {0, 0, 1, 1};
  int clicks = 0;
  back->AddComponent<ui::Button>()->onClick.Add([&] { ++clicks; });
  bench_->Frame();
  EXPECT_EQ(PixelAt(kWidth / 2, kHeight / 2), (render::Color{0, 0, 1, 1}));

  auto ad = LoadInterstitial("house/interstitial");
  ASSERT_TRUE(ad);
  ASSERT_TRUE(ad->CanShowAd());
  std::vector<std::string> events;
  ad->OnAdFullScreenContentOpened.Add([&] { events.push_back("opened"); });
  ad->OnAdImpressionRecorded.Add([&] { events.push_back("impression"); });
  ad->OnAdFullScreenContentClosed.Add([&] { events.push_back("closed"); });
  ad->OnAdFullScreenContentFailed.Add(
      [&](const AdError& e) { events.push_back("failed: " + e.ToString()); });

  // Show queues its events while the main-thread switch is on. They are delivered by the frames
  // that follow, opened before impression.
  ad->Show();
  EXPECT_TRUE(events.empty()) << "raised inside Show() although events go to the main thread";
  bench_->Frame(3);
  EXPECT_EQ(events, (std::vector<std::string>{"opened", "impression"}));
  EXPECT_EQ(PixelAt(kWidth / 2, kHeight / 2), kRed) << "the creative covers the canvas";
  // The creative is 40 by 20. Fitted to a width of 480 it is 240 high, which leaves bars of 15
  // rows above and below, and row 2 lies in the upper one.
  EXPECT_EQ(PixelAt(kWidth / 2, 2), (render::Color{0, 0, 0, 1})) << "letterboxed in black";

  // The close button counts down first; neither it nor the back key closes the ad before.
  const auto close = InterstitialAd::CloseButtonRect({kWidth, kHeight});
  // 120 units on a screen 1080 high come to 30 pixels at this height of 270.
  EXPECT_GE(close.height, 120.f * kHeight / 1080) << "at least the app's round buttons";
  EXPECT_EQ(ad->CloseCountdown(), static_cast<int>(InterstitialAd::kCloseCountdownSeconds));
  // This tap comes while the countdown still runs. It is swallowed: it neither closes the ad nor
  // reaches the button beneath.
  bench_->Tap(close.Center());
  EXPECT_TRUE(InterstitialAd::BackPressed()) << "the ad takes the back key while it shows";
  bench_->Frame(2);
  EXPECT_TRUE(ad->IsShowing());
  // Moves the engine's clock through the whole countdown, so the same tap now closes the ad.
  bench_->engine().Advance(InterstitialAd::kCloseCountdownSeconds);
  EXPECT_EQ(ad->CloseCountdown(), 0);
  bench_->Tap(close.Center());
  bench_->Frame(2);
  EXPECT_FALSE(ad->IsShowing());
  EXPECT_EQ(events.back(), "closed");
  EXPECT_FALSE(InterstitialAd::BackPressed()) << "no ad: back is the app's again";
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(PixelAt(kWidth / 2, kHeight / 2), (render::Color{0, 0, 1, 1}));

  // Shown once only.
  EXPECT_FALSE(ad->CanShowAd());
  ad->Show();
  bench_->Frame(2);
  // Three events from the first showing and one failure from the second attempt, with no further
  // opened or impression.
  ASSERT_EQ(events.size(), 4u);
  // A search that may match only at position 0 serves as a starts-with test, so the rest of the
  // message is free to change.
  EXPECT_EQ(events.back().rfind("failed: Code: 5", 0), 0u) << events.back();
  bench_->Tap({kWidth / 2.f, kHeight / 2.f});
  EXPECT_EQ(clicks, 1) << "the canvas gets the pointer again";
}

TEST_F(AdsTest, ATapOnAnAdHandsItsAddressToTheClickThroughAndTheInterstitialMakesWay) {
  Node* back = bench_->Rect("Back", nullptr, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  back->AddComponent<ui::Image>()->color = {0, 0, 1, 1};
  int clicks = 0;
  back->AddComponent<ui::Button>()->onClick.Add([&] { ++clicks; });
  std::vector<std::string> handed;
  // With a click-through set, the address goes to this function and nothing is opened. The test
  // collects the addresses to count the taps that arrived.
  AdSdk::SetClickThrough([&](const std::string& url) { handed.push_back(url); });

  auto ad = LoadInterstitial("house/interstitial");
  ASSERT_TRUE(ad);
  ad->Show();
  bench_->Frame(3);
  // In headless mode an opened address is printed, so captured output tells whether anything was
  // opened. The capture runs on through the banner's tap as well.
  testing::internal::CaptureStdout();
  bench_->Tap({kWidth / 2.f, kHeight / 2.f});
  bench_->Frame(2);
  EXPECT_EQ(handed, std::vector<std::string>{"https://lumora.example/house-ad"});
  EXPECT_FALSE(ad->IsShowing()) << "out of the way of what the click-through shows";
  EXPECT_EQ(clicks, 0) << "the tap does not reach the button beneath";

  lumora::system::SetScreenSize({kWidth, kHeight});
  BannerView banner("house/banner", AdSize::Banner(), AdPosition::Bottom);
  bool loaded = false;
  banner.OnBannerAdLoaded.Add([&] { loaded = true; });
  banner.LoadAd(request_);
  ASSERT_TRUE(RunUntil([&] { return loaded; }));
  bench_->Frame();
  bench_->Tap({kWidth / 2.f, 10});
  // One address from the interstitial and one from the banner, so both kinds of ad take the same
  // way out.
  EXPECT_EQ(handed.size(), 2u);
  EXPECT_EQ(testing::internal::GetCapturedStdout().find("open-url"), std::string::npos)
      << "nothing opens by itself";

  // Without a click-through the address is opened at once.
  AdSdk::SetClickThrough(nullptr);
  // Reading the captured text ended the first capture, so a new one is started for this tap alone.
  testing::internal::CaptureStdout();
  bench_->Tap({kWidth / 2.f, 10});
  EXPECT_NE(testing::internal::GetCapturedStdout().find("open-url https://lumora.example/house-ad"),
            std::string::npos);
  banner.Destroy();
}

TEST_F(AdsTest, NoFillsAndBrokenAnswersFailTheLoad) {
  struct Case {
    const char* name;
    int status;
    std::string body;
    AdErrorCode code;
  };
  // A 204 and a 404 both mean that there is no ad. An answer that cannot be used is an invalid
  // request, and a picture that cannot be fetched is a network error, which includes an address
  // that is not http.
  const Case cases[] = {
      {"no content", 204, "", AdErrorCode::NoFill},
      {"unknown unit", 404, "", AdErrorCode::NoFill},
      {"server error", 500, "", AdErrorCode::NetworkError},
      {"not JSON", 200, "<html>", AdErrorCode::InvalidRequest},
      {"no image", 200, R"({"click": "https://x.example/"})", AdErrorCode::InvalidRequest},
      {"image missing", 200, R"({"image": ")" + server_.Url("/creative/none.png") + "\"}",
       AdErrorCode::NetworkError},
      {"image not http", 200, R"({"image": "file:///etc/passwd"})", AdErrorCode::NetworkError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fill(c.body, c.status);
    std::optional<AdError> error;
    EXPECT_FALSE(LoadInterstitial("unit/1", &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, c.code) << error->ToString();
    EXPECT_FALSE(error->message.empty());

    // The same answer must give a banner the same code, although it reports through an event and
    // the interstitial through its load callback.
    BannerView banner("unit/1", AdSize::Banner(), AdPosition::Top);
    std::optional<AdError> bannerError;
    banner.OnBannerAdLoadFailed.Add([&](const AdError& e) { bannerError = e; });
    banner.LoadAd(request_);
    ASSERT_TRUE(RunUntil([&] { return bannerError.has_value(); }));
    EXPECT_EQ(bannerError->code, c.code);
    EXPECT_FALSE(banner.IsLoaded());
  }

  // After a reset the SDK no longer counts as initialised, so the load fails for that reason
  // whatever the server would answer.
  AdSdk::Reset();
  std::optional<AdError> error;
  EXPECT_FALSE(LoadInterstitial("unit/1", &error));
  // value_or keeps a missing error from being dereferenced; the comparison then works on a default
  // AdError.
  EXPECT_EQ(error.value_or(AdError{}).code, AdErrorCode::NotInitialized);
}

TEST_F(AdsTest, BannerLoadsShowsHidesAndRaisesLoadedAgainOnRefresh) {
  // Two seconds is short enough for both waits below, 3 while hidden and 2.1 while visible, to run
  // past one interval.
  ASSERT_TRUE(Settings::Global().Set(setting::kAdBannerRefreshInterval, 2.0));
  // The adaptive height is worked out from this size: 15 % of 270 is 40.5, which rounds to 41.
  lumora::system::SetScreenSize({kWidth, kHeight});
  const AdSize size = AdSize::CurrentOrientationAnchoredAdaptive(AdSize::kFullWidth);
  EXPECT_EQ(size.width, AdSize::kFullWidth);
  EXPECT_EQ(size.height, 41) << "15 % of a landscape screen's height, rounded";

  BannerView banner("house/banner", size, AdPosition::Bottom);
  int loaded = 0;
  banner.OnBannerAdLoaded.Add([&] { ++loaded; });
  banner.LoadAd(request_);
  // Hidden before the answer can arrive. The load still completes and raises its event, but the
  // picture must not appear.
  banner.Hide();
  ASSERT_TRUE(RunUntil([&] { return loaded == 1; }));
  EXPECT_EQ(server_.Requests().at(0).query.rfind("format=banner&", 0), 0u);
  bench_->Frame();
  EXPECT_NE(PixelAt(kWidth / 2, kHeight - 5), kRed) << "a hidden banner draws nothing";

  // Hidden, it does not refresh.
  bench_->engine().Advance(3);
  EXPECT_EQ(loaded, 1);
  // Counted after the first load, so the difference checked later covers just the manual refresh
  // and the timed one.
  const int requestsBefore = server_.RequestCount("/ads/units/house/banner");

  banner.Show();
  bench_->Frame();
  EXPECT_EQ(PixelAt(kWidth / 2, kHeight - 5), kRed) << "full width at the bottom";
  // The banner takes the lowest 41 rows, from 229 down. Row 210 lies above it and must not be red.
  EXPECT_NE(PixelAt(kWidth / 2, kHeight - 60), kRed) << "only as tall as its size";

  banner.Refresh();
  ASSERT_TRUE(RunUntil([&] { return loaded == 2; }));
  // Visible, it refreshes by itself.
  bench_->engine().Advance(2.1);
  ASSERT_TRUE(RunUntil([&] { return loaded == 3; }));
  EXPECT_EQ(server_.RequestCount("/ads/units/house/banner"), requestsBefore + 2);

  banner.Destroy();
  bench_->Frame();
  EXPECT_NE(PixelAt(kWidth / 2, kHeight - 5), kRed);
  // Neither a direct call nor the refresh timer may bring a destroyed banner back, so the wait
  // again exceeds the interval.
  banner.Refresh();
  bench_->engine().Advance(3);
  EXPECT_EQ(loaded, 3) << "a destroyed banner stays silent";
}

TEST_F(AdsTest, WithoutTheMainThreadSwitchEventsAreRaisedWhereTheyHappen) {
  // Overrides the fixture's choice, which sends events to the main-thread queue.
  AdSdk::SetRaiseAdEventsOnMainThread(false);
  auto ad = LoadInterstitial("house/interstitial");
  ASSERT_TRUE(ad);
  bool opened = false;
  ad->OnAdFullScreenContentOpened.Add([&] { opened = true; });
  ad->Show();
  // No frame runs between Show and this check, so the event must have been raised inside the call.
  EXPECT_TRUE(opened);
  // Destroying an ad while it shows takes it off the screen, and it cannot be shown again
  // afterwards.
  ad->Destroy();
  EXPECT_FALSE(ad->IsShowing());
  EXPECT_FALSE(ad->CanShowAd());
}

}  // namespace
}  // namespace lumora::ads
