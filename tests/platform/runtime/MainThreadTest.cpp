/*
 * Checks that the main thread is the one the current engine was made on, and that making a node
 * elsewhere aborts a debug build.
 */
#include "platform/runtime/MainThread.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/runtime/Engine.h"
#include "platform/runtime/Node.h"

namespace lumora {
namespace {

TEST(MainThread, IsTheThreadOfTheCurrentEngine) {
  EXPECT_TRUE(OnMainThread()) << "no engine: any thread";
  Engine engine;
  EXPECT_TRUE(OnMainThread());
  bool elsewhere = true;
  std::thread([&] { elsewhere = OnMainThread(); }).join();
  EXPECT_FALSE(elsewhere);
}

#ifndef NDEBUG
TEST(MainThreadDeathTest, ANodeMadeOnAnotherThreadStopsADebugBuild) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Engine engine;
  // The worker is started inside the death statement, so the abort happens in the child process
  // and not in the test itself.
  EXPECT_DEATH(std::thread([] { Node::Create("worker's node"); }).join(),
               "called off the main thread");
}
#endif

}  // namespace
}  // namespace lumora
