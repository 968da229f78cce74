// The remote-service layers against the content server the demo runs, to keep the two
// speaking the same protocol.
#include <httplib.h>

#include <gtest/gtest.h>

#include "contentserver/ContentServer.h"
#include "platform/services/ads/AdSdk.h"
#include "platform/services/ads/InterstitialAd.h"
#include "platform/services/cloud/Analytics.h"
#include "platform/services/cloud/PushMessaging.h"
#include "platform/services/files/FileSystem.h"
#include "platform/services/image/Image.h"
#include "platform/services/remoteconfig/RemoteConfig.h"
#include "platform/services/settings/Settings.h"
#include "support/ServiceHarness.h"

namespace lumora {
namespace {

// Each layer is pointed at one content server by its own URL setting and driven through the
// harness's frames until its callback or counter shows the answer. The sections run in turn, so a
// failed ASSERT in an early layer leaves the later ones untested.
TEST(DemoServer, AnswersEveryRemoteServiceLayer) {
  test::ServiceHarness harness;
  test::TempDir root;
  ASSERT_TRUE(files::CreateDirectories(root.File("ads")));
  ASSERT_TRUE(files::CreateDirectories(root.File("push")));
  ASSERT_TRUE(
      files::WriteFileAtomic(root.File("remote-config.json"), R"({"REMOTE_VERSION": 3.5})"));
  // The server's address is known only after it has started, so the file names the image through a
  // placeholder instead of a fixed URL.
  ASSERT_TRUE(files::WriteFileAtomic(
      root.File("ads/house-ads.json"),
      R"({"house/1": {"image": "{{BASE_URL}}/ads/red.png", "click": "https://lumora.example/"}})"));
  ASSERT_TRUE(
      files::WriteFileAtomic(root.File("ads/red.png"), EncodePng(render::Image(8, 8)).value()));
  // The topic starts out as an empty list, so the message posted later is the first one received
  // and can be checked as received[0].
  ASSERT_TRUE(files::WriteFileAtomic(root.File("push/lm_all.json"), "[]"));

  ContentServerOptions options;
  options.root = root.Path();
  options.analyticsFile = root.File("received.jsonl");
  auto started = ContentServer::Start(options);
  ASSERT_TRUE(started) << started.message();
  // This reference points into what started holds, so started has to live until the test ends.
  auto& server = **started;
  const std::string base = server.baseUrl();
  ASSERT_TRUE(Settings::Global().Set(setting::kRemoteConfigUrl, base + "/config"));
  ASSERT_TRUE(Settings::Global().Set(setting::kPushUrl, base + "/push"));
  ASSERT_TRUE(Settings::Global().Set(setting::kPushPollInterval, 0.05));
  ASSERT_TRUE(Settings::Global().Set(setting::kAnalyticsUrl, base + "/analytics"));
  ASSERT_TRUE(Settings::Global().Set(setting::kAdServerUrl, base + "/ads"));

  // Remote configuration.
  RemoteConfig config(harness.Client());
  // An empty optional means that no answer has come yet, which no ConfigOrigin value could say.
  std::optional<ConfigOrigin> origin;
  config.FetchCompleted().Add([&](const ConfigResponse& r) { origin = r.origin; });
  config.FetchConfigs({}, {});
  ASSERT_TRUE(harness.RunUntil([&] { return origin.has_value(); }));
  EXPECT_EQ(*origin, ConfigOrigin::Remote);
  // The fallback 0.1 differs from the 3.5 in the file, so a lost or misread key cannot pass for
  // the served value.
  EXPECT_FLOAT_EQ(config.GetFloat("REMOTE_VERSION", 0.1f), 3.5f);

  // Push: a message posted after the subscription arrives.
  cloud::PushMessaging push(/*minPollSeconds=*/0.05);
  std::vector<cloud::PushMessage> received;
  push.MessageReceived().Add([&](const cloud::PushMessage& m) { received.push_back(m); });
  auto subscription = push.SubscribeAsync("lm_all");
  // Posting waits for this, because a message already in the topic when the subscription is made
  // counts as history and is not delivered.
  ASSERT_TRUE(harness.RunUntil([&] { return subscription->IsDone(); }));
  ASSERT_TRUE(subscription->IsCompleted());
  httplib::Client poster("127.0.0.1", server.port());
  auto posted = poster.Post("/push/topics/lm_all/messages",
                            R"({"notification": {"title": "Hi", "body": "New"},
                                "data": {"promo": "https://lumora.example/app"}})",
                            "application/json");
  ASSERT_TRUE(posted);
  ASSERT_EQ(posted->status, 201);
  ASSERT_TRUE(harness.RunUntil([&] { return !received.empty(); }));
  EXPECT_EQ(received[0].notification->title, "Hi");
  EXPECT_EQ(received[0].data.at("promo"), "https://lumora.example/app");

  // Analytics.
  cloud::Analytics analytics;
  analytics.LogEvent("screen_view", "selected", "video");
  analytics.Flush();
  ASSERT_TRUE(harness.RunUntil([&] { return analytics.PostsMade() == 1; }));
  // A missing file becomes an empty string, so the search fails with a normal test failure.
  EXPECT_NE(files::ReadFile(root.File("received.jsonl")).value_or("").find("\"screen_view\""),
            std::string::npos);

  // Ads: a unit id with '/' is found although it travels encoded.
  ads::AdSdk::Reset();
  // The SDK's state is static and shared by the process. It is cleared first, then given the
  // harness's client, and only then initialized.
  ads::AdSdk::UseHttpClient(harness.Client());
  ads::AdSdk::Initialize({});
  // A failed load also calls back, but without an ad, so the wait watches this flag; waiting for
  // ad itself would use up the whole time budget.
  bool answered = false;
  std::shared_ptr<ads::InterstitialAd> ad;
  ads::InterstitialAd::Load(
      "house/1", ads::AdRequest(),
      [&](std::shared_ptr<ads::InterstitialAd> loaded, std::optional<ads::AdError>) {
        answered = true;
        ad = std::move(loaded);
      });
  ASSERT_TRUE(harness.RunUntil([&] { return answered; }));
  ASSERT_TRUE(ad);
  EXPECT_TRUE(ad->CanShowAd());
  // Clearing the static state here keeps later tests from meeting a client whose harness has gone.
  ads::AdSdk::Reset();
  push.Stop();
  analytics.Stop();
}

}  // namespace
}  // namespace lumora
