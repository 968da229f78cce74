/*
 * Checks when coroutine tasks start, resume and end. A task's body runs inside StartTask up to its
 * first real wait, and after that the engine resumes it in a particular phase of a frame, so most
 * tests compare frame numbers or journal lines. Others cover nested tasks, errors, and the ways a
 * task is ended early: by its handle, by deactivating or destroying its owner, or from its own
 * condition. Task lambdas take their data as parameters instead of captures, because parameters
 * live in the coroutine frame. Objects passed by reference must outlive the task.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/runtime/Engine.h"

namespace lumora {
namespace {

class Host : public Component {
 public:
  // Null turns recording off, so tests that need just an owner for tasks can leave it unset.
  std::vector<std::string>* journal = nullptr;

 protected:
  void OnUpdate() override {
    if (journal) journal->push_back("update");
  }
  void OnLateUpdate() override {
    if (journal) journal->push_back("late");
  }
  void OnDestroyed() override {
    if (journal) journal->push_back("destroyed");
  }
};

// Something with IsDone(), like an HTTP request.
struct FakeRequest {
  bool done = false;
  bool IsDone() const { return done; }
};

Host* MakeHost(const char* name = "host") {
  return Node::Create(name)->AddComponent<Host>();
}

TEST(Task, SecondsWaitResumesInTheFirstFrameAtOrAfterItsEnd) {
  struct Case {
    double wait;
    double frameRate;
    std::uint64_t expectedFrame;
  };
  // At 60 fps 0.5 s is frame 30 exactly; at 7 fps the first frame past 0.5 s is frame 4.
  for (Case c : {Case{0.5, 60, 30}, Case{0.5, 7, 4}, Case{0, 60, 1}, Case{1.0 / 60, 60, 1}}) {
    Engine engine;
    engine.SetFrameRate(c.frameRate);
    std::uint64_t resumedAt = 0;
    double timeAtResume = -1;
    MakeHost()->StartTask([](Engine& e, std::uint64_t& frame, double& t, double w) -> Task {
      co_await WaitSeconds{w};
      frame = e.FrameCount();
      t = e.Time();
    }(engine, resumedAt, timeAtResume, c.wait));
    engine.Advance(1.0);
    EXPECT_EQ(resumedAt, c.expectedFrame) << c.wait << " s at " << c.frameRate << " fps";
    // The small allowance covers rounding in the summed frame times; apart from that a task must
    // not resume early.
    EXPECT_GE(timeAtResume + 1e-9, c.wait);
  }
}

TEST(Task, ScaledAndRealSecondsFollowTheirClocks) {
  Engine engine;
  // Both tasks note unscaled time, so the scaled wait of 1 s shows up as 1 / 0.5 = 2 s and the
  // real wait as 1 s.
  engine.SetTimeScale(0.5);
  double scaledAt = 0, realAt = 0;
  engine.StartTask([](Engine& e, double& at) -> Task {
    co_await WaitSeconds{1};
    at = e.UnscaledTime();
  }(engine, scaledAt));
  engine.StartTask([](Engine& e, double& at) -> Task {
    co_await WaitRealSeconds{1};
    at = e.UnscaledTime();
  }(engine, realAt));
  engine.Advance(3);
  EXPECT_NEAR(realAt, 1.0, 1e-9);
  EXPECT_NEAR(scaledAt, 2.0, 1e-9);
}

TEST(Task, PhasesOfNextFrameEndOfFrameAndConditions) {
  std::vector<std::string> journal;
  Engine engine;
  Host* host = MakeHost();
  host->journal = &journal;
  bool flag = false;
  host->StartTask([](std::vector<std::string>& j, bool& f) -> Task {
    // Runs during StartTask, which is why "started" stands before the first "update".
    j.push_back("started");
    co_await NextFrame{};
    j.push_back("next frame");
    co_await EndOfFrame{};
    j.push_back("end of frame");
    // Awaited at the end of frame 1, so it waits for the end of frame 2 rather than continuing at
    // once.
    co_await EndOfFrame{};
    j.push_back("end of next frame");
    // The condition is checked again in each frame, between update and late update. The flag is
    // set between frames 3 and 4, so the task goes on in frame 4.
    co_await WaitUntil{[&f] { return f; }};
    j.push_back("until");
    co_await WaitWhile{[&f] { return !f; }};  // already holds: no wait
    j.push_back("while");
  }(journal, flag));
  engine.RunFrame();
  engine.RunFrame();
  engine.RunFrame();
  journal.push_back("flag set");
  flag = true;
  engine.RunFrame();
  // Awaited before the first frame, "next frame" is frame 1.
  const std::vector<std::string> expected = {
      "started",  "update",       "next frame",
      "late",     "end of frame",                       // frame 1
      "update",   "late",         "end of next frame",  // frame 2
      "update",   "late",                               // frame 3
      "flag set", "update",       "until",
      "while",    "late"};  // frame 4
  EXPECT_EQ(journal, expected);
}

TEST(Task, CompletableObjectsByReferenceAndBySharedPointer) {
  Engine engine;
  // Awaited by reference, so it has to stay alive until the task has finished with it.
  FakeRequest byRef;
  auto shared = std::make_shared<FakeRequest>();
  std::weak_ptr<FakeRequest> watch = shared;
  std::vector<std::uint64_t> frames;
  engine.StartTask([](Engine& e, FakeRequest& r, std::vector<std::uint64_t>& out) -> Task {
    co_await r;
    out.push_back(e.FrameCount());
  }(engine, byRef, frames));
  engine.StartTask(
      [](Engine& e, std::shared_ptr<FakeRequest> r, std::vector<std::uint64_t>& out) -> Task {
        co_await r;
        out.push_back(e.FrameCount());
        co_await r;  // already done: continues at once
        out.push_back(e.FrameCount());
        co_await std::shared_ptr<FakeRequest>();  // null counts as done
        out.push_back(e.FrameCount());
      }(engine, shared, frames));
  FakeRequest* raw = shared.get();
  // Leaves the task as the sole owner. The raw pointer stays valid only as long as the task holds
  // the request.
  shared.reset();
  engine.RunFrames(2);
  EXPECT_FALSE(watch.expired()) << "the waiting task keeps the request alive";
  // Must happen before the next frame, in which the task ends and the request is freed.
  raw->done = true;
  byRef.done = true;
  engine.RunFrame();
  // One entry from the first task and three from the second, all in frame 3: the later awaits cost
  // no frame.
  EXPECT_EQ(frames, (std::vector<std::uint64_t>{3, 3, 3, 3}));
  EXPECT_EQ(engine.RunningTaskCount(), 0u);
  EXPECT_TRUE(watch.expired());
}

TEST(Task, SubtasksRunInsideTheirParentAndPassErrorsUp) {
  Engine engine;
  ScopedLogCapture log;
  std::vector<std::string> journal;
  struct Steps {
    static Task Child(std::vector<std::string>& j) {
      j.push_back("child start");
      co_await NextFrame{};
      j.push_back("child end");
    }
    static Task Failing() {
      co_await NextFrame{};
      throw std::runtime_error("broken download");
    }
    static Task Parent(std::vector<std::string>& j) {
      // The child starts at once inside the parent, so "child start" is written before any frame
      // has run.
      co_await Child(j);
      j.push_back("parent after child");
      try {
        co_await Failing();
      } catch (const std::exception& e) {
        j.push_back(std::string("caught ") + e.what());
      }
      // No handler this time: the error ends the started task and is logged, and the line after it
      // is not reached.
      co_await Failing();
      j.push_back("never");
    }
  };
  engine.StartTask(Steps::Parent(journal));
  // The parent passes through three one-frame waits, one in the child and two in the failing task,
  // so four frames are enough.
  engine.RunFrames(4);
  EXPECT_EQ(journal, (std::vector<std::string>{"child start", "child end", "parent after child",
                                               "caught broken download"}));
  EXPECT_TRUE(log->Contains(LogLevel::Error, "broken download"));
  EXPECT_EQ(engine.RunningTaskCount(), 0u);
}

TEST(Task, StoppingByHandleAndByDeactivationDestroysTheFrame) {
  Engine engine;
  Host* host = MakeHost();
  auto guard = std::make_shared<int>(0);
  // The shared pointer is moved into the task below, so this weak one expires when the task's
  // frame is destroyed.
  std::weak_ptr<int> watch = guard;
  int ticks = 0;
  TaskHandle counting = host->StartTask([](int& t) -> Task {
    for (;;) {
      co_await NextFrame{};
      ++t;
    }
  }(ticks));
  TaskHandle holding = host->StartTask([](std::shared_ptr<int> g) -> Task {
    // Far longer than the test runs, so this task can end only by being stopped.
    co_await WaitSeconds{100};
    ++*g;
  }(std::move(guard)));
  engine.RunFrames(3);
  EXPECT_EQ(ticks, 3);
  counting.Stop();
  // Stopping a task that has already ended does nothing.
  counting.Stop();
  engine.RunFrames(2);
  EXPECT_EQ(ticks, 3);
  EXPECT_FALSE(counting.IsRunning());
  EXPECT_TRUE(holding.IsRunning());
  EXPECT_FALSE(watch.expired());

  host->GetNode()->SetActive(false);
  EXPECT_FALSE(holding.IsRunning());
  EXPECT_TRUE(watch.expired()) << "locals of a stopped task are released at once";
  host->GetNode()->SetActive(true);
  // Activating the node again does not bring back the tasks that its deactivation ended.
  EXPECT_EQ(engine.RunningTaskCount(), 0u);

  // A disabled component on an active node keeps its tasks.
  TaskHandle kept = host->StartTask([]() -> Task { co_await WaitSeconds{10}; }());
  host->SetEnabled(false);
  EXPECT_TRUE(kept.IsRunning());
}

TEST(Task, ATaskThatDeactivatesItsOwnNodeEndsAtItsNextSuspension) {
  Engine engine;
  Host* host = MakeHost();
  std::vector<std::string> journal;
  TaskHandle handle = host->StartTask([](Host& h, std::vector<std::string>& j) -> Task {
    co_await NextFrame{};
    h.GetNode()->SetActive(false);
    // The task is the code now running, so it goes on to its next co_await before it ends; the
    // handle reports it as stopped after that.
    j.push_back("still running after deactivation");
    co_await NextFrame{};
    j.push_back("never");
  }(*host, journal));
  engine.RunFrames(3);
  EXPECT_EQ(journal, (std::vector<std::string>{"still running after deactivation"}));
  EXPECT_FALSE(handle.IsRunning());
  EXPECT_EQ(engine.RunningTaskCount(), 0u);
}

TEST(Task, StartingOnAnInactiveNodeLogsAndStartsNothing) {
  Engine engine;
  ScopedLogCapture log;
  Host* host = MakeHost();
  host->GetNode()->SetActive(false);
  bool ran = false;
  TaskHandle handle = host->StartTask([](bool& r) -> Task {
    r = true;
    co_return;
  }(ran));
  // Calling the lambda makes the coroutine but does not enter its body; StartTask refuses the
  // inactive owner, so the body never runs.
  EXPECT_FALSE(ran);
  EXPECT_FALSE(handle.IsRunning());
  EXPECT_TRUE(log->Contains(LogLevel::Error, "not active"));
}

TEST(Task, DestroyedOwnerEndsItsTasksAtTheEndOfTheFrame) {
  // Declared before the engine so that it is still there if hooks write during teardown.
  std::vector<std::string> journal;
  Engine engine;
  Host* host = MakeHost();
  host->journal = &journal;
  host->StartTask([](Host& h, std::vector<std::string>& j) -> Task {
    // Runs inside StartTask, before frame 1. Destruction waits until that frame has ended, so the
    // end-of-frame wait still resumes once, ahead of the destroyed hook.
    h.GetNode()->Destroy();
    co_await EndOfFrame{};
    j.push_back("end of frame before destruction");
    co_await NextFrame{};
    j.push_back("never");
  }(*host, journal));
  engine.RunFrames(2);
  // The host records its updates too, and their absence shows that a node marked for destruction
  // gets no more frame hooks.
  EXPECT_EQ(journal, (std::vector<std::string>{"end of frame before destruction", "destroyed"}));
  EXPECT_EQ(engine.RunningTaskCount(), 0u);
}

}  // namespace
}  // namespace lumora

namespace lumora {
namespace {

TEST(Task, AConditionThatStopsItsOwnTaskIsSafe) {
  Engine engine;
  Host* host = MakeHost();
  std::string seen;
  TaskHandle handle = host->StartTask([](Host& h, std::string& out) -> Task {
    // Big enough captures that the predicate lives on the heap, where a premature free
    // is caught by the sanitizer build.
    std::string label(64, 'x');
    int calls = 0;
    auto stopSelf = [&h, &out, &calls, label] {
      // Returning false here makes the task really suspend, so that the stop below comes from a
      // check made by the engine in a frame.
      if (++calls == 1) return false;  // the check at the co_await itself
      // Ends the task that owns this predicate while the predicate is still running. The next line
      // reads the captured label, so the predicate must stay alive until it returns; the counter,
      // a local of the task, is not touched again.
      h.StopAllTasks();
      out = label;
      return false;
    };
    co_await WaitUntil{stopSelf};
  }(*host, seen));
  engine.RunFrames(2);
  EXPECT_FALSE(handle.IsRunning());
  // The whole text must arrive, which shows that the captured copy was still intact after the
  // stop.
  EXPECT_EQ(seen, std::string(64, 'x'));
}

}  // namespace
}  // namespace lumora
