// TaskScheduler: the engine's list of running main-loop tasks (see Task.h for the rules).
// Engine-internal; components and app code start tasks through Component or Engine.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "platform/runtime/Task.h"

namespace lumora {

class TaskScheduler;

namespace detail {
struct TaskRecord {
  Task::Handle root;
  std::coroutine_handle<> resume;  // innermost suspended coroutine (a subtask, or root)
  Wait wait;
  Component* owner = nullptr;
  TaskScheduler* scheduler = nullptr;
  std::uint64_t lastPass = 0;
  bool running = false;
  bool ended = false;
};
}  // namespace detail

class TaskScheduler {
 public:
  TaskScheduler() = default;
  TaskScheduler(const TaskScheduler&) = delete;
  TaskScheduler& operator=(const TaskScheduler&) = delete;
  ~TaskScheduler();

  TaskHandle Start(Task task, Component* owner);
  void Stop(detail::TaskRecord& record);
  void StopAll(const Component* owner);
  void StopEverything();

  // Task-resumption phase: time waits, next frame, conditions, completable objects.
  void ResumePhase(double time, double unscaledTime, std::uint64_t frame);
  // End-of-frame phase.
  void EndOfFramePhase();

  size_t RunningCount() const;

  // What the running tasks wait for, for a loop that sleeps when nothing is due: the
  // earliest scaled (`Seconds`) and unscaled (`RealSeconds`) wake times, and whether any
  // task must be looked at every frame (next frame, end of frame, a condition, an object).
  struct Wakeups {
    double time = std::numeric_limits<double>::infinity();
    double unscaledTime = std::numeric_limits<double>::infinity();
    bool everyFrame = false;
  };
  Wakeups NextWakeups() const;

 private:
  void Run(detail::TaskRecord& record);
  void End(detail::TaskRecord& record);
  void Compact();

  std::vector<std::shared_ptr<detail::TaskRecord>> tasks_;
  std::uint64_t pass_ = 0;
  int passDepth_ = 0;
  size_t endedCount_ = 0;
};

}  // namespace lumora
