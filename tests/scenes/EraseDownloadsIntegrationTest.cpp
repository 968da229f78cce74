// Erasing the downloaded videos from the settings popup while a video is still downloading:
// the running batch is cancelled first, so it cannot put the erased video back. The answer
// of the running download is held by the server until the erase has run, and every wait is
// on a condition, so a slow machine only makes it take longer.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>

#include "cache/FileManager.h"
#include "catalogue/VideoJsonManager.h"
#include "platform/runtime/Node.h"
#include "platform/services/files/FileSystem.h"
#include "platform/services/settings/Settings.h"
#include "scenes/AppParentHost.h"
#include "storage/Utilities.h"
#include "support/AppStorage.h"
#include "support/ServiceHarness.h"
#include "ui/UiTemplates.h"

namespace {

namespace files = lumora::files;

TEST(EraseDownloads, ARunningVideoDownloadIsCancelledBeforeTheFolderGoes) {
  lumora::test::ServiceHarness harness;
  lumora::test::AppStorage storage;
  lumora::ScopedSettingOverride reachable{"NETWORK_REACHABILITY", std::string("reachable")};
  FileManager::SetHttpClient(&harness.Client());
  EnsureUiTemplates(harness.GetEngine());
  int reloads = 0;
  harness.GetEngine().RegisterScene("Video", [&](lumora::Scene&) { ++reloads; });
  lumora::Node::Create("Catalogue")->AddComponent<VideoJsonManager>();

  // One video already downloaded; the other's answer waits until the test lets it go.
  auto& server = harness.Server();
  server.SetBody("/v/done.mp4", std::string(2000, 'd'));
  std::mutex mutex;
  std::condition_variable changed;
  bool asked = false, release = false, answered = false;
  server.SetHandler("/v/held.mp4", [&](const httplib::Request&, httplib::Response& res) {
    std::unique_lock lock(mutex);
    asked = true;
    changed.notify_all();
    changed.wait_for(lock, std::chrono::seconds(30), [&] { return release; });
    res.set_content(std::string(20000, 'h'), "video/mp4");
    answered = true;
  });
  const std::string done = server.Url("/v/done.mp4"), held = server.Url("/v/held.mp4");
  lumora::Node* owner = lumora::Node::Create("Item");
  int completed = 0;
  std::vector<EFailureReason> failures;
  auto onFail = [&](EFailureReason reason, const std::string&) { failures.push_back(reason); };
  auto onDone = [&](const std::optional<PathList>&) { ++completed; };
  FileManager* cache = FileManager::Instance();
  cache->GetVideo(onDone, owner, onFail, nullptr, false, {done});
  ASSERT_TRUE(harness.RunUntil([&] { return completed == 1; }, 60));
  ASSERT_TRUE(FileManager::IsFileDownloaded(done));
  cache->GetVideo(onDone, owner, onFail, nullptr, false, {held});
  ASSERT_TRUE(harness.RunUntil(
      [&] {
        std::lock_guard lock(mutex);
        return asked;
      },
      60));
  ASSERT_FALSE(FileManager::CurrentDownloads().empty()) << "still downloading";

  scenes::AppParentHost({}, {}).EraseContent();
  {
    std::lock_guard lock(mutex);
    release = true;
  }
  changed.notify_all();
  // The server has sent the held answer, no batch is left (cancelled, or gone on to the
  // end) and the scene has loaded again: a batch that went on has stored its video by now.
  ASSERT_TRUE(harness.RunUntil(
      [&] {
        std::lock_guard lock(mutex);
        return answered && reloads >= 1 && FileManager::CurrentDownloads().empty() &&
               harness.Client().RunningCount() == 0;
      },
      60))
      << answered << " " << reloads << " " << FileManager::CurrentDownloads().size() << " "
      << harness.Client().RunningCount();
  EXPECT_EQ(failures, std::vector<EFailureReason>{EFailureReason::SELF});
  harness.GetEngine().RunFrames(30);
  EXPECT_FALSE(FileManager::IsFileDownloaded(done));
  EXPECT_FALSE(FileManager::IsFileDownloaded(held)) << "an erased video came back";
  const std::string folder = files::Join(Utilities::SavePath(), "Video");
  auto left = files::ListDirectory(folder);
  EXPECT_TRUE(!left || left->empty()) << "files left in " << folder;
  EXPECT_EQ(completed, 1);
  FileManager::SetHttpClient(nullptr);
}

}  // namespace
