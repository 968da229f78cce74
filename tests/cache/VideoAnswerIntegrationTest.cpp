// A video request answered with a page (a captive portal, a server's error page sent with
// 200) must not leave that page in the cache as the video.
#include <gtest/gtest.h>

#include "cache/FileManager.h"
#include "platform/runtime/Node.h"
#include "platform/services/files/FileSystem.h"
#include "platform/services/settings/Settings.h"
#include "support/AppStorage.h"
#include "support/LoopbackServer.h"
#include "support/ServiceHarness.h"

namespace {

// Both rows go through one manager, one server and one cache. The video row proves that this route
// does store a proper answer, so the refused page is not explained by a cache that stores nothing.
TEST(VideoAnswer, ATextAnswerIsRefusedAndNothingIsCached) {
  lumora::test::ServiceHarness harness;
  lumora::test::AppStorage storage;
  lumora::ScopedSettingOverride reachable{"NETWORK_REACHABILITY", std::string("reachable")};
  FileManager::SetHttpClient(&harness.Client());
  FileManager* manager = FileManager::Instance();
  lumora::Node* owner = lumora::Node::Create("Owner");

  harness.Server().SetBody("/v/portal.mp4", "<html>sign in to the wifi</html>",
                           "text/html; charset=utf-8");
  harness.Server().SetBody("/v/clip.mp4", "video bytes", "video/mp4");
  struct Case {
    const char* path;
    bool cached;
  };
  for (const Case c : {Case{"/v/portal.mp4", false}, Case{"/v/clip.mp4", true}}) {
    SCOPED_TRACE(c.path);
    // The same string is the address requested and the key the cache is asked for afterwards, so
    // all three calls must get it unchanged.
    const std::string url = harness.Server().Url(c.path);
    int completions = 0, failures = 0;
    EFailureReason reason{};
    manager->GetVideo([&](const auto&) { ++completions; }, owner,
                      [&](EFailureReason r, const std::string&) {
                        ++failures;
                        reason = r;
                      },
                      nullptr, true, {url});
    // Waits for either callback, since the refused page is expected to raise only failures. The
    // counters are local to the row, so the first row's answer can't satisfy the second.
    ASSERT_TRUE(harness.RunUntil([&] { return completions + failures > 0; }));
    EXPECT_EQ(completions, c.cached ? 1 : 0);
    EXPECT_EQ(FileManager::IsFileDownloaded(url), c.cached);
    EXPECT_EQ(lumora::files::Exists(FileManager::GetFilePath(url)), c.cached);
    if (!c.cached) {
      EXPECT_EQ(reason, EFailureReason::TECHNICAL);
    }
  }
}

}  // namespace
