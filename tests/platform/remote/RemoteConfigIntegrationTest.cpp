/*
 * Runs RemoteConfig against a loopback HTTP server and checks what a fetch delivers, what the
 * getters return afterwards and what is left in the cache file. The fixture points the global
 * address setting at that server and records responses together with the frame and thread they
 * arrived on. FetchOnce turns one asynchronous fetch into a reference to its recorded delivery. A
 * test first sets the server's body or faults and, where it matters, the cache file, then fetches,
 * then reads config_ and the disk, because the getters answer from the latest completed fetch.
 */
#include <httplib.h>

#include <gtest/gtest.h>

#include <optional>
#include <thread>

#include "platform/services/files/FileSystem.h"
#include "platform/services/remoteconfig/RemoteConfig.h"
#include "platform/services/settings/Settings.h"
#include "support/ServiceHarness.h"

namespace lumora {
namespace {

// Frame and thread are captured inside the handler, so a test can still tell after the wait when
// and where the response arrived.
struct Delivery {
  ConfigResponse response;
  std::uint64_t frame = 0;
  std::thread::id thread;
};

class RemoteConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(
        Settings::Global().Set(setting::kRemoteConfigUrl, harness_.Server().Url("/config")));
    config_.FetchCompleted().Add([this](const ConfigResponse& response) {
      delivered_.push_back(
          {response, harness_.GetEngine().FrameCount(), std::this_thread::get_id()});
    });
  }

  // Fetches with the empty attributes and waits for the one delivery.
  const Delivery& FetchOnce() {
    harness_.GetEngine().RunFrame();
    // The frame in which the request is made. A delivery has to carry a higher number, which shows
    // that it waited for a later frame.
    requestFrame_ = harness_.GetEngine().FrameCount();
    // Counted per call because one test fetches repeatedly: with two deliveries already recorded,
    // the wait below ends at the third.
    const size_t before = delivered_.size();
    config_.FetchConfigs({}, {});
    EXPECT_EQ(delivered_.size(), before) << "delivered inside the call";
    EXPECT_TRUE(harness_.RunUntil([&] { return delivered_.size() > before; }));
    // RunUntil stops at the first delivery, so these extra frames give a duplicate time to show up
    // before the count is checked.
    harness_.GetEngine().RunFrames(3);
    EXPECT_EQ(delivered_.size(), before + 1) << "exactly one delivery per fetch";
    return delivered_.back();
  }

  std::string CacheFile() const {
    return files::Join(harness_.ConfigDir(), RemoteConfig::kCacheFileName);
  }

  // Declared before config_, which is built from its client, and so also destroyed after it.
  test::ServiceHarness harness_;
  RemoteConfig config_{harness_.Client()};
  std::vector<Delivery> delivered_;
  std::uint64_t requestFrame_ = 0;
};

TEST_F(RemoteConfigTest, FreshAnswerIsRemoteKeptOnDiskAndDeliveredOnMainThreadLater) {
  harness_.Server().SetBody("/config", R"({"REMOTE_VERSION": 2.5, "BANNER_AD_UNITS": "a/1$b/2"})",
                            "application/json");
  config_.SetEnvironmentId("0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0");

  const Delivery& d = FetchOnce();
  EXPECT_EQ(d.response.origin, ConfigOrigin::Remote);
  EXPECT_TRUE(d.response.error.empty());
  EXPECT_GT(d.frame, requestFrame_);
  EXPECT_EQ(d.thread, std::this_thread::get_id());

  auto requests = harness_.Server().Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].path, "/config");
  // The whole string is compared, so the order of the parameters counts too. Empty attributes are
  // still sent, as false, zeros and an empty appVersion.
  EXPECT_EQ(requests[0].query,
            "environmentId=0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0&expansionFlag=false&level=0&"
            "score=0&appVersion=");

  EXPECT_FLOAT_EQ(config_.GetFloat("REMOTE_VERSION", 0.1f), 2.5f);
  EXPECT_EQ(config_.GetString("BANNER_AD_UNITS", "x"), "a/1$b/2");
  EXPECT_EQ(config_.GetString("MISSING", "fallback"), "fallback");
  auto kept = files::ReadFile(CacheFile());
  ASSERT_TRUE(kept);
  // Searches the raw text of the file, so a cache that escaped the slash in this value would fail
  // here.
  EXPECT_NE(kept->find("a/1$b/2"), std::string::npos);
}

TEST_F(RemoteConfigTest, AttributesAreEncodedIntoTheQuery) {
  harness_.Server().SetBody("/config", "{}", "application/json");
  // Left unescaped, the ampersand would end the value and x=1 would arrive as a parameter of its
  // own. The expected query has %26 and %3D for the two signs and %20, not a plus, for the space.
  config_.SetEnvironmentId("env id&x=1");
  harness_.GetEngine().RunFrame();
  config_.FetchConfigs({true}, {3, 42, "1.2 beta"});
  ASSERT_TRUE(harness_.RunUntil([&] { return !delivered_.empty(); }));
  auto requests = harness_.Server().Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].query,
            "environmentId=env%20id%26x%3D1&expansionFlag=true&level=3&score=42&"
            "appVersion=1.2%20beta");
}

// Each failure falls back to the file of an earlier good answer when there is one.
TEST_F(RemoteConfigTest, FailedFetchesCompleteCachedOrDefault) {
  struct Case {
    const char* name;
    // Puts the server into the failing state. The server is shared by all cases, so whatever one
    // case sets stays until another changes it.
    std::function<void(test::LoopbackServer&)> serve;
    bool withCache;
    ConfigOrigin expected;
  };
  auto status500 = [](test::LoopbackServer& s) {
    // The body is a good answer on purpose: if the status were ignored, the getter would return 9
    // instead of 1.5 or 0.1.
    s.SetBody("/config", R"({"REMOTE_VERSION": 9})", "application/json");
    s.SetFaults("/config", {.status = 500});
  };
  auto notJson = [](test::LoopbackServer& s) {
    // Removes the 500 left by the earlier cases, so that the body is what makes this fetch fail.
    s.ClearFaults("/config");
    s.SetBody("/config", "<html>maintenance</html>", "text/html");
  };
  // Valid JSON, but an array has no keys to look up, so parsing alone must not count as success.
  auto notObject = [](test::LoopbackServer& s) {
    s.ClearFaults("/config");
    s.SetBody("/config", "[1, 2]", "application/json");
  };
  auto down = [](test::LoopbackServer& s) { s.Stop(); };
  // The cases that stop the server come last, because nothing in the loop starts it again.
  const Case cases[] = {
      {"http error, cache", status500, true, ConfigOrigin::Cached},
      {"http error, no cache", status500, false, ConfigOrigin::Default},
      {"not JSON, cache", notJson, true, ConfigOrigin::Cached},
      {"not JSON, no cache", notJson, false, ConfigOrigin::Default},
      {"not an object, no cache", notObject, false, ConfigOrigin::Default},
      {"server down, cache", down, true, ConfigOrigin::Cached},
      {"server down, no cache", down, false, ConfigOrigin::Default},
  };
  const std::string cached = R"({"REMOTE_VERSION": 1.5, "NAME": "old"})";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.withCache) {
      ASSERT_TRUE(files::WriteFileAtomic(CacheFile(), cached));
    } else {
      // Also has to succeed when there is no file: the "not an object" case follows one that
      // already ran without a cache.
      ASSERT_TRUE(files::DeleteFile(CacheFile()));
    }
    c.serve(harness_.Server());

    const Delivery& d = FetchOnce();
    EXPECT_EQ(d.response.origin, c.expected);
    EXPECT_FALSE(d.response.error.empty());
    EXPECT_GT(d.frame, requestFrame_);
    EXPECT_EQ(config_.LastOrigin(), c.expected);
    if (c.withCache) {
      EXPECT_FLOAT_EQ(config_.GetFloat("REMOTE_VERSION", 0.1f), 1.5f);
      EXPECT_EQ(config_.GetString("NAME", ""), "old");
      // Compared byte for byte: a failed fetch may read the cache but must not rewrite it.
      EXPECT_EQ(files::ReadFile(CacheFile()).value_or(""), cached) << "cache overwritten";
    } else {
      // The case before may have loaded 1.5 from its cache. Getting the fallback 0.1 shows that a
      // failed fetch without a cache drops the older values instead of keeping them.
      EXPECT_FLOAT_EQ(config_.GetFloat("REMOTE_VERSION", 0.1f), 0.1f);
      EXPECT_FALSE(files::Exists(CacheFile()));
    }
  }
}

TEST_F(RemoteConfigTest, UnusableAddressStillCompletesInALaterFrame) {
  // Replaces the address from SetUp with one that is not HTTP. The caller must still get its one
  // delivery, and not from inside FetchConfigs.
  ASSERT_TRUE(Settings::Global().Set(setting::kRemoteConfigUrl, std::string("file:///etc/passwd")));
  const Delivery& d = FetchOnce();
  EXPECT_EQ(d.response.origin, ConfigOrigin::Default);
  EXPECT_GT(d.frame, requestFrame_);
}

TEST_F(RemoteConfigTest, GettersConvertOrFallBack) {
  harness_.Server().SetBody(
      "/config",
      R"({"f": 3.25, "i": 60, "numText": "12.5", "word": "abc", "yes": true, "obj": {"a": 1},
          "nul": null, "huge": 1e39, "hugeText": "-1e39", "edge": 3.4028234e38})",
      "application/json");
  ASSERT_EQ(FetchOnce().response.origin, ConfigOrigin::Remote);
  struct Case {
    const char* key;
    float asFloat;
    std::string asString;
  };
  // Numeric text converts to a float and numbers convert to text, but true is no number and gives
  // the fallback -1. Objects, null and absent keys give the fallback from both getters. The number
  // 1e39 is printed anew as 1e+39, while the string "-1e39" keeps its own spelling.
  const Case cases[] = {
      {"f", 3.25f, "3.25"},  {"i", 60.f, "60"},        {"numText", 12.5f, "12.5"},
      {"word", -1.f, "abc"}, {"yes", -1.f, "true"},    {"obj", -1.f, "dflt"},
      {"nul", -1.f, "dflt"}, {"absent", -1.f, "dflt"},
      // Beyond a float's range: missing, not an infinity that no version ever exceeds.
      {"huge", -1.f, "1e+39"}, {"hugeText", -1.f, "-1e39"},
      {"edge", 3.4028234e38f, "3.4028234e+38"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_FLOAT_EQ(config_.GetFloat(c.key, -1.f), c.asFloat);
    EXPECT_EQ(config_.GetString(c.key, "dflt"), c.asString);
  }
}

}  // namespace
}  // namespace lumora
