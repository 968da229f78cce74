// A process killed at any moment of a save must leave a record that the next launch
// loads: the one before that save or the one being saved.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <thread>

#include "platform/services/files/FileSystem.h"
#include "platform/services/prefs/PreferenceStore.h"
#include "storage/LocalDataManager.h"
#include "storage/SaveLoopRecord.h"
#include "support/AppStorage.h"

namespace {

using lumora::PreferenceStore;

struct Child {
  pid_t pid = -1;
  int out = -1;
};

Child StartSaveLoop(const lumora::test::AppStorage& storage, long long first) {
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return {};
  const std::string firstText = std::to_string(first);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(pipeFds[1], 1);
    execl(SAVE_LOOP_BINARY, SAVE_LOOP_BINARY, storage.DataDir().c_str(),
          storage.ConfigDir().c_str(), firstText.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pipeFds[1]);
  return {pid, pipeFds[0]};
}

// Reads what is available (waiting up to `timeoutMs` for the first bytes); false at EOF.
bool ReadSome(int fd, std::string& into, int timeoutMs) {
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, timeoutMs) <= 0) return true;
  char buffer[4096];
  const ssize_t n = read(fd, buffer, sizeof buffer);
  if (n <= 0) return false;
  into.append(buffer, static_cast<size_t>(n));
  return true;
}

// The number on the last complete line, or -1.
long long LastCompleteLine(const std::string& out) {
  const size_t end = out.rfind('\n');
  if (end == std::string::npos) return -1;
  const size_t begin = out.rfind('\n', end - 1);
  return std::stoll(out.substr(begin == std::string::npos ? 0 : begin + 1, end));
}

TEST(SaveKill, EveryKillLeavesTheLastOrTheInterruptedRecord) {
  constexpr int kKills = 200;
  lumora::test::AppStorage storage;
  const unsigned seed = std::random_device{}();
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> delayMicros(0, 6000);

  int losses = 0, interruptedSwitches = 0, newerRecords = 0;
  long long next = 0;
  for (int kill = 0; kill < kKills; ++kill) {
    PreferenceStore::CloseShared();
    Child child = StartSaveLoop(storage, next);
    ASSERT_GT(child.pid, 0);
    std::string out;
    // Wait for the first finished save, then kill at a random moment of the loop.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (LastCompleteLine(out) < 0 && std::chrono::steady_clock::now() < deadline) {
      if (!ReadSome(child.out, out, 100)) break;
    }
    ASSERT_GE(LastCompleteLine(out), next) << "the helper never saved: " << out;
    std::this_thread::sleep_for(std::chrono::microseconds(delayMicros(random)));
    ::kill(child.pid, SIGKILL);
    int status = 0;
    waitpid(child.pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the helper stopped by itself: " << status;
    while (ReadSome(child.out, out, 0)) {
    }
    close(child.out);
    const long long last = LastCompleteLine(out);

    storage.ReopenPreferences();
    if (PreferenceStore::Shared().Has("LumoraMD5Pending")) ++interruptedSwitches;
    // A launch's load; without the component, so that nothing is saved after it.
    auto loaded = LocalDataManager::Load();

    const bool isLast =
        loaded && loaded->FavoriteVideos.FavVideoList == lumora::test::FavouritesOfSave(last) &&
        loaded->FeedbackData.LocalAppSession == last;
    const bool isNext =
        loaded && loaded->FavoriteVideos.FavVideoList == lumora::test::FavouritesOfSave(last + 1) &&
        loaded->FeedbackData.LocalAppSession == last + 1;
    if (isNext) ++newerRecords;
    if (!isLast && !isNext) {
      ++losses;
      ADD_FAILURE() << "kill " << kill << " after save " << last << ": "
                    << (loaded ? "loaded another record: " + loaded->ToJsonText()
                               : std::string("nothing loaded, a new record would be created"));
    }
    next = last + 2;
  }
  // Each launch of the helper removed what the kill before it left unfinished.
  auto names = lumora::files::ListDirectory(storage.DataDir() + "/Save");
  ASSERT_TRUE(names);
  // At most the file and what the last kill left, which no launch has cleared yet.
  EXPECT_LE(names->size(), 2u) << "temporary files pile up";
  EXPECT_NE(std::find(names->begin(), names->end(), "Lumora.lumora"), names->end());
  std::printf(
      "save kill test: %d kills, %d losses, %d inside the switch of digest ids, %d left the "
      "record being saved (seed %u)\n",
      kKills, losses, interruptedSwitches, newerRecords, seed);
  EXPECT_EQ(losses, 0) << "seed " << seed;
}

}  // namespace
