/*
 * Drives coroutine tasks on the main loop. Start runs a task at once up to its first await, where
 * SuspendCurrent stores the innermost coroutine and its wait in the record that Run has made
 * current. ResumePhase and EndOfFramePhase later look at those waits and call Run again for the
 * ready tasks. A task ends through End, which marks the record; Compact takes marked records out
 * of the list only when no loop is walking it.
 */
#include "platform/runtime/TaskScheduler.h"

#include <algorithm>
#include <string>

#include "platform/core/Log.h"
#include "platform/runtime/Component.h"

namespace lumora {
namespace {

// Absorbs rounding in summed frame times: ten steps of 0.1 add up to just under 1.0, yet must
// satisfy a wait until 1.0.
constexpr double kTimeSlack = 1e-9;
detail::TaskRecord* gCurrent = nullptr;

}  // namespace

namespace detail {

TaskRecord* CurrentTask() {
  return gCurrent;
}

// The handle may belong to a subtask, so the next Run continues there and not at the root. False
// means that no task is running and nothing was stored.
bool SuspendCurrent(std::coroutine_handle<> handle, Wait wait) {
  if (!gCurrent) {
    Log::Error("a task awaited outside the scheduler; start it with StartTask");
    return false;
  }
  gCurrent->resume = handle;
  gCurrent->wait = std::move(wait);
  return true;
}

}  // namespace detail

bool TaskHandle::IsRunning() const {
  auto record = record_.lock();
  return record && !record->ended;
}

void TaskHandle::Stop() const {
  if (auto record = record_.lock()) record->scheduler->Stop(*record);
}

TaskScheduler::~TaskScheduler() {
  StopEverything();
}

TaskHandle TaskScheduler::Start(Task task, Component* owner) {
  if (!task.Valid()) return {};
  auto record = std::make_shared<detail::TaskRecord>();
  record->root = task.Release();
  record->resume = record->root;
  record->owner = owner;
  record->scheduler = this;
  if (owner) ++owner->taskCount_;
  tasks_.push_back(record);
  // Made before Run, which may already finish the task; the handle then reports that it is not
  // running.
  TaskHandle handle(record);
  Run(*record);
  return handle;
}

void TaskScheduler::Run(detail::TaskRecord& record) {
  // Saved and restored because a running task may start another, which nests Run.
  detail::TaskRecord* previous = gCurrent;
  gCurrent = &record;
  record.running = true;
  record.wait = {};
  record.resume.resume();
  record.running = false;
  gCurrent = previous;

  if (record.ended) {
    // Stopped while it ran: the frame is suspended now, so it can go.
    if (record.root) record.root.destroy();
    record.root = {};
    return;
  }
  if (!record.root.done()) return;
  if (auto error = record.root.promise().exception) {
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      Log::Error(std::string("task ended by an exception: ") + e.what());
    } catch (...) {
      Log::Error("task ended by an exception");
    }
  }
  End(record);
}

// Does its work once per record, so the owner's count and endedCount_ stay exact. A running
// coroutine cannot be destroyed from inside, so its frame is left for Run to destroy after it
// suspends.
void TaskScheduler::End(detail::TaskRecord& record) {
  if (record.ended) return;
  record.ended = true;
  ++endedCount_;
  if (record.owner) --record.owner->taskCount_;
  record.wait = {};
  if (!record.running && record.root) {
    // Cleared before destroying: destructors in the frame may call back into the scheduler.
    auto root = std::exchange(record.root, {});
    root.destroy();
  }
  if (passDepth_ == 0) Compact();
}

void TaskScheduler::Stop(detail::TaskRecord& record) {
  End(record);
}

void TaskScheduler::StopAll(const Component* owner) {
  if (!owner || owner->taskCount_ == 0) return;
  // Keeps End from compacting while the indices are in use.
  ++passDepth_;
  for (size_t i = 0; i < tasks_.size() && owner->taskCount_ > 0; ++i) {
    auto record = tasks_[i];
    if (record->owner == owner && !record->ended) End(*record);
  }
  --passDepth_;
  if (passDepth_ == 0) Compact();
}

void TaskScheduler::StopEverything() {
  ++passDepth_;
  // The size is read again each time, so tasks started by destructors during the loop are stopped
  // too.
  for (size_t i = 0; i < tasks_.size(); ++i) {
    auto record = tasks_[i];
    if (!record->ended) End(*record);
  }
  --passDepth_;
  Compact();
}

void TaskScheduler::ResumePhase(double time, double unscaledTime, std::uint64_t frame) {
  ++pass_;
  ++passDepth_;
  // Tasks started during this pass lie beyond count and are first looked at in the next one.
  const size_t count = tasks_.size();
  for (size_t i = 0; i < count; ++i) {
    detail::TaskRecord& r = *tasks_[i];
    if (r.ended || r.running || r.lastPass == pass_) continue;
    bool ready = false;
    const detail::Wait& w = r.wait;
    switch (w.kind) {
      case detail::WaitKind::Seconds:
        ready = time + kTimeSlack >= w.until;
        break;
      case detail::WaitKind::RealSeconds:
        ready = unscaledTime + kTimeSlack >= w.until;
        break;
      case detail::WaitKind::NextFrame:
        // A wait stamped in frame 10 is ready from frame 11.
        ready = frame > w.frame;
        break;
      case detail::WaitKind::Until: {
        // Held outside the record while it runs: the predicate may stop this very task.
        auto condition = std::move(r.wait.condition);
        // Copied first, since w refers to r.wait, which End resets if the predicate stops the
        // task.
        const bool expected = w.expected;
        ready = !condition || condition() == expected;
        if (!r.ended && r.wait.kind == detail::WaitKind::Until) {
          r.wait.condition = std::move(condition);
        }
        break;
      }
      case detail::WaitKind::Done: {
        // This share keeps the object alive through isDone, even if the wait is cleared meanwhile.
        auto keepAlive = r.wait.keepAlive;
        ready = !w.object || w.isDone(w.object);
        break;
      }
      case detail::WaitKind::EndOfFrame:
      case detail::WaitKind::None:
        break;
    }
    if (!ready || r.ended) continue;
    r.lastPass = pass_;
    auto keep = tasks_[i];  // Run may append and reallocate tasks_
    Run(*keep);
  }
  --passDepth_;
  Compact();
}

// With waits until 5.0 and 3.0 scaled seconds, time is 3.0; a field stays infinite when no task
// waits on that clock.
TaskScheduler::Wakeups TaskScheduler::NextWakeups() const {
  Wakeups out;
  for (const auto& record : tasks_) {
    if (record->ended) continue;
    const detail::Wait& w = record->wait;
    switch (w.kind) {
      case detail::WaitKind::Seconds:
        out.time = std::min(out.time, w.until);
        break;
      case detail::WaitKind::RealSeconds:
        out.unscaledTime = std::min(out.unscaledTime, w.until);
        break;
      case detail::WaitKind::None:
        break;
      default:
        out.everyFrame = true;
        break;
    }
  }
  return out;
}

void TaskScheduler::EndOfFramePhase() {
  ++pass_;
  ++passDepth_;
  const size_t count = tasks_.size();
  for (size_t i = 0; i < count; ++i) {
    detail::TaskRecord& r = *tasks_[i];
    if (r.ended || r.running || r.lastPass == pass_) continue;
    if (r.wait.kind != detail::WaitKind::EndOfFrame) continue;
    r.lastPass = pass_;
    auto keep = tasks_[i];
    Run(*keep);
  }
  --passDepth_;
  Compact();
}

size_t TaskScheduler::RunningCount() const {
  // Ended records stay in tasks_ until Compact, so they are subtracted.
  return tasks_.size() - endedCount_;
}

void TaskScheduler::Compact() {
  if (endedCount_ == 0 || passDepth_ > 0) return;
  std::erase_if(tasks_, [](const std::shared_ptr<detail::TaskRecord>& r) { return r->ended; });
  endedCount_ = 0;
}

}  // namespace lumora
