/*
 * Calls the push handlers directly, with hand-made messages and tasks, and checks the log lines,
 * the raised promotion links and the initialized flag. No server takes part: messages go in
 * through Raised, which listens for links only while the one message is handled. The log capture
 * lasts for a whole test, so checks that a line is absent have to come before the step that writes
 * it.
 */
#include "startup/MyPushService.h"

#include <gtest/gtest.h>

#include "platform/core/Log.h"
#include "platform/runtime/Engine.h"
#include "platform/runtime/Node.h"
#include "platform/services/system/SystemActions.h"

namespace {

using lumora::cloud::MessagingErrorCode;
using lumora::cloud::PushMessage;
using lumora::cloud::PushMessaging;
using lumora::cloud::ServiceTask;

class MyPushServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    lumora::Log::SetEnabled(true);
    // Headless, an attempt to open a page shows up as a line on standard output, which Raised can
    // look for.
    lumora::system::SetHeadless(true);
    service_ = lumora::Node::Create("Push")->AddComponent<MyPushService>();
  }
  void TearDown() override { lumora::system::SetHeadless(false); }

  // The promotion links the handler raised; it opens none itself (headless, an opened
  // page would be an "open-url" line on standard output).
  std::vector<std::string> Raised(const PushMessage& message) {
    std::vector<std::string> urls;
    const auto token =
        service_->OnPromoLink.Add([&](const std::string& url) { urls.push_back(url); });
    // GetCapturedStdout ends this capture, so the two calls must stay paired around the handler.
    testing::internal::CaptureStdout();
    service_->OnMessageReceived(PushMessaging::Shared(), message);
    EXPECT_EQ(testing::internal::GetCapturedStdout().find("open-url"), std::string::npos);
    // The handler writes to a local vector, so it must be gone before this function returns.
    service_->OnPromoLink.Remove(token);
    return urls;
  }

  lumora::Engine engine_;
  lumora::ScopedLogCapture log_;
  MyPushService* service_ = nullptr;
};

TEST_F(MyPushServiceTest, OnlyTheExactPromoKeyRaisesItsUrlAndNothingOpens) {
  PushMessage message;
  // Differs from the expected key only in the case of its first letter.
  message.data = {{"Promo", "https://a.example/x"}, {"colour", "red"}};
  EXPECT_TRUE(Raised(message).empty());

  message.data = {{"promo", "https://b.example/y"}, {"other", "https://c.example/z"}};
  EXPECT_EQ(Raised(message), std::vector<std::string>{"https://b.example/y"});
  EXPECT_TRUE(log_->Contains("  promo: https://b.example/y"));
  // The second link is logged like other data, yet the list above shows that it was not raised.
  EXPECT_TRUE(log_->Contains("  other: https://c.example/z"));
}

TEST_F(MyPushServiceTest, MessageLinesFollowWhatTheMessageCarries) {
  PushMessage bare;
  Raised(bare);
  EXPECT_TRUE(log_->Contains("Received a new message"));
  // The bare message goes first, since the full one below writes these same prefixes into the
  // shared capture.
  EXPECT_FALSE(log_->Contains("title: "));
  EXPECT_FALSE(log_->Contains("from: "));
  EXPECT_FALSE(log_->Contains("data:"));

  PushMessage full;
  full.notification = lumora::cloud::PushNotification{"Hello", "New songs"};
  full.from = "/topics/lm_all";
  full.link = "https://lumora.example/";
  Raised(full);
  EXPECT_TRUE(log_->Contains("title: Hello"));
  EXPECT_TRUE(log_->Contains("body: New songs"));
  EXPECT_TRUE(log_->Contains("from: /topics/lm_all"));
  EXPECT_TRUE(log_->Contains("link: https://lumora.example/"));
}

// The completed task comes last, because it sets the initialized flag that the other outcomes must
// leave false.
TEST_F(MyPushServiceTest, TaskCompletionByOutcome) {
  ServiceTask cancelled;
  cancelled.Cancel();
  EXPECT_FALSE(service_->LogTaskCompletion(cancelled, "SubscribeAsync"));
  EXPECT_TRUE(log_->Contains("SubscribeAsync canceled."));

  ServiceTask faulted;
  // Two errors, one with a code and one without, so both forms pass through the logging.
  faulted.Fault({{MessagingErrorCode::TopicNotFound, "no such topic"}, {std::nullopt, "plain"}});
  EXPECT_FALSE(service_->LogTaskCompletion(faulted, "SubscribeAsync"));
  EXPECT_TRUE(log_->Contains(lumora::LogLevel::Error, "SubscribeAsync encounted an error."));
  // The code's name is taken from the platform, so the test fixes only the text around it.
  const std::string coded =
      "Error." +
      std::string(lumora::cloud::MessagingErrorCodeName(MessagingErrorCode::TopicNotFound)) +
      ": no such topic";
  EXPECT_TRUE(log_->Contains(coded));
  EXPECT_FALSE(service_->isInitialized());

  // Neither cancelled, faulted nor completed: it must not count as a success.
  ServiceTask running;
  EXPECT_FALSE(service_->LogTaskCompletion(running, "SubscribeAsync"));
  EXPECT_FALSE(service_->isInitialized());

  ServiceTask completed;
  completed.Complete();
  EXPECT_TRUE(service_->LogTaskCompletion(completed, "SubscribeAsync"));
  EXPECT_TRUE(log_->Contains("SubscribeAsync completed"));
  EXPECT_TRUE(service_->isInitialized());
}

}  // namespace
