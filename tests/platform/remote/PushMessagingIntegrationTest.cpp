/*
 * Runs the push client against a loopback server and checks what reaches the application: tokens,
 * messages, links and errors. Most tests put messages into a feed that the server answers polls
 * from, then run frames until the client's events have filled the fixture's lists; others replace
 * the feed's handler with errors, a wrong body or silence. Subscriptions finish on a worker
 * thread, while events are expected on the main thread, so nothing is delivered unless the test
 * keeps running frames. Settings that shape a subscription are written before it is made.
 */
#include <httplib.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "platform/services/cloud/PushMessaging.h"
#include "platform/services/files/FileSystem.h"
#include "platform/services/json/JsonRecord.h"
#include "platform/services/settings/Settings.h"
#include "support/ServiceHarness.h"

namespace lumora::cloud {
namespace {

// The path is the configured push URL, which ends in /push, followed by the topic's own part.
constexpr const char* kTopicPath = "/push/topics/lm_all/messages";

// A push topic on the loopback server whose messages the test adds while it runs.
class TopicFeed {
 public:
  // The handler keeps a pointer to this feed, so the feed must exist for as long as requests can
  // arrive.
  explicit TopicFeed(test::LoopbackServer& server) {
    server.SetHandler(kTopicPath, [this](const httplib::Request& req, httplib::Response& res) {
      // A request without "after" asks for everything, since ids start at 1. With ids 1 to 4
      // stored, after=2 is answered with 3 and 4.
      const std::int64_t after =
          req.has_param("after") ? std::stoll(req.get_param_value("after")) : 0;
      // The handler runs on a server thread while the test adds messages from its own, so both
      // sides take this lock.
      std::lock_guard lock(mutex_);
      json::Json answer = json::Json::array();
      for (const auto& m : messages_)
        if (m["id"].get<std::int64_t>() > after) answer.push_back(m);
      res.set_content(answer.dump(), "application/json");
    });
  }
  void Add(json::Json message) { AddAll({std::move(message)}); }
  // All at once: no poll sees only some of them.
  void AddAll(std::vector<json::Json> messages) {
    std::lock_guard lock(mutex_);
    for (auto& message : messages) {
      // The id is the message's position plus one: into an empty feed a first batch of two gets 1
      // and 2, and the next message gets 3. Ids therefore rise without gaps, and tests can name
      // them in advance.
      message["id"] = static_cast<std::int64_t>(messages_.size()) + 1;
      messages_.push_back(std::move(message));
    }
  }

 private:
  std::mutex mutex_;
  std::vector<json::Json> messages_;
};

// Members are destroyed in reverse order, so the client goes first, then the feed it polls, then
// the harness with the server. Moving push_ above the other two would let it poll a feed that is
// already gone.
class PushMessagingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Settings::Global().Set(setting::kPushUrl, harness_.Server().Url("/push")));
    ASSERT_TRUE(Settings::Global().Set(setting::kPushPollInterval, 0.05));
    Listen(*push_);
  }

  // Handlers belong to one PushMessaging object, so each new one that should fill the lists has to
  // pass through here. Both handlers also check the thread, because the lists have no lock.
  void Listen(PushMessaging& push) {
    push.MessageReceived().Add([this](const PushMessage& m) {
      EXPECT_EQ(std::this_thread::get_id(), mainThread_);
      received_.push_back(m);
    });
    push.TokenReceived().Add([this](const std::string& token) {
      EXPECT_EQ(std::this_thread::get_id(), mainThread_);
      tokens_.push_back(token);
    });
  }

  // Stands in for a new run of the app. The old client is destroyed before the new one is built;
  // assigning alone would build the second while the first still lives. The received lists are
  // kept, so indexes go on counting across the restart.
  void Restart() {
    push_.reset();
    push_ = std::make_unique<PushMessaging>(kFastPolls);
    Listen(*push_);
  }

  // True says only that the task has ended, be it completed, faulted or cancelled; callers check
  // which. False means that the time budget ran out.
  bool AwaitTask(const std::shared_ptr<ServiceTask>& task) {
    return harness_.RunUntil([&] { return task->IsDone(); });
  }

  test::ServiceHarness harness_;
  TopicFeed feed_{harness_.Server()};
  // Polls close together, below the app's floor, so that a test waits little for one.
  static constexpr double kFastPolls = 0.01;
  std::unique_ptr<PushMessaging> push_ = std::make_unique<PushMessaging>(kFastPolls);
  const std::thread::id mainThread_ = std::this_thread::get_id();
  std::vector<PushMessage> received_;
  std::vector<std::string> tokens_;
};

TEST_F(PushMessagingTest, SubscriptionCompletesOnAWorkerAndRegistersAToken) {
  auto task = push_->SubscribeAsync("lm_all");
  // Atomic because the continuation writes it on a worker thread while the test reads it on the
  // main one.
  std::atomic<bool> continuedOffMain{false};
  task->ContinueWith([&](const ServiceTask& t) {
    continuedOffMain = std::this_thread::get_id() != mainThread_ && t.IsCompleted();
  });
  ASSERT_TRUE(AwaitTask(task));
  EXPECT_TRUE(task->IsCompleted());
  EXPECT_TRUE(task->Errors().empty());
  EXPECT_TRUE(continuedOffMain);

  const std::string tokenFile = files::Join(harness_.ConfigDir(), "push-token");
  auto token = files::ReadFile(tokenFile);
  ASSERT_TRUE(token);
  EXPECT_EQ(token->size(), 32u);
  struct stat st {};
  ASSERT_EQ(stat(tokenFile.c_str(), &st), 0);
  // The mask drops the file type bits, leaving the permissions: 0600 lets only the owner read and
  // write the token.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // The token event is raised on the main thread, so it may need further frames after the task has
  // ended. Comparing with a list of one also catches a second event.
  ASSERT_TRUE(harness_.RunUntil([&] { return !tokens_.empty(); }));
  EXPECT_EQ(tokens_, std::vector<std::string>{*token});
  auto request = push_->GetTokenAsync();
  ASSERT_TRUE(AwaitTask(request));
  EXPECT_EQ(request->Result(), *token);

  // The next run keeps the same token.
  Restart();
  auto again = push_->GetTokenAsync();
  ASSERT_TRUE(AwaitTask(again));
  EXPECT_EQ(again->Result(), *token);
}

TEST_F(PushMessagingTest, AMainLoopTaskAwaitingTheTokenResumesOnTheMainThread) {
  std::string token;
  std::thread::id resumedOn;
  // The captures live in this lambda object and not in the coroutine's frame, so it is a named
  // local that outlasts the coroutine; a temporary would leave the references dangling after the
  // first suspension.
  auto wait = [&]() -> Task {
    auto request = push_->GetTokenAsync();
    co_await request;
    // Stored before the token, because a token that is no longer empty is what ends the wait
    // below.
    resumedOn = std::this_thread::get_id();
    token = request->Result();
  };
  harness_.GetEngine().StartTask(wait());
  ASSERT_TRUE(harness_.RunUntil([&] { return !token.empty(); }));
  EXPECT_EQ(resumedOn, mainThread_);
  EXPECT_EQ(token, files::ReadFile(files::Join(harness_.ConfigDir(), "push-token")).value_or(""));
}

TEST_F(PushMessagingTest, MessagesArriveOnceInOrderWithTheirParts) {
  // Takes id 1 and is in the feed before the subscription, so it must never show up in received_.
  feed_.Add({{"notification", {{"title", "old"}, {"body", "sent before subscribing"}}}});
  ASSERT_TRUE(AwaitTask(push_->SubscribeAsync("lm_all")));

  feed_.Add({{"notification", {{"title", "New song"}, {"body", "Listen now"}}},
             {"from", "lumora"},
             {"link", "https://lumora.example/new"},
             {"data", {{"promo", "https://lumora.example/app"}, {"kind", "song"}}}});
  // A message with no fields at all still counts: it gets id 3 and is delivered with its parts
  // empty.
  feed_.Add(json::Json::object());
  feed_.Add({{"data", {{"page", "market://details?id=x"}, {"count", 3}}}});
  ASSERT_TRUE(harness_.RunUntil([&] { return received_.size() >= 3; }));
  // The predicate never holds, so this just runs frames for 0.2 s. At a poll every 0.05 s that is
  // time for several more polls, in which a repeated message would appear.
  harness_.RunUntil([] { return false; }, 0.2);
  ASSERT_EQ(received_.size(), 3u) << "history or a repeat was delivered";

  const PushMessage& full = received_[0];
  // The first delivery has id 2, because id 1 was sent before the subscription.
  EXPECT_EQ(full.id, 2);
  EXPECT_EQ(full.topic, "lm_all");
  ASSERT_TRUE(full.notification);
  EXPECT_EQ(full.notification->title, "New song");
  EXPECT_EQ(full.notification->body, "Listen now");
  EXPECT_EQ(full.from, "lumora");
  EXPECT_EQ(full.link.value_or(""), "https://lumora.example/new");
  EXPECT_EQ(full.data, (std::map<std::string, std::string>{
                           {"kind", "song"}, {"promo", "https://lumora.example/app"}}));

  const PushMessage& bare = received_[1];
  EXPECT_EQ(bare.id, 3);
  EXPECT_FALSE(bare.notification);
  EXPECT_TRUE(bare.from.empty());
  EXPECT_FALSE(bare.link);
  EXPECT_TRUE(bare.data.empty());

  // A value that is not a string is not part of the data map.
  EXPECT_EQ(received_[2].data,
            (std::map<std::string, std::string>{{"page", "market://details?id=x"}}));

  // The next run resumes after the last message handed over.
  Restart();
  ASSERT_TRUE(AwaitTask(push_->SubscribeAsync("lm_all")));
  // The fifth message in the feed. Ids 2 to 4 were handed over before the restart, so a client
  // that forgot its position would deliver them again, or skip this one.
  feed_.Add({{"from", "after restart"}});
  ASSERT_TRUE(harness_.RunUntil([&] { return received_.size() >= 4; }));
  harness_.RunUntil([] { return false; }, 0.2);
  ASSERT_EQ(received_.size(), 4u);
  EXPECT_EQ(received_[3].id, 5);
  EXPECT_EQ(received_[3].from, "after restart");
}

TEST_F(PushMessagingTest, APollKeepsOnlyItsNewestLinkAndLinksComeAtMostOnceAnInterval) {
  // The link interval of 1 s is longer than the 0.3 s poll interval set below, so the poll after
  // the burst falls within it.
  ASSERT_TRUE(Settings::Global().Set(setting::kPushLinkInterval, 1.0));
  ASSERT_TRUE(AwaitTask(push_->SubscribeAsync("lm_all")));
  auto links = [this] {
    std::vector<std::int64_t> ids;
    for (const auto& m : received_)
      if (m.data.count("promo")) ids.push_back(m.id);
    return ids;
  };
  // A burst of messages that all carry a link, answered by one poll.
  ASSERT_TRUE(Settings::Global().Set(setting::kPushPollInterval, 0.3));
  // The burst is built first and added under one lock. Added one by one, it could be split over
  // two polls, and the count of kept links would depend on timing.
  std::vector<json::Json> burst;
  for (int i = 0; i < 5000; ++i)
    burst.push_back({{"data", {{"promo", "https://lumora.example/" + std::to_string(i)}}}});
  feed_.AddAll(std::move(burst));
  ASSERT_TRUE(harness_.RunUntil([&] { return received_.size() >= 5000; }));
  EXPECT_EQ(received_.size(), 5000u) << "every message is still delivered";
  // Messages 1 to 5000 carry the links /0 to /4999, so the newest link, /4999, belongs to id 5000.
  // The other 4999 messages arrive with no "promo" in their data.
  EXPECT_EQ(links(), std::vector<std::int64_t>{5000});
  EXPECT_EQ(received_.back().data.at("promo"), "https://lumora.example/4999");

  // The next poll comes sooner than the interval: its link is not kept.
  feed_.Add({{"data", {{"promo", "https://lumora.example/soon"}}}});
  ASSERT_TRUE(harness_.RunUntil([&] { return received_.size() >= 5001; }));
  // Message 5001 has arrived, but without its link: dropping a link does not drop the message.
  EXPECT_EQ(links(), std::vector<std::int64_t>{5000});
  // Once the interval has passed, a link is kept again.
  harness_.RunUntil([] { return false; }, 1.0);
  feed_.Add({{"data", {{"promo", "https://lumora.example/later"}}}});
  ASSERT_TRUE(harness_.RunUntil([&] { return received_.size() >= 5002; }));
  EXPECT_EQ(links(), (std::vector<std::int64_t>{5000, 5002}));
}

TEST_F(PushMessagingTest, AHugePollIntervalMeansRarelyNotAStorm) {
  // 1e10 s overflows a nanosecond clock when converted unclamped: the wait then ends at
  // once, every time.
  ASSERT_TRUE(Settings::Global().Set(setting::kPushPollInterval, 1e10));
  ASSERT_TRUE(AwaitTask(push_->SubscribeAsync("lm_all")));
  harness_.RunUntil([] { return false; }, 0.3);
  // The fixture's client may poll every 0.01 s, so a wait that ended at once could make some
  // thirty requests within these 0.3 s.
  EXPECT_EQ(harness_.Server().RequestCount(kTopicPath), 1) << "only the subscription's poll";
}

TEST_F(PushMessagingTest, AnIntervalOfZeroOrLessPollsNoMoreOftenThanTheFloor) {
  // Zero, a negative value and a positive value that is still too small must all be raised to the
  // floor.
  for (double interval : {0.0, -1.0, 0.001}) {
    SCOPED_TRACE(interval);
    ASSERT_TRUE(Settings::Global().Set(setting::kPushPollInterval, interval));
    // Built without an argument, unlike push_, whose 0.01 s would hide the floor. The fixture's
    // push_ has no subscription in this test, so it adds no requests to the count.
    PushMessaging push;  // the app's floor
    // The server's count runs on through the rounds of the loop, so each round looks only at the
    // difference.
    const int before = harness_.Server().RequestCount(kTopicPath);
    ASSERT_TRUE(AwaitTask(push.SubscribeAsync("lm_all")));
    harness_.RunUntil([] { return false; }, 0.5);
    EXPECT_EQ(harness_.Server().RequestCount(kTopicPath) - before, 1)
        << "only the subscription's poll";
  }
}

TEST_F(PushMessagingTest, FailedAttemptsFaultWithOneNamedErrorEach) {
  ASSERT_TRUE(Settings::Global().Set(setting::kPushSubscribeAttempts, std::int64_t{2}));
  std::atomic<int> calls{0};
  harness_.Server().SetHandler(kTopicPath, [&](const httplib::Request&, httplib::Response& res) {
    // The count is raised before it is compared: the first attempt gets 503 and later ones 404, so
    // the two errors can be told apart by their order.
    res.status = ++calls == 1 ? 503 : 404;
  });
  auto task = push_->SubscribeAsync("lm_all");
  ASSERT_TRUE(AwaitTask(task));
  ASSERT_TRUE(task->IsFaulted());
  auto errors = task->Errors();
  ASSERT_EQ(errors.size(), 2u);
  ASSERT_TRUE(errors[0].code && errors[1].code);
  EXPECT_EQ(MessagingErrorCodeName(*errors[0].code), "ServiceUnavailable");
  EXPECT_EQ(MessagingErrorCodeName(*errors[1].code), "TopicNotFound");
  EXPECT_NE(errors[0].message.find("503"), std::string::npos) << errors[0].message;
  // Two attempts were allowed and two requests came: the fault is reported without a third try.
  EXPECT_EQ(calls, 2);
}

TEST_F(PushMessagingTest, BadTopicsAndUnreadableAnswersFault) {
  auto invalid = push_->SubscribeAsync("../admin");
  // No frame has run since the call, so the task must already be faulted when SubscribeAsync
  // returns.
  ASSERT_TRUE(invalid->IsFaulted()) << "checked before any request";
  ASSERT_EQ(invalid->Errors().size(), 1u);
  EXPECT_EQ(invalid->Errors()[0].code, MessagingErrorCode::InvalidArgument);

  ASSERT_TRUE(Settings::Global().Set(setting::kPushSubscribeAttempts, std::int64_t{1}));
  // The body is valid JSON but an object, so it is the shape of the answer that is rejected and
  // not its syntax.
  harness_.Server().SetBody(kTopicPath, "{\"not\": \"an array\"}", "application/json");
  auto unreadable = push_->SubscribeAsync("lm_all");
  ASSERT_TRUE(AwaitTask(unreadable));
  ASSERT_TRUE(unreadable->IsFaulted());
  EXPECT_EQ(unreadable->Errors().at(0).code, MessagingErrorCode::InvalidResponse);
  EXPECT_EQ(harness_.Server().RequestCount("/push/topics/../admin/messages"), 0);
}

TEST_F(PushMessagingTest, StopCancelsASubscriptionThatWaitsForTheService) {
  harness_.Server().SetFaults(kTopicPath, {.neverAnswer = true});
  auto task = push_->SubscribeAsync("lm_all");
  // Waiting until the server has counted the request makes Stop meet a subscription that is in
  // flight, not one that has yet to be sent.
  ASSERT_TRUE(harness_.RunUntil([&] { return harness_.Server().RequestCount(kTopicPath) > 0; }));
  push_->Stop();
  // Checked without running another frame: the task is already cancelled when Stop returns.
  EXPECT_TRUE(task->IsCancelled());
}

}  // namespace
}  // namespace lumora::cloud
