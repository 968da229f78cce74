/*
 * Points the connectivity check at a loopback HTTP server and compares what it returns, which
 * changes it reports and what it logs. Each test goes through Read, which swaps the static check
 * address and asks for the status once. The status found by one read is the baseline for the next,
 * so the order of reads within a test decides which of them count as changes.
 */
#include "services/KestoInternet.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/core/Log.h"
#include "platform/runtime/Engine.h"
#include "services/NewRemoteServices.h"
#include "support/LoopbackServer.h"

namespace {

using lumora::test::LoopbackServer;
using lumora::test::RouteFaults;

class KestoInternetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.Start());
    server_.SetBody("/online.txt", "ok\n");
    server_.SetBody("/missing", "gone");
    // The fault sets the status code; the body alone would still be served as a success.
    server_.SetFaults("/missing", RouteFaults{.status = 404});
    internet_ = KestoInternet::Instance();
    internet_->onStatusChanged.Add([this](bool online) { changes_.push_back(online); });
  }
  // The check address is static, so without the reset a test's last address would carry over into
  // the next test.
  void TearDown() override { NewRemoteServices::ResetToBuiltInDefaults(); }

  bool Read(const std::string& url) {
    NewRemoteServices::INTERNET_CHECK_URL = url;
    return internet_->Status();
  }

  lumora::Engine engine_;
  LoopbackServer server_;
  KestoInternet* internet_ = nullptr;
  std::vector<bool> changes_;
};

TEST_F(KestoInternetTest, ReportsEachChangeOnceAndOnlyInTheReadThatNoticedIt) {
  // A first read that finds the device offline reports nothing: the last status is false.
  EXPECT_FALSE(Read(server_.Url("/missing")));
  EXPECT_TRUE(changes_.empty());

  EXPECT_TRUE(Read(server_.Url("/online.txt")));
  EXPECT_TRUE(Read(server_.Url("/online.txt")));
  // Two online reads leave one entry: the first turned false into true, the second found nothing
  // new.
  EXPECT_EQ(changes_, std::vector<bool>{true});
  EXPECT_TRUE(internet_->lastUnchangedStatus);

  EXPECT_FALSE(Read(server_.Url("/missing")));
  EXPECT_EQ(changes_, (std::vector<bool>{true, false}));
  EXPECT_FALSE(internet_->currentInternetConnection);
  // Both online reads reached the server, so a repeated status is asked for afresh and not
  // answered from memory.
  EXPECT_EQ(server_.RequestCount("/online.txt"), 2);
}

TEST_F(KestoInternetTest, EveryKindOfFailureCountsAsOffline) {
  const std::vector<std::string> offline = {
      server_.Url("/missing"),  // an HTTP error status
      "",                       // empty
      "not a url",              // malformed
      "ftp://127.0.0.1/file",   // not http(s)
      "http://127.0.0.1:1/",    // nothing listening
  };
  for (const auto& url : offline) {
    // Online in between, so every offline read is a change that must be reported.
    ASSERT_TRUE(Read(server_.Url("/online.txt")));
    EXPECT_FALSE(Read(url)) << url;
    EXPECT_FALSE(internet_->currentInternetConnection) << url;
  }
  // Each of the five addresses adds two entries, one for going online and one for going offline,
  // which makes ten.
  EXPECT_EQ(changes_.size(), 2 * offline.size());
}

TEST_F(KestoInternetTest, AnOfflineVerdictLogsItsReasonOnceWhileItStaysTheSame) {
  lumora::ScopedLogCapture log;
  lumora::Log::SetEnabled(true);
  const std::string missing = server_.Url("/missing");
  EXPECT_FALSE(Read(missing));
  EXPECT_FALSE(Read(missing));
  // Counts by level and prefix, so that unrelated warnings in the capture do not disturb the
  // totals.
  auto warnings = [&] {
    size_t n = 0;
    for (const auto& line : log->Lines())
      n += line.level == lumora::LogLevel::Warning && line.text.starts_with("Offline: ");
    return n;
  };
  EXPECT_EQ(warnings(), 1u);
  EXPECT_TRUE(log->Contains(lumora::LogLevel::Warning, missing));
  EXPECT_TRUE(log->Contains(lumora::LogLevel::Warning, "404"));
  // Another reason is logged, and so is the same one again after a time online.
  EXPECT_FALSE(Read("http://127.0.0.1:1/"));
  EXPECT_TRUE(Read(server_.Url("/online.txt")));
  EXPECT_FALSE(Read(missing));
  // One for the two equal 404 reads, one for the refused connection, and one for the 404 that
  // follows the online read.
  EXPECT_EQ(warnings(), 3u);
}

TEST_F(KestoInternetTest, HandlersSeeTheNewStatusAndARedirectCountsAsOnline) {
  server_.SetRedirect("/moved", "/online.txt");
  bool seenInsideHandler = false;
  // Reads the field during the callback, which shows that it is updated before the handlers are
  // called.
  internet_->onStatusChanged.Add([&](bool) { seenInsideHandler = internet_->lastUnchangedStatus; });
  EXPECT_TRUE(Read(server_.Url("/moved")));
  EXPECT_TRUE(seenInsideHandler);
}

}  // namespace
