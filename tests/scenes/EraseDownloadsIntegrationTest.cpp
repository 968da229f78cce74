// Erasing the downloaded videos from the settings popup while a video is still downloading:
// the running batch is cancelled first, so it cannot put the erased video back.
#include <gtest/gtest.h>

#include <string>

#include "cache/FileManager.h"
#include "catalogue/VideoJsonManager.h"
#include "platform/runtime/Node.h"
#include "platform/services/files/FileSystem.h"
#include "platform/services/settings/Settings.h"
#include "scenes/ParentArea.h"
#include "storage/Utilities.h"
#include "support/AppStorage.h"
#include "support/ServiceHarness.h"
#include "ui/UiTemplates.h"

namespace {

namespace files = lumora::files;
using lumora::test::RouteFaults;

// Runs FileManager against a throttled loopback server and erases through the parent hooks while a
// transfer is open. The first video is fetched to the end, the second is held in mid-flight, and
// only then does the erase run, so stored files and live transfers are both covered. The callbacks
// write to local counters, which show that the cancelled fetch reports a failure and no
// completion.
TEST(EraseDownloads, ARunningVideoDownloadIsCancelledBeforeTheFolderGoes) {
  lumora::test::ServiceHarness harness;
  lumora::test::AppStorage storage;
  lumora::ScopedSettingOverride reachable{"NETWORK_REACHABILITY", std::string("reachable")};
  FileManager::SetHttpClient(&harness.Client());
  EnsureUiTemplates(harness.GetEngine());
  int reloads = 0;
  // This registration just counts loads, so a reload of the scene shows up as a number.
  harness.GetEngine().RegisterScene("Video", [&](lumora::Scene&) { ++reloads; });
  lumora::Node::Create("Catalogue")->AddComponent<VideoJsonManager>();

  // One video already downloaded, another on its way (slowly).
  auto& server = harness.Server();
  server.SetBody("/v/done.mp4", std::string(2000, 'd'));
  server.SetBody("/v/slow.mp4", std::string(200000, 's'));
  RouteFaults slow;
  // 200000 bytes at 100000 a second take about two seconds: still running after the 0.3 advanced
  // below, and over within the later wait of 2.5.
  slow.bytesPerSecond = 100000;
  server.SetFaults("/v/slow.mp4", slow);
  const std::string done = server.Url("/v/done.mp4"), running = server.Url("/v/slow.mp4");
  lumora::Node* owner = lumora::Node::Create("Item");
  int completed = 0;
  std::vector<EFailureReason> failures;
  auto onFail = [&](EFailureReason reason, const std::string&) { failures.push_back(reason); };
  auto onDone = [&](const std::optional<PathList>&) { ++completed; };
  FileManager* cache = FileManager::Instance();
  cache->GetVideo(onDone, owner, onFail, nullptr, false, {done});
  ASSERT_TRUE(harness.RunUntil([&] { return completed == 1; }));
  ASSERT_TRUE(FileManager::IsFileDownloaded(done));
  cache->GetVideo(onDone, owner, onFail, nullptr, false, {running});
  ASSERT_TRUE(harness.RunUntil([&] { return server.RequestCount("/v/slow.mp4") > 0; }));
  harness.GetEngine().Advance(0.3);
  ASSERT_FALSE(FileManager::CurrentDownloads().empty()) << "still downloading";

  scenes::AppParentHooks().eraseDownloads();
  EXPECT_TRUE(FileManager::CurrentDownloads().empty());
  // No frame runs between the erase and this check, so the cancellation must be reported inside
  // the call. Comparing the whole vector also rejects a second report.
  EXPECT_EQ(failures, std::vector<EFailureReason>{EFailureReason::SELF});
  // Long enough for the old transfer to have finished had it gone on.
  harness.RunUntil([] { return false; }, 2.5);
  EXPECT_FALSE(FileManager::IsFileDownloaded(done));
  EXPECT_FALSE(FileManager::IsFileDownloaded(running)) << "an erased video came back";
  const std::string folder = files::Join(Utilities::SavePath(), "Video");
  // A missing folder and an empty one both pass; the listing is read only when the folder exists.
  EXPECT_FALSE(files::Exists(folder) && !files::ListDirectory(folder)->empty());
  EXPECT_EQ(completed, 1);
  EXPECT_GE(reloads, 1) << "the video scene loads again";
  // The client belongs to the harness, which ends with this scope.
  FileManager::SetHttpClient(nullptr);
}

}  // namespace
