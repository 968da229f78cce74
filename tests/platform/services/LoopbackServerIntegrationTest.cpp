/*
 * Tests the loopback server used by network tests, driving it with a plain httplib client. Routes
 * are bodies or directories, faults are laid over a route separately, and requests are recorded by
 * path. The fixture starts the server first and then points the client at the port it reports.
 */
#include "support/LoopbackServer.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <chrono>

#include "platform/services/files/FileSystem.h"
#include "support/TempDir.h"

namespace lumora::test {
namespace {

class LoopbackServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.Start());
    client_ = std::make_unique<httplib::Client>("127.0.0.1", server_.Port());
    // A server that stops answering then ends as a failed request rather than a hung test.
    client_->set_read_timeout(5, 0);
  }
  // -1 means no response at all, which keeps a broken connection apart from an HTTP error status.
  int StatusOf(const std::string& path) {
    auto res = client_->Get(path);
    return res ? res->status : -1;
  }
  LoopbackServer server_;
  std::unique_ptr<httplib::Client> client_;
};

TEST_F(LoopbackServerTest, ServesBodiesAndFilesWithRangesAndRecordsEveryRequest) {
  TempDir dir;
  ASSERT_TRUE(files::CreateDirectories(dir.File("Video")));
  ASSERT_TRUE(files::WriteFileAtomic(dir.File("Video/clip.mp4"), "0123456789abcdef"));
  server_.ServeDirectory(dir.Path(), "/media/");
  server_.SetBody("/doc.json", "{\"a\":1}", "application/json");
  server_.SetBody("/thumbs/*", "any thumb");

  auto whole = client_->Get("/media/Video/clip.mp4?v=3");
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->status, 200);
  EXPECT_EQ(whole->body, "0123456789abcdef");
  for (const char* path : {"/media/Video/clip.mp4", "/doc.json"}) {
    // Both ends of a range count, so 2-5 is four bytes: 2345 from the clip, and a":1 from {"a":1}.
    auto part = client_->Get(path, {{"Range", "bytes=2-5"}});
    ASSERT_TRUE(part) << path;
    EXPECT_EQ(part->status, 206) << path;
    EXPECT_EQ(part->body, std::string(path[1] == 'm' ? "2345" : "a\":1")) << path;
  }
  EXPECT_EQ(client_->Get("/thumbs/x/y.png")->body, "any thumb");
  for (const char* escape : {"/media/../etc/passwd", "/media/%2e%2e/%2e%2e/etc/passwd"}) {
    EXPECT_NE(StatusOf(escape), 200) << escape;
  }
  EXPECT_EQ(StatusOf("/media/Video"), 404);
  EXPECT_EQ(StatusOf("/nothing"), 404);

  // The query is not part of the counted path, so the request with v=3 and the range request add
  // up to 2.
  EXPECT_EQ(server_.RequestCount("/media/Video/clip.mp4"), 2);
  EXPECT_EQ(server_.RequestCount("/thumbs/x/y.png"), 1);
  auto records = server_.Requests();
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(records[0].query, "v=3");
  EXPECT_EQ(records[1].Header("range"), "bytes=2-5");
  server_.ClearRecords();
  EXPECT_EQ(server_.TotalRequests(), 0);
}

TEST_F(LoopbackServerTest, FaultsApplyPerRoute) {
  const std::string body(40000, 'z');
  server_.SetBody("/slow", body);
  server_.SetBody("/late", "x");
  server_.SetBody("/cut", body);
  server_.SetBody("/teapot", "x");
  // 40000 bytes at 100000 a second take about 0.4 seconds, which leaves room above the 300 ms
  // bound.
  server_.SetFaults("/slow", RouteFaults{.bytesPerSecond = 100000});
  server_.SetFaults("/late", RouteFaults{.latencySeconds = 0.3});
  server_.SetFaults("/cut", RouteFaults{.dropAfterBytes = 1000});
  server_.SetFaults("/teapot", RouteFaults{.status = 418});

  using Clock = std::chrono::steady_clock;
  auto start = Clock::now();
  auto slow = client_->Get("/slow");
  ASSERT_TRUE(slow);
  EXPECT_EQ(slow->body, body);
  // Lower bounds only: the injected delays must at least have happened.
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(300));
  start = Clock::now();
  EXPECT_EQ(client_->Get("/late")->body, "x");
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(300));

  auto cut = client_->Get("/cut");
  // Two outcomes are accepted: no response, or one whose body is not the full 40000 bytes.
  EXPECT_FALSE(cut && cut->body == body) << "a dropped body must not arrive whole";
  EXPECT_EQ(StatusOf("/teapot"), 418);

  // Only the fault goes; the body set earlier is still served.
  server_.ClearFaults("/teapot");
  EXPECT_EQ(StatusOf("/teapot"), 200);
}

TEST_F(LoopbackServerTest, StopEndsRequestsThatAreNeverAnswered) {
  server_.SetBody("/hang", "x");
  server_.SetFaults("/hang", RouteFaults{.neverAnswer = true});
  std::thread waiter([this] { client_->Get("/hang"); });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // Stop has to meet a request already in progress, so wait until the server has recorded it, but
  // for 5 seconds at most.
  while (server_.RequestCount("/hang") == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // An ASSERT here could return with the thread still joinable, and destroying it in that state
  // terminates the process.
  EXPECT_EQ(server_.RequestCount("/hang"), 1);
  server_.Stop();
  waiter.join();
  EXPECT_FALSE(server_.Running());
}

}  // namespace
}  // namespace lumora::test
