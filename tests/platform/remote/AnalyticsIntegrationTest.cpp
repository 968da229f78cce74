/*
 * Drives Analytics end to end against an HTTP collector on the loopback server. What goes in
 * through LogEvent and SetUserProperty comes out twice, as lines of analytics.jsonl in the config
 * directory and as newline-delimited JSON posted to the collector. Most checks compare the two, so
 * a lost, repeated or reordered line shows up as a difference. A new run is played by replacing
 * the Analytics object while the harness keeps the same config directory. Until PointAtCollector
 * is called, a test works with the file alone.
 */
#include <httplib.h>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "platform/core/Log.h"
#include "platform/services/cloud/Analytics.h"
#include "platform/services/files/FileSystem.h"
#include "platform/services/json/JsonRecord.h"
#include "platform/services/settings/Settings.h"
#include "support/ServiceHarness.h"

namespace lumora::cloud {
namespace {

// A final newline adds no empty line: "a\nb\n" gives "a" and "b". Text after the last newline is
// still returned, which the torn-line test relies on, and empty text gives no lines.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // Moving the end to the text's size makes the next start size + 1, which ends the loop after
    // the unterminated line.
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// A collector on the loopback server that can be down (503) or up (keeps every line).
class Collector {
 public:
  // The handler keeps a pointer to this object, so the collector must stay at its address for as
  // long as posts can arrive.
  explicit Collector(test::LoopbackServer& server) {
    server.SetHandler("/analytics", [this](const httplib::Request& req, httplib::Response& res) {
      // Counted before the up check, so refused posts count as well. The retry tests wait on this
      // number while the collector is down.
      ++posts_;
      if (!up_) {
        res.status = 503;
        return;
      }
      // Held from parsing to the last append, so Lines() sees a whole batch or none of it.
      std::lock_guard lock(mutex_);
      EXPECT_EQ(req.get_header_value("Content-Type"), "application/x-ndjson");
      const auto lines = SplitLines(req.body);
      // Like a real collector, a batch with a line that is not JSON is refused whole.
      for (const auto& line : lines) {
        if (!json::Parse(line)) {
          res.status = 400;
          return;
        }
      }
      // Appending starts only after every line has parsed; in a single loop, the lines before a
      // bad one would already have been kept when the 400 is sent.
      for (const auto& line : lines)
        lines_.push_back(line);
      res.status = 200;
    });
  }
  void SetUp(bool up) { up_ = up; }
  int Posts() const { return posts_; }
  // Returns a copy made under the lock, so a test can compare it while further posts come in.
  std::vector<std::string> Lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  mutable std::mutex mutex_;
  // Starts down, so a test gets 503 answers until it calls SetUp(true).
  std::atomic<bool> up_{false};
  std::atomic<int> posts_{0};
  std::vector<std::string> lines_;
};

class AnalyticsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Settings::Global().Set(setting::kAnalyticsFlushInterval, 0.05));
    ASSERT_TRUE(Settings::Global().Set(setting::kAnalyticsBatchSize, std::int64_t{2}));
  }
  void PointAtCollector() {
    ASSERT_TRUE(
        Settings::Global().Set(setting::kAnalyticsUrl, harness_.Server().Url("/analytics")));
  }
  // A file that can't be read counts as no lines, so a test can poll this before the first write.
  std::vector<std::string> FileLines() const {
    return SplitLines(
        files::ReadFile(files::Join(harness_.ConfigDir(), "analytics.jsonl")).value_or(""));
  }
  // Returns false when the limit passes first, which the callers turn into a test failure instead
  // of a hang.
  bool WaitFor(const std::function<bool()>& done) { return harness_.RunUntil(done, 10); }

  // Declaration order matters: collector_ needs the harness's server, and destruction runs
  // backwards, so analytics_ goes first, then the collector, then the server.
  test::ServiceHarness harness_;
  Collector collector_{harness_.Server()};
  std::unique_ptr<Analytics> analytics_ = std::make_unique<Analytics>();
};

TEST_F(AnalyticsTest, LinesWrittenWhileTheCollectorIsDownArePostedOnceItIsUp) {
  PointAtCollector();
  analytics_->LogEvent("screen_view", "selected", "video");
  analytics_->LogEvent("ads", "interstitial", "show");
  analytics_->SetUserProperty("age_group", "toddler");
  ASSERT_TRUE(WaitFor([&] { return FileLines().size() == 3; }));
  // The second post proves a retry, since nothing new is logged after the three lines are in the
  // file.
  ASSERT_TRUE(WaitFor([&] { return collector_.Posts() >= 2; })) << "no retry while down";
  EXPECT_TRUE(collector_.Lines().empty());

  const auto lines = FileLines();
  auto first = json::Parse(lines[0]);
  ASSERT_TRUE(first);
  EXPECT_EQ((*first)["type"], "event");
  EXPECT_EQ((*first)["name"], "screen_view");
  EXPECT_EQ((*first)["params"], json::Json({{"selected", "video"}}));
  EXPECT_TRUE((*first)["time"].is_number_integer());
  auto property = json::Parse(lines[2]);
  ASSERT_TRUE(property);
  EXPECT_EQ((*property)["type"], "user_property");
  EXPECT_EQ((*property)["value"], "toddler");

  collector_.SetUp(true);
  // Waiting for "at least" lets a surplus line end the wait too; the exact comparison below then
  // reports it.
  ASSERT_TRUE(WaitFor([&] { return collector_.Lines().size() >= 3; }));
  EXPECT_EQ(collector_.Lines(), lines);

  analytics_->LogEvent("ads", "banner", "hide");
  analytics_->Flush();
  ASSERT_TRUE(WaitFor([&] { return collector_.Lines().size() >= 4; }));
  // The condition is never true, so this just runs the harness for 0.2, four flush intervals of
  // 0.05, giving a repeated post time to show up.
  harness_.RunUntil([] { return false; }, 0.2);
  EXPECT_EQ(collector_.Lines(), FileLines()) << "a line was posted twice or lost";
}

TEST_F(AnalyticsTest, LocalLinesOfAnEarlierRunArePostedWhenACollectorIsSet) {
  analytics_->LogEvent("rhymes", "selected", "baabaablacksheep");
  analytics_->LogEvent("rhymes", "selected", "favorite_twinkle");
  // Stopped before it is replaced: the assignment below builds the new object before it destroys
  // the old one.
  analytics_->Stop();
  EXPECT_EQ(FileLines().size(), 2u) << "Stop() must write what was handed over";
  EXPECT_EQ(harness_.Server().TotalRequests(), 0);

  // The next run, now with a collector.
  analytics_ = std::make_unique<Analytics>();
  PointAtCollector();
  collector_.SetUp(true);
  analytics_->LogEvent("screen_view", "selected", "video");
  // Two lines from the earlier run plus the new one.
  ASSERT_TRUE(WaitFor([&] { return collector_.Lines().size() >= 3; }));
  harness_.RunUntil([] { return false; }, 0.2);
  EXPECT_EQ(collector_.Lines(), FileLines());
  // The offset is kept once the collector has answered.
  const std::string size = std::to_string(
      files::FileSize(files::Join(harness_.ConfigDir(), "analytics.jsonl")).value_or(0));
  // analytics.posted holds the offset as decimal text. With every line posted it equals the size
  // of the log in bytes.
  EXPECT_TRUE(WaitFor([&] {
    return files::ReadFile(files::Join(harness_.ConfigDir(), "analytics.posted")).value_or("") ==
           size;
  }));
}

TEST_F(AnalyticsTest, ATornLineIsClosedAndTheRefusedLineAloneIsDropped) {
  // A crash cut the last line of an earlier run short.
  const std::string path = files::Join(harness_.ConfigDir(), "analytics.jsonl");
  const std::string good = R"({"type":"event","name":"a","params":{"p":"v"},"time":1})";
  // The second line has no newline at its end, as after an interrupted write.
  ASSERT_TRUE(files::WriteFileAtomic(path, good + "\n" + R"({"type":"event","na)"));
  analytics_->LogEvent("screen_view", "selected", "video");
  analytics_->LogEvent("ads", "banner", "show");
  analytics_->LogEvent("ads", "banner", "hide");
  analytics_->Stop();
  const auto lines = FileLines();
  // One good line, the torn one and the three new events.
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[1], R"({"type":"event","na)") << "the new event did not merge into it";
  EXPECT_TRUE(json::Parse(lines[2]));

  // The capture starts before the new Analytics exists, so it covers everything that object logs.
  lumora::ScopedLogCapture log;
  analytics_ = std::make_unique<Analytics>();
  PointAtCollector();
  collector_.SetUp(true);
  analytics_->Flush();
  // The collector refuses a batch whole, so the four good lines can only arrive in posts that
  // leave the torn one out.
  ASSERT_TRUE(WaitFor([&] { return collector_.Lines().size() >= 4; }));
  harness_.RunUntil([] { return false; }, 0.3);
  EXPECT_EQ(collector_.Lines(), (std::vector<std::string>{lines[0], lines[2], lines[3], lines[4]}));
  EXPECT_EQ(log->Count("the collector refused a line"), 1u);
  // Nothing is left to post: a new event goes straight through.
  analytics_->LogEvent("e", "n", "after");
  analytics_->Flush();
  ASSERT_TRUE(WaitFor([&] { return collector_.Lines().size() == 5; }));
}

TEST_F(AnalyticsTest, AHugeFlushIntervalRetriesRarelyNotInAStorm) {
  // 1e10 seconds is 1e19 nanoseconds, more than a signed 64-bit count can hold (about 9.2e18), so
  // an unclamped conversion would break the wait.
  ASSERT_TRUE(Settings::Global().Set(setting::kAnalyticsFlushInterval, 1e10));
  PointAtCollector();  // and the collector is down
  analytics_->LogEvent("screen_view", "selected", "video");
  analytics_->Flush();
  ASSERT_TRUE(WaitFor([&] { return collector_.Posts() >= 1; }));
  harness_.RunUntil([] { return false; }, 0.3);
  // Exactly one post, the one made by Flush(); a wait that ended at once would have added more
  // during the 0.3 above.
  EXPECT_EQ(collector_.Posts(), 1);
}

TEST_F(AnalyticsTest, TheLogStaysUnderItsLimitKeepingTheNewestWholeLines) {
  const std::string filler(200, 'x');
  // Each event carries more than 200 bytes, so 2000 events beyond the quotient overshoot the limit
  // by nearly 400,000 bytes or more.
  const int events = static_cast<int>(Analytics::kMaxLogBytes / 200) + 2000;
  for (int i = 0; i < events; ++i)
    analytics_->LogEvent("e", "n", std::to_string(i) + filler);
  analytics_->Stop();
  const std::string path = files::Join(harness_.ConfigDir(), "analytics.jsonl");
  EXPECT_LE(files::FileSize(path).value_or(0), Analytics::kMaxLogBytes);
  const auto lines = FileLines();
  // Guards against meeting the limit by throwing away nearly everything, or by a missing file,
  // whose size is read as 0 above.
  ASSERT_GT(lines.size(), 1000u);
  EXPECT_LT(lines.size(), static_cast<size_t>(events)) << "nothing was dropped";
  // The first line is where trimming would leave a partial line, and the last is where writing
  // ended.
  for (const auto& line : {lines.front(), lines.back()}) {
    auto doc = json::Parse(line);
    ASSERT_TRUE(doc) << "a cut line: " << line.substr(0, 60);
  }
  // Events are numbered from 0, so events - 1 is the newest one.
  EXPECT_EQ((*json::Parse(lines.back()))["params"]["n"], std::to_string(events - 1) + filler);
}

}  // namespace
}  // namespace lumora::cloud
