#include "startup/MainThreadDispatcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "platform/runtime/Engine.h"
#include "platform/runtime/Node.h"

namespace {

using lumora::Engine;
using lumora::Node;

TEST(MainThreadDispatcherInstance, FailsWithInvalidOperationBeforeTheComponentExists) {
  Engine engine;
  EXPECT_FALSE(MainThreadDispatcher::Exists());
  EXPECT_THROW(MainThreadDispatcher::Instance(), InvalidOperationException);

  Node::Create("Dispatcher")->AddComponent<MainThreadDispatcher>();
  EXPECT_TRUE(MainThreadDispatcher::Exists());
  EXPECT_NO_THROW(MainThreadDispatcher::Instance());
}

TEST(MainThreadDispatcherDrain, ActionQueuedByAnActionRunsInTheSameFrame) {
  Engine engine;
  Node::Create("Dispatcher")->AddComponent<MainThreadDispatcher>();
  auto& dispatcher = MainThreadDispatcher::Instance();
  std::vector<std::pair<int, std::uint64_t>> ran;  // (action, frame)
  dispatcher.Enqueue([&] {
    ran.push_back({1, engine.FrameCount()});
    // Enqueueing from inside an action would deadlock if the action ran under the lock.
    dispatcher.Enqueue([&] { ran.push_back({2, engine.FrameCount()}); });
  });
  dispatcher.Enqueue({});  // an empty action is skipped
  engine.RunFrame();
  ASSERT_EQ(ran.size(), 2u);
  EXPECT_EQ(ran[0].first, 1);
  EXPECT_EQ(ran[1].first, 2);
  EXPECT_EQ(ran[0].second, ran[1].second);
}

TEST(MainThreadDispatcherEnqueue, EightThreadsAtOnceLoseNothingAndActionsRunOnTheMainThread) {
  Engine engine;
  Node::Create("Dispatcher")->AddComponent<MainThreadDispatcher>();
  auto& dispatcher = MainThreadDispatcher::Instance();
  constexpr int kThreads = 8, kEach = 500;
  const auto mainThread = std::this_thread::get_id();
  std::set<int> seen;
  std::atomic<int> offMain{0};
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      while (!go)
        std::this_thread::yield();
      for (int i = 0; i < kEach; ++i) {
        const int id = t * kEach + i;
        dispatcher.Enqueue([&, id] {
          if (std::this_thread::get_id() != mainThread) ++offMain;
          seen.insert(id);  // main thread only, so no lock needed here
        });
      }
    });
  }
  go = true;
  // Drain while the threads are still enqueueing, then once more after they are done.
  for (int f = 0; f < 20; ++f)
    engine.RunFrame();
  for (auto& thread : threads)
    thread.join();
  engine.RunFrame();
  EXPECT_EQ(seen.size(), static_cast<size_t>(kThreads * kEach));
  EXPECT_EQ(offMain.load(), 0);
}

}  // namespace
