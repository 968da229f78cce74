// lumora-fetch as a parent runs it: a finished prefetch, a failing one, and one killed
// in the middle of its transfer.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

#include "cache/FileManager.h"
#include "platform/services/files/FileSystem.h"
#include "support/LoopbackServer.h"
#include "support/Process.h"
#include "support/TempDir.h"

extern char** environ;

namespace {

namespace files = lumora::files;
using lumora::test::RunProcess;

class FetchTool : public ::testing::Test {
 protected:
  FetchTool() {
    server_.Start();
    previous_ = {files::DataDir(), files::ConfigDir()};
    EXPECT_TRUE(files::SetAppDirectories({dir_.Path(), dir_.Path()}));
  }
  ~FetchTool() override { static_cast<void>(files::SetAppDirectories(previous_)); }

  std::vector<std::string> Command(const std::vector<std::string>& urls) {
    std::vector<std::string> args = {LUMORA_FETCH_BINARY, "--data-dir", dir_.Path(), "--set",
                                     "NETWORK_REACHABILITY=reachable"};
    args.insert(args.end(), urls.begin(), urls.end());
    return args;
  }

  lumora::test::LoopbackServer server_;
  lumora::test::TempDir dir_;
  files::AppDirectories previous_;
};

TEST_F(FetchTool, PrintsProgressAndThePathsOfTheBatch) {
  server_.SetBody("/v/a.mp4", std::string(300000, 'a'));
  server_.SetBody("/v/b.mp4", std::string(1000, 'b'));
  lumora::test::RouteFaults slow;
  slow.bytesPerSecond = 1000000;
  server_.SetFaults("/v/a.mp4", slow);
  const std::vector<std::string> urls = {server_.Url("/v/a.mp4"), server_.Url("/v/b.mp4")};
  auto run = RunProcess(Command(urls), 30);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("progress 100\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(FileManager::GetFilePath(urls[0]) + "\n" +
                         FileManager::GetFilePath(urls[1]) + "\n"),
            std::string::npos)
      << run.out;
  for (const std::string& url : urls)
    EXPECT_TRUE(FileManager::IsFileDownloaded(url)) << url;
}

TEST_F(FetchTool, ExitsWithTheFailureReason) {
  auto missing = RunProcess(Command({server_.Url("/v/missing.mp4")}), 30);
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.err.find("failed TECHNICAL: Internet Failed"), std::string::npos)
      << missing.err;
  auto invalid = RunProcess(Command({server_.Url("/v/clip.MP4")}), 30);
  EXPECT_EQ(invalid.exitCode, 1);
  EXPECT_NE(invalid.err.find("failed INTERNETCONNECTION: no internet connection"),
            std::string::npos)
      << invalid.err;
  EXPECT_EQ(RunProcess({LUMORA_FETCH_BINARY, server_.Url("/v/a.mp4")}).exitCode, 2);
}

TEST_F(FetchTool, KillMidTransferLeavesNoCacheEntry) {
  server_.SetBody("/v/long.mp4", std::string(4 * 1024 * 1024, 'l'));
  lumora::test::RouteFaults slow;
  slow.bytesPerSecond = 512 * 1024;
  server_.SetFaults("/v/long.mp4", slow);
  const std::string url = server_.Url("/v/long.mp4");

  std::vector<std::string> args = Command({url});
  std::vector<char*> argv;
  for (std::string& arg : args)
    argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  const int spawned = posix_spawn(&child, argv[0], &quiet, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&quiet);
  ASSERT_EQ(spawned, 0);

  // Wait until part of the body is on disk, then kill the tool where it stands.
  const std::string folder = files::Join(files::Join(dir_.Path(), "Save"), "Video");
  bool partial = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!partial && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    auto names = files::ListDirectory(folder);
    if (!names) continue;
    for (const std::string& name : *names) {
      auto size = files::FileSize(files::Join(folder, name));
      partial = partial || (size && *size > 300 * 1024);
    }
  }
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(partial) << "the transfer never got under way";
  EXPECT_TRUE(WIFSIGNALED(status));

  EXPECT_FALSE(FileManager::IsFileDownloaded(url));
  EXPECT_FALSE(files::Exists(FileManager::GetFilePath(url)));

  // The next prefetch fetches the whole file again.
  server_.ClearFaults("/v/long.mp4");
  auto again = RunProcess(Command({url}), 30);
  ASSERT_EQ(again.exitCode, 0) << again.err;
  auto size = files::FileSize(FileManager::GetFilePath(url));
  ASSERT_TRUE(size);
  EXPECT_EQ(*size, 4u * 1024 * 1024);
}

}  // namespace
