#include "startup/MainThreadDispatcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "platform/core/Log.h"
#include "platform/runtime/Engine.h"
#include "platform/runtime/Node.h"
#include "platform/services/mainthread/MainThreadQueue.h"

namespace {

using lumora::Engine;
using lumora::Node;

TEST(MainThreadDispatcherInstance, IsNullAndLoggedBeforeTheComponentExists) {
  Engine engine;
  lumora::ScopedLogCapture capture;
  lumora::Log::SetEnabled(true);
  EXPECT_FALSE(MainThreadDispatcher::Exists());
  EXPECT_EQ(MainThreadDispatcher::Instance(), nullptr);
  bool logged = false;
  for (const auto& line : capture->Lines())
    logged |= line.level == lumora::LogLevel::Error &&
              line.text.find("No MainThreadDispatcher component was found") != std::string::npos;
  EXPECT_TRUE(logged);

  Node* node = Node::Create("Dispatcher");
  auto* dispatcher = node->AddComponent<MainThreadDispatcher>();
  EXPECT_TRUE(MainThreadDispatcher::Exists());
  EXPECT_EQ(MainThreadDispatcher::Instance(), dispatcher);
  Node::Destroy(node);
  engine.RunFrame();  // destruction is deferred to the end of the frame
  EXPECT_FALSE(MainThreadDispatcher::Exists());
}

// One hand-off: what the dispatcher takes is in the platform queue, and what the platform
// layers post there is run by the dispatcher's drain as well, in order.
TEST(MainThreadDispatcherQueue, IsThePlatformQueue) {
  Engine engine;
  auto* dispatcher = Node::Create("Dispatcher")->AddComponent<MainThreadDispatcher>();
  auto& queue = lumora::MainThreadQueue::Shared();
  queue.Clear();
  std::vector<int> ran;
  dispatcher->Enqueue([&] { ran.push_back(1); }, "first");
  queue.Post([&] { ran.push_back(2); });
  EXPECT_EQ(queue.Pending(), 2u);
  engine.RunFrame();
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
  EXPECT_EQ(queue.Pending(), 0u);
}

TEST(MainThreadDispatcherDrain, ActionQueuedByAnActionRunsInTheSameFrame) {
  Engine engine;
  auto& dispatcher = *Node::Create("Dispatcher")->AddComponent<MainThreadDispatcher>();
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
  auto& dispatcher = *Node::Create("Dispatcher")->AddComponent<MainThreadDispatcher>();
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
