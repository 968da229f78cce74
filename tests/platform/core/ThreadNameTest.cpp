/*
 * Checks that a thread's name can be set and read back, and that the decode queue's worker carries
 * its name where the system lists threads.
 */
#include "platform/core/ThreadName.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/services/image/DecodeQueue.h"

namespace lumora {
namespace {

// The names of this process's threads, as the system shows them.
std::vector<std::string> ThreadNames() {
  std::vector<std::string> names;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    // A thread may end while the directory is being listed; its name then cannot be read and is
    // skipped.
    if (std::getline(comm, name)) names.push_back(name);
  }
  return names;
}

TEST(ThreadName, ANamedThreadShowsItsNameCutToTheSystemLimit) {
  std::string shortName, longName;
  // A thread of its own keeps the test runner's name unchanged.
  std::thread([&] {
    NameThisThread("image-decode");
    shortName = ThisThreadName();
    NameThisThread("a-name-of-twenty-chars");
    longName = ThisThreadName();
  }).join();
  EXPECT_EQ(shortName, "image-decode");
  // Linux keeps 15 characters and a terminating null.
  EXPECT_EQ(longName, "a-name-of-twent");
}

TEST(ThreadName, TheDecodeWorkerIsNamed) {
  DecodeQueue queue;
  auto job = queue.DecodeFile("/nonexistent/picture.png");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!job->IsDone() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(job->IsDone());
  // The queue is still in scope, so its worker is alive to be listed.
  const auto names = ThreadNames();
  EXPECT_NE(std::find(names.begin(), names.end(), "image-decode"), names.end());
}

}  // namespace
}  // namespace lumora
