// lumora-fetch as a parent runs it: a finished prefetch, a failing one, one killed in
// the middle of its transfer, and one killed while a batch has finished some files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

#include "cache/CacheIndex.h"
#include "cache/FileManager.h"
#include "contentserver/ContentServer.h"
#include "platform/services/files/FileSystem.h"
#include "support/LoopbackServer.h"
#include "support/Process.h"
#include "support/TempDir.h"

// Runs the fetch tool as a child process against servers inside the test, then examines the same
// data directory through FileManager and CacheIndex in this process. The fixture points both sides
// at one temporary directory, so paths worked out here match the files the child wrote. The kill
// tests start the child without waiting, poll its folder until the wanted state is reached, kill
// and reap it, check what is left, and then run the tool again to see it finish the work.
extern char** environ;

namespace {

namespace files = lumora::files;
using lumora::test::RunProcess;

// The application directories are global to the process, so the fixture saves the old pair, sets
// its own and puts the old ones back at the end.
class FetchTool : public ::testing::Test {
 protected:
  FetchTool() {
    server_.Start();
    previous_ = {files::DataDir(), files::ConfigDir()};
    EXPECT_TRUE(files::SetAppDirectories({dir_.Path(), dir_.Path()}));
  }
  ~FetchTool() override { static_cast<void>(files::SetAppDirectories(previous_)); }

  // The data directory must be the one set in the constructor, or the paths computed in the test
  // would not be the child's.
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
  // 300000 bytes at this rate take about 0.3 seconds, so the larger file is still under way when
  // the small one can finish.
  slow.bytesPerSecond = 1000000;
  server_.SetFaults("/v/a.mp4", slow);
  const std::vector<std::string> urls = {server_.Url("/v/a.mp4"), server_.Url("/v/b.mp4")};
  auto run = RunProcess(Command(urls), 30);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("progress 100\n"), std::string::npos) << run.out;
  // The paths come in the order of the request, not the order in which the files finished.
  EXPECT_NE(run.out.find(FileManager::GetFilePath(urls[0]) + "\n" +
                         FileManager::GetFilePath(urls[1]) + "\n"),
            std::string::npos)
      << run.out;
  // This process did not download the files, so they count only through what the child left on
  // disk.
  for (const std::string& url : urls)
    EXPECT_TRUE(FileManager::IsFileDownloaded(url)) << url;
}

TEST_F(FetchTool, ExitsWithTheFailureReason) {
  auto missing = RunProcess(Command({server_.Url("/v/missing.mp4")}), 30);
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.err.find("failed TECHNICAL: no such file on the server"), std::string::npos)
      << missing.err;
  // The server has no such file either, but the reason differs from the 404 above: this URL fails
  // in another way than by the server's answer.
  auto invalid = RunProcess(Command({server_.Url("/v/clip.MP4")}), 30);
  EXPECT_EQ(invalid.exitCode, 1);
  EXPECT_NE(invalid.err.find("failed INTERNETCONNECTION: no internet connection"),
            std::string::npos)
      << invalid.err;
  // Without the options that Command adds, the exit code is 2, which keeps a wrong call apart from
  // a failed download, which gives 1.
  EXPECT_EQ(RunProcess({LUMORA_FETCH_BINARY, server_.Url("/v/a.mp4")}).exitCode, 2);
}

// Returns as soon as the child is started, so that the caller can kill it in the middle of its
// work; the caller must also reap it with waitpid. The arguments are taken by value because argv
// needs writable pointers into strings that live through the spawn. Gives -1 when the spawn fails.
pid_t SpawnQuietly(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& arg : args)
    argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  // Only standard output is dropped; the child's error messages still reach the test's log.
  posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  const int spawned = posix_spawn(&child, argv[0], &quiet, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&quiet);
  return spawned == 0 ? child : -1;
}

// The length tells the files apart even where the letter repeats: 0 and 26 are both filled with
// 'a', but hold 3000 and 5522 bytes.
std::string SmallBody(int i) {
  return std::string(3000 + static_cast<size_t>(i) * 97, static_cast<char>('a' + i % 26));
}

TEST_F(FetchTool, KillDuringABatchLeavesOnlyWholeRecordedFilesAndTheNextRunCompletesIt) {
  // Small files that finish at once, and a long throttled one that holds the batch open.
  std::vector<std::string> urls;
  for (int i = 0; i < 30; ++i) {
    const std::string path = "/k/" + std::to_string(i) + ".mp4";
    server_.SetBody(path, SmallBody(i));
    urls.push_back(server_.Url(path));
  }
  // 2 MB at 256 KB a second take about 8 seconds, which leaves time to see the small files land
  // before the batch can end.
  const std::string longBody(2 << 20, 'L');
  server_.SetBody("/k/long.mp4", longBody);
  lumora::test::RouteFaults slow;
  slow.bytesPerSecond = 256 * 1024;
  server_.SetFaults("/k/long.mp4", slow);
  // Added last, so that urls.back() is the long file and the indices below 30 are the small ones.
  urls.push_back(server_.Url("/k/long.mp4"));

  const pid_t child = SpawnQuietly(Command(urls));
  // Must stop the test here: kill with a pid of -1 would signal every process this user may
  // signal.
  ASSERT_GT(child, 0);
  // Wait until every small file is in place under its own name, then kill the tool.
  const std::string folder = files::Join(files::Join(dir_.Path(), "Save"), "Video");
  // Names that start with a dot are unfinished files and are not counted. A folder that cannot be
  // listed counts as 0, since the child may not have created it yet.
  auto placed = [&] {
    auto names = files::ListDirectory(folder);
    if (!names) return 0;
    return static_cast<int>(std::count_if(names->begin(), names->end(),
                                          [](const std::string& n) { return n[0] != '.'; }));
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (placed() < 30 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ::kill(child, SIGKILL);
  // Waiting for the child ensures that it no longer writes while the folder is examined.
  int status = 0;
  ::waitpid(child, &status, 0);
  // Exactly 30: fewer means the deadline passed first, and 31 that the long file was finished too.
  ASSERT_EQ(placed(), 30) << "the small files never arrived";
  ASSERT_TRUE(WIFSIGNALED(status)) << "the batch ended before the kill";

  // Whatever counts as cached is whole; the long file does not count.
  for (int i = 0; i < 30; ++i) {
    // A file can be in place while its index row was not yet committed, so not being cached is
    // allowed here. Being cached with wrong bytes is not.
    if (!FileManager::IsFileDownloaded(urls[static_cast<size_t>(i)])) continue;
    EXPECT_EQ(files::ReadFile(FileManager::GetFilePath(urls[static_cast<size_t>(i)])).value_or(""),
              SmallBody(i));
  }
  EXPECT_FALSE(FileManager::IsFileDownloaded(urls.back()));
  // A line the kill tore, as a kill in the middle of a commit would leave it.
  {
    const std::string index = CacheIndex::PathFor(files::Join(dir_.Path(), "Save"));
    // Rows must have been committed while the batch was still open, or there would be no index to
    // tear.
    ASSERT_TRUE(files::Exists(index));
    // The added line has no line break and stops inside a row, after the rows that were already
    // there.
    const std::string torn = files::ReadFile(index).value() + "+ Video/x.mp4 12";
    ASSERT_TRUE(files::WriteFileAtomic(index, torn));
  }

  server_.SetFaults("/k/long.mp4", {});
  auto again = RunProcess(Command(urls), 60);
  ASSERT_EQ(again.exitCode, 0) << again.err;
  std::vector<std::string> expected;
  for (size_t i = 0; i < urls.size(); ++i) {
    const std::string path = FileManager::GetFilePath(urls[i]);
    // Drops the folder and the slash after it, to leave the bare name that a listing gives.
    expected.push_back(path.substr(folder.size() + 1));
    EXPECT_EQ(files::ReadFile(path).value_or("") == (i < 30 ? SmallBody(static_cast<int>(i))
                                                             : longBody),
              true)
        << urls[i];
  }
  std::sort(expected.begin(), expected.end());
  // The full listing is compared, so a leftover partial file fails the test just as a missing one
  // does.
  EXPECT_EQ(files::ListDirectory(folder).value(), expected);
}

TEST_F(FetchTool, KillMidTransferLeavesNoLeftoversAndTheNextRunResumes) {
  // The content server describes its files (ETag, length), which a resume needs.
  lumora::test::TempDir root;
  // The i / 977 term shifts the 251-byte pattern as it goes, so that a resume joined at the wrong
  // offset changes the content.
  const std::string body = [] {
    std::string bytes(4 * 1024 * 1024, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
      bytes[i] = static_cast<char>((i * 31 + i / 977) % 251);
    return bytes;
  }();
  ASSERT_TRUE(files::CreateDirectories(root.File("v")));
  ASSERT_TRUE(files::WriteFileAtomic(root.File("v/long.mp4"), body));
  lumora::ContentServerOptions options;
  options.root = root.Path();
  // At this rate the 4 MB take about 8 seconds, and the 700 KB awaited below arrive after about
  // 1.4.
  options.faults.Add(*lumora::FaultRules::Parse(lumora::FaultKind::Throttle, "/v/*=524288"));
  auto started = lumora::ContentServer::Start(std::move(options));
  ASSERT_TRUE(started) << started.message();
  std::unique_ptr<lumora::ContentServer> server = std::move(*started);
  std::mutex mutex;
  std::vector<int> statuses;
  server->SetRequestObserver([&](const lumora::ServedRequest& served) {
    std::lock_guard lock(mutex);
    statuses.push_back(served.status);
  });
  const std::string url = server->baseUrl() + "/v/long.mp4";

  std::vector<std::string> args = Command({url});
  // These pointers lead into args, which must stay unchanged until the child is started.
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
  // The largest size seen in the folder; with one URL, that is the file being downloaded.
  std::uint64_t partial = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (partial < 700 * 1024 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    auto names = files::ListDirectory(folder);
    // The folder may not exist yet; the deadline still ends the loop if it never appears.
    if (!names) continue;
    for (const std::string& name : *names)
      partial = std::max(partial, files::FileSize(files::Join(folder, name)).value_or(0));
  }
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  // Enough must be on disk for the next run to have something to resume.
  ASSERT_GE(partial, 700u * 1024) << "the transfer never got under way";
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_FALSE(FileManager::IsFileDownloaded(url));
  // What a killed writer of another kind leaves: a temporary file nobody resumes.
  ASSERT_TRUE(files::WriteFileAtomic(files::Join(folder, "stray"), "x"));
  // Written under a plain name first and then renamed, because the dotted temporary name is what
  // the next run has to recognise.
  ASSERT_EQ(::rename(files::Join(folder, "stray").c_str(),
                     files::Join(folder, ".stray.mp4.0123abcd.tmp").c_str()),
            0);

  // The next run removes the leftover and asks only for the rest.
  server->SetFaults({});
  auto again = RunProcess(Command({url}), 30);
  ASSERT_EQ(again.exitCode, 0) << again.err;
  EXPECT_EQ(files::ReadFile(FileManager::GetFilePath(url)).value_or("") == body, true);
  // One name only: the stray file is gone, and the partial one did not stay beside the finished
  // file.
  EXPECT_EQ(files::ListDirectory(folder).value(),
            std::vector<std::string>{FileManager::GetFilePath(url).substr(folder.size() + 1)});
  // The log is read after the stop, so that the entry for the killed answer is in it.
  server->Stop();
  // The killed answer is logged only when the server lets it go: the order says nothing.
  std::lock_guard lock(mutex);
  std::sort(statuses.begin(), statuses.end());
  // One full answer and one for a range; a second run that began again would give 200 twice.
  EXPECT_EQ(statuses, (std::vector<int>{200, 206}));
}

}  // namespace
