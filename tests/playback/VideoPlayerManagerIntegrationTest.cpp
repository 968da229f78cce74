// The player wrapper on the real libmpv, with the clips made by ffmpeg and the real file
// cache layout: what plays, and which files an error takes away.
#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "cache/FileManager.h"
#include "platform/services/files/FileSystem.h"
#include "platform/services/settings/Settings.h"
#include "playback/VideoPlayerManager.h"
#include "support/AppStorage.h"
#include "support/UiFixture.h"

namespace {

namespace fs = std::filesystem;

std::string Fixture(const std::string& name) {
  return std::string(LUMORA_MEDIA_FIXTURES) + "/" + name;
}

// The cache's own file for `url`, filled with a copy of a fixture.
std::string CacheCopy(const std::string& url, const std::string& fixture) {
  const std::string path = FileManager::GetFilePath(url);
  fs::create_directories(fs::path(path).parent_path());
  fs::copy_file(Fixture(fixture), path, fs::copy_options::overwrite_existing);
  return path;
}

class PlayerIntegration : public ::testing::Test {
 protected:
  void SetUp() override {
    auto* node = lumora::Node::Create("VideoPlayer");
    player_ = node->AddComponent<VideoPlayerManager>();
    player_->SetPlayerStartedAction([this] { ++started_; });
    player_->SetPrepared([this] { ++prepared_; });
    player_->SetMediaEndReached([this] { ++ended_; });
    // Errors reach nobody but the wrapper; the log shows them, the files tell the result.
    bench_.Frame();
  }

  // Runs frames until `done` or ten real seconds.
  bool RunUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      bench_.Frame();
    }
    return true;
  }
  // The player has given up on its source.
  bool Failed() const { return !player_->mediaPlayer->IsOpen(); }

  lumora::ScopedSettingOverride timeout_{"MEDIA_NETWORK_TIMEOUT", 2.0};
  lumora::test::AppStorage storage_;
  lumora::test::UiBench bench_;
  VideoPlayerManager* player_ = nullptr;
  int started_ = 0;
  int prepared_ = 0;
  int ended_ = 0;
};

TEST_F(PlayerIntegration, ACachedCopyNamedAsAFileUrlPlaysToItsEnd) {
  const std::string path = CacheCopy("http://127.0.0.1:9/v/two.mp4", "clip_2s.mp4");
  player_->SetVideoPath("file://" + path);
  ASSERT_TRUE(RunUntil([&] { return ended_ > 0; }));
  EXPECT_EQ(started_, 2) << "once at once, once when the player reports it";
  EXPECT_EQ(prepared_, 1);
  EXPECT_TRUE(fs::exists(path));
}

TEST_F(PlayerIntegration, ATruncatedCachedCopyIsDeletedOnItsError) {
  const std::string path = CacheCopy("http://127.0.0.1:9/v/cut.mp4", "truncated_6s.mp4");
  player_->SetVideoPath(path);
  ASSERT_TRUE(RunUntil([&] { return !fs::exists(path); })) << "the broken copy stayed";
  EXPECT_EQ(ended_, 0);
}

TEST_F(PlayerIntegration, AVideoLargerThanAllowedIsABadVideoAndItsCachedCopyIsDeleted) {
  // 4096x2160 against the default limit of 3840x2160.
  const std::string path = CacheCopy("http://127.0.0.1:9/v/huge.mp4", "oversize_4096x2160.mp4");
  player_->SetVideoPath(path);
  ASSERT_TRUE(RunUntil([&] { return !fs::exists(path); })) << "the refused copy stayed";
  EXPECT_TRUE(Failed());
  EXPECT_EQ(prepared_, 0);
  EXPECT_EQ(ended_, 0);
}

TEST_F(PlayerIntegration, AStreamErrorDeletesNothing) {
  // Nothing listens on the port; the cached copy of the same address must stay.
  httplib::Server probe;
  const int port = probe.bind_to_any_port("127.0.0.1");
  probe.stop();
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/v/gone.mp4";
  const std::string path = CacheCopy(url, "clip_2s.mp4");
  player_->SetVideoPath(url);
  ASSERT_TRUE(RunUntil([&] { return Failed(); }));
  bench_.Frame(3);
  EXPECT_TRUE(fs::exists(path));
  EXPECT_EQ(prepared_, 0);
}

TEST_F(PlayerIntegration, AFileOutsideTheCacheIsNeitherPlayedNorDeleted) {
  const std::string outside = storage_.DataDir() + "/holiday.mp4";
  fs::copy_file(Fixture("clip_2s.mp4"), outside);
  player_->SetVideoPath(outside);
  bench_.Frame(30);
  EXPECT_EQ(started_, 0);
  EXPECT_FALSE(player_->mediaPlayer->IsOpen());
  EXPECT_TRUE(fs::exists(outside));
}

}  // namespace
