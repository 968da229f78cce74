#include "platform/services/image/DecodeQueue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/services/files/FileSystem.h"
#include "support/TempDir.h"

namespace lumora {
namespace {

// Waits for the worker with a generous wall budget.
bool WaitDone(const DecodeJob& job) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!job.IsDone()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

TEST(DecodeQueue, DecodesFilesOffTheCallersThreadAndReportsWhatFails) {
  test::TempDir dir;
  Image image(3, 2);
  image.Set(2, 1, {1, 0, 0, 1});
  auto png = EncodePng(image);
  ASSERT_TRUE(png);
  const std::string good = dir.File("good.png"), bad = dir.File("bad.png");
  ASSERT_TRUE(files::WriteFileAtomic(good, *png));
  // A PNG cut short: the decoder itself fails, and records its error on the worker thread,
  // which must not outlive the queue with it (the sanitizer build reports a leak otherwise).
  ASSERT_TRUE(files::WriteFileAtomic(bad, std::string_view(*png).substr(0, 40)));

  DecodeQueue queue;
  auto decoded = queue.DecodeFile(good);
  auto broken = queue.DecodeFile(bad);
  auto missing = queue.DecodeFile(dir.File("missing.png"));
  ASSERT_TRUE(WaitDone(*decoded));
  ASSERT_TRUE(WaitDone(*broken));
  ASSERT_TRUE(WaitDone(*missing));
  auto pixels = decoded->Take();
  ASSERT_TRUE(pixels) << pixels.message();
  EXPECT_EQ(pixels->width, 3);
  EXPECT_EQ(pixels->Get(2, 1).r, 1);
  EXPECT_FALSE(broken->Take());
  EXPECT_FALSE(missing->Take());
}

}  // namespace
}  // namespace lumora
