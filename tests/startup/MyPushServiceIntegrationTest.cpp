// Push messaging's start on the real services: the subscription waits for the cloud
// services' readiness, however late its answer comes.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "platform/core/Log.h"
#include "platform/runtime/Engine.h"
#include "platform/runtime/Node.h"
#include "platform/services/cloud/PushMessaging.h"
#include "platform/services/mainthread/MainThreadQueue.h"
#include "platform/services/prefs/PreferenceStore.h"
#include "platform/services/settings/Settings.h"
#include "services/NewRemoteServices.h"
#include "startup/MyPushService.h"
#include "startup/TheAllMotherOfInit.h"
#include "storage/GameConstants.h"
#include "support/AppStorage.h"
#include "support/LoopbackServer.h"

namespace {

using lumora::MainThreadQueue;
using lumora::ScopedSettingOverride;

// The main-thread queue is left unattached here, so a test decides for itself when a queued answer
// is delivered.
class PushStart : public ::testing::Test {
 protected:
  void SetUp() override {
    // The start-up switches logging by this key; the lines are checked.
    ASSERT_TRUE(lumora::PreferenceStore::Shared().SetInt(GameConstants::APP_LOGEVENT, 1));
    ASSERT_TRUE(server_.Start());
    server_.SetBody("/online.txt", "ok");
    server_.SetBody("/push/topics/lm_all/messages", "[]");
    overrides_.push_back(std::make_unique<ScopedSettingOverride>("PUSH_URL", server_.Url("/push")));
    overrides_.push_back(std::make_unique<ScopedSettingOverride>("CLOUD_DEPENDENCY_STATUS",
                                                                 std::string("available")));
    // This static is set directly and no scoped override restores it, so TearDown has to reset the
    // remote values.
    NewRemoteServices::INTERNET_CHECK_URL = server_.Url("/online.txt");
    Corvane::Analytics::AnalyticsManager::isCloudServicesInitialized = false;
    // The queue is shared by the process; work left by an earlier test would spoil the pending
    // count checked below.
    MainThreadQueue::Shared().Clear();
  }
  void TearDown() override {
    attachment_.Detach();
    lumora::cloud::PushMessaging::Shared().Stop();
    Corvane::Analytics::AnalyticsManager::isCloudServicesInitialized = false;
    NewRemoteServices::ResetToBuiltInDefaults();
  }

  // The condition is tested before the first frame, so one that already holds runs none. The limit
  // is 10 s of real time, and the short sleep leaves other threads time to answer.
  bool RunUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      engine_.RunFrame();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  lumora::test::AppStorage storage_;
  lumora::test::LoopbackServer server_;
  std::vector<std::unique_ptr<ScopedSettingOverride>> overrides_;
  lumora::ScopedLogCapture log_;
  lumora::Engine engine_;
  // Declared after the engine, so it is destroyed before the engine it is attached to.
  MainThreadQueue::Attachment attachment_;
};

TEST_F(PushStart, ADependencyAnswerAfterTheFirstFrameStartsPushThroughOnInitDone) {
  lumora::Node::Create("Startup")->AddComponent<TheAllMotherOfInit>();  // asks; answer queued
  auto* push = lumora::Node::Create("Push")->AddComponent<MyPushService>();
  // The first frame runs without the queue: push is first active before the answer.
  engine_.RunFrame();
  EXPECT_TRUE(log_->Contains("Start Checkpost 1"));
  EXPECT_FALSE(Corvane::Analytics::AnalyticsManager::isCloudServicesInitialized);
  EXPECT_FALSE(log_->Contains("Start Checkpost 2"));
  // The one waiting entry is the dependency answer. It stays there because nothing drains the
  // queue until it is attached.
  EXPECT_EQ(MainThreadQueue::Shared().Pending(), 1u);

  attachment_ = MainThreadQueue::Shared().AttachTo(engine_);
  // From here the engine's frames drain the queue: the answer sets the readiness flag, and push
  // then goes on to its second checkpoint.
  ASSERT_TRUE(RunUntil([&] { return push->isInitialized(); }));
  EXPECT_TRUE(Corvane::Analytics::AnalyticsManager::isCloudServicesInitialized);
  // A count of exactly one shows that readiness started push once, not a second time on top of an
  // earlier start.
  EXPECT_EQ(log_->Count("Start Checkpost 2"), 1u);
  EXPECT_GE(server_.RequestCount("/push/topics/lm_all/messages"), 1);
}

}  // namespace
