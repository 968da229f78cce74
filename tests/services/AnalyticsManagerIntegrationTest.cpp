/*
 * Checks what the analytics manager passes on to the analytics log file and the crash reporter
 * before and after the cloud services are ready, and how scene openings are counted. The fixture
 * resets the readiness flag and the crash reporter around each test, because both are shared by
 * the whole process. Its tests make their calls first and read the written lines back afterwards,
 * since reading them stops the analytics service. The scene counter is tested without the fixture,
 * on its own storage and engine.
 */
#include "services/AnalyticsManager.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/core/Log.h"
#include "platform/services/cloud/Analytics.h"
#include "platform/services/cloud/CrashReporter.h"
#include "platform/services/files/FileSystem.h"
#include "platform/services/prefs/PreferenceStore.h"
#include "startup/CategoryAnalayticsData.h"
#include "startup/TheAllMotherOfInit.h"
#include "support/AppStorage.h"

namespace {

using Corvane::Analytics::AnalyticsManager;
using lumora::cloud::Analytics;
using lumora::cloud::CrashReporter;

class AnalyticsManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    lumora::Log::SetEnabled(true);
    CrashReporter::Shared().Clear();
    Corvane::Analytics::AnalyticsManager::isCloudServicesInitialized = false;
  }
  void TearDown() override {
    Corvane::Analytics::AnalyticsManager::isCloudServicesInitialized = false;
    CrashReporter::Shared().Clear();
  }

  // The analytics lines written so far, as JSON.
  std::vector<nlohmann::json> SentLines() {
    // The service is stopped before its file is opened, so call this after the last event a test
    // wants to see.
    Analytics::Shared().Stop();
    std::vector<nlohmann::json> lines;
    // With no file the stream fails to open, the loop reads nothing and the result is empty. A
    // line that is not JSON makes the parse throw, which fails the test.
    std::ifstream in(lumora::files::Join(storage_.ConfigDir(), Analytics::kLogFileName));
    for (std::string line; std::getline(in, line);)
      lines.push_back(nlohmann::json::parse(line));
    return lines;
  }

  lumora::test::AppStorage storage_;
  lumora::ScopedLogCapture log_;
};

TEST_F(AnalyticsManagerTest, NothingIsSentOrLoggedBeforeTheServicesAreReady) {
  AnalyticsManager::LogEvent("screen_view", "selected", "video");
  AnalyticsManager::SetUserProperty("kind", "child");
  AnalyticsManager::CrashLogEvent("Before Ready");
  EXPECT_TRUE(SentLines().empty());
  EXPECT_TRUE(CrashReporter::Shared().CustomKeys().empty());
  EXPECT_TRUE(CrashReporter::Shared().Breadcrumbs().empty());
  // The arrow separates the parts of an event's log line, so its absence shows that LogEvent
  // logged nothing.
  EXPECT_FALSE(log_->Contains("<--->"));
  // The crash log line still reaches the platform log.
  EXPECT_TRUE(log_->Contains("Before Ready"));
}

TEST_F(AnalyticsManagerTest, ReadyEventsGoOutLowerCasedWithTheScreenKeyAndBreadcrumb) {
  Corvane::Analytics::AnalyticsManager::isCloudServicesInitialized = true;
  AnalyticsManager::LogEvent("screen_view", "Selected", "Video");
  AnalyticsManager::LogEvent("Rhymes", "selected", "BaaBaaBlackSheep");
  AnalyticsManager::CrashLogEvent("Opened The Gallery");

  const auto lines = SentLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]["name"], "screen_view");
  EXPECT_EQ(lines[0]["params"], nlohmann::json({{"selected", "video"}}));
  EXPECT_EQ(lines[1]["name"], "rhymes");
  EXPECT_EQ(lines[1]["params"], nlohmann::json({{"selected", "baabaablacksheep"}}));

  // The key keeps the value as passed; only "screen_view" events set it.
  const auto keys = CrashReporter::Shared().CustomKeys();
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0], (std::pair<std::string, std::string>{"screen_view", "Video"}));
  // LogEvent leaves its second argument with its case kept, while the text given to CrashLogEvent
  // arrives in lower case. The order is that of the calls.
  EXPECT_EQ(CrashReporter::Shared().Breadcrumbs(),
            (std::vector<std::string>{"Selected", "selected", "opened the gallery"}));
  EXPECT_TRUE(log_->Contains("screen_view<--->Selected<--->Video"));
}

TEST(CategoryAnalayticsDataTest, CountsScenesAndFindsTheLeastOpened) {
  lumora::test::AppStorage storage;
  lumora::Engine engine;
  auto* data = CategoryAnalayticsData::Instance();
  // Video is opened 3 times, MainMenu 2 and Store 1, so Store is the least used and ends up last
  // in the list.
  for (const char* scene : {"Video", "MainMenu", "Video", "Store", "Video", "MainMenu"})
    data->OnSceneOpened(scene);
  EXPECT_EQ(data->GetLowestUsedCategory(), "Store");
  // The exchange sort leaves the records in descending order of their counts.
  const auto& list = data->Store()->allCategoriesAnalyticsData;
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].sceneName, "Video");
  EXPECT_EQ(list[0].sceneOpened, 3);
  EXPECT_EQ(list[2].sceneOpened, 1);
  // Each change is kept in the preference, in member order.
  EXPECT_NE(lumora::PreferenceStore::Shared()
                .GetString(GameConstants::CATEGORIES_ANALYTICS_DATA)
                .find(R"({"sceneOpened":3,"sceneName":"Video"})"),
            std::string::npos);
}

}  // namespace
