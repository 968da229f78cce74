// Main-loop tasks: C++20 coroutines run by the engine's frame loop.
//
// Thread: main thread only. A function returning Task is a coroutine; it does nothing
// until handed to Component::StartTask (owned by that component) or Engine::StartTask
// (owned by the engine). Starting runs it at once up to its first co_await. It then
// resumes in a later phase of the frame loop, depending on what it awaits:
//
//   co_await WaitSeconds{0.5};       task-resumption phase of the first frame whose
//                                    Time() is at least 0.5 s after the await (scaled)
//   co_await WaitRealSeconds{0.5};   the same on UnscaledTime()
//   co_await NextFrame{};            task-resumption phase of the next frame
//   co_await EndOfFrame{};           end-of-frame phase (after late update and render,
//                                    before deferred destruction) of this frame, or of
//                                    the next one when awaited in that phase
//   co_await WaitUntil{predicate};   task-resumption phase of the first frame in which
//   co_await WaitWhile{predicate};   the predicate holds (fails); at once if it already does
//   co_await request;                any object with `bool IsDone() const`, by reference
//   co_await requestPtr;             or by std::shared_ptr (kept alive while waiting):
//                                    the first task-resumption phase in which IsDone() is
//                                    true; at once if it already is (a null pointer is done)
//   co_await OtherTask();            runs another Task inside this one, to its end
//
// A task resumes at most once per phase, so awaiting inside the resumption phase always
// waits for a later frame. Time comparisons allow 1e-9 s of rounding.
//
// NOTE (GCC 12): a lambda written inside the co_await expression whose by-value captures
// are not trivially copyable (strings, shared_ptrs, Refs) is destroyed twice when its task
// is stopped while waiting there. Name the predicate first, or capture by reference:
//   auto ready = [ref = Ref<Node>(node)] { return !ref; };
//   co_await WaitUntil{ready};
//
// Lifetime: a task owned by a component stops when the component's node goes inactive in
// the hierarchy or the component is destroyed; TaskHandle::Stop() ends it at any time.
// Stopping destroys the coroutine frame (its locals' destructors run) right away, or, when
// the task stops itself, as soon as it next suspends. An exception escaping a task is
// logged as an error and ends that task only.
#pragma once

#include <concepts>
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

namespace lumora {

class Component;
class Engine;

// --- Awaitable descriptions ---

struct WaitSeconds {
  double seconds = 0;
};
struct WaitRealSeconds {
  double seconds = 0;
};
struct NextFrame {};
struct EndOfFrame {};
// Not aggregates on purpose: GCC 12 mishandles aggregate temporaries in co_await.
struct WaitUntil {
  explicit WaitUntil(std::function<bool()> c) : condition(std::move(c)) {}
  std::function<bool()> condition;
};
struct WaitWhile {
  explicit WaitWhile(std::function<bool()> c) : condition(std::move(c)) {}
  std::function<bool()> condition;
};

template <typename T>
concept Completable = requires(const T& t) {
  { t.IsDone() } -> std::convertible_to<bool>;
};

namespace detail {

enum class WaitKind : std::uint8_t {
  None,
  Seconds,
  RealSeconds,
  NextFrame,
  EndOfFrame,
  Until,
  Done
};

struct Wait {
  WaitKind kind = WaitKind::None;
  double until = 0;         // Seconds, RealSeconds
  std::uint64_t frame = 0;  // frame count when the wait began (NextFrame, EndOfFrame)
  bool expected = true;     // Until: resume when condition() == expected
  std::function<bool()> condition;
  bool (*isDone)(const void*) = nullptr;  // Done
  const void* object = nullptr;
  std::shared_ptr<const void> keepAlive;
};

struct TaskRecord;

// The task being resumed right now, or null outside any task.
TaskRecord* CurrentTask();
// Registers `wait` on the current task; false (and an error logged) outside any task.
bool SuspendCurrent(std::coroutine_handle<> handle, Wait wait);
// The current engine's clocks, for computing a wait's end.
double EngineTime();
double EngineUnscaledTime();
std::uint64_t EngineFrame();
bool EngineInEndOfFramePhase();

// NOTE: awaiters hold no owning state. GCC 12 may copy or destroy the awaiter of a
// co_await more than once when a suspended coroutine is destroyed, so the wait itself
// waits in the promise (see Task::promise_type::pending) until the task suspends.
struct PendingAwaiter {
  Wait* pending;
  bool ready;
  bool await_ready() const noexcept { return ready; }
  bool await_suspend(std::coroutine_handle<> h) { return SuspendCurrent(h, std::move(*pending)); }
  void await_resume() const noexcept {}
};

template <typename T>
bool IsDoneThunk(const void* p) {
  return static_cast<bool>(static_cast<const T*>(p)->IsDone());
}

}  // namespace detail

class [[nodiscard]] Task {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  struct FinalAwaiter {
    bool await_ready() const noexcept { return false; }
    std::coroutine_handle<> await_suspend(Handle h) noexcept {
      auto next = h.promise().continuation;
      return next ? next : std::noop_coroutine();
    }
    void await_resume() const noexcept {}
  };

  struct SubtaskAwaiter {
    Handle child;
    bool await_ready() const noexcept { return !child || child.done(); }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<> parent) noexcept {
      child.promise().continuation = parent;
      return child;
    }
    void await_resume() const {
      if (child && child.promise().exception) std::rethrow_exception(child.promise().exception);
    }
  };

  struct promise_type {
    std::coroutine_handle<> continuation;
    std::exception_ptr exception;

    Task get_return_object() { return Task(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept { exception = std::current_exception(); }

    detail::PendingAwaiter await_transform(WaitSeconds w) {
      return Pend(detail::WaitKind::Seconds, detail::EngineTime() + w.seconds);
    }
    detail::PendingAwaiter await_transform(WaitRealSeconds w) {
      return Pend(detail::WaitKind::RealSeconds, detail::EngineUnscaledTime() + w.seconds);
    }
    detail::PendingAwaiter await_transform(NextFrame) {
      return Pend(detail::WaitKind::NextFrame, 0);
    }
    detail::PendingAwaiter await_transform(EndOfFrame) {
      return Pend(detail::WaitKind::EndOfFrame, 0);
    }
    detail::PendingAwaiter await_transform(WaitUntil&& w) {
      return Condition(std::move(w.condition), true);
    }
    detail::PendingAwaiter await_transform(WaitWhile&& w) {
      return Condition(std::move(w.condition), false);
    }

    template <Completable T>
    detail::PendingAwaiter await_transform(const T& object) {
      return Done(&object, nullptr);
    }
    template <Completable T>
    detail::PendingAwaiter await_transform(std::shared_ptr<T> object) {
      const T* raw = object.get();
      return Done(raw, std::move(object));
    }
    SubtaskAwaiter await_transform(Task&& task) { return {task.handle_}; }

    // The wait of the co_await being evaluated, until the task suspends.
    detail::Wait pending;

   private:
    detail::PendingAwaiter Pend(detail::WaitKind kind, double until) {
      pending = {};
      pending.kind = kind;
      pending.until = until;
      pending.frame = detail::EngineFrame();
      return {&pending, false};
    }
    detail::PendingAwaiter Condition(std::function<bool()> condition, bool expected) {
      pending = {};
      if (!condition || condition() == expected) return {&pending, true};
      pending.kind = detail::WaitKind::Until;
      pending.condition = std::move(condition);
      pending.expected = expected;
      return {&pending, false};
    }
    template <typename T>
    detail::PendingAwaiter Done(const T* object, std::shared_ptr<const void> keepAlive) {
      pending = {};
      if (object == nullptr || object->IsDone()) return {&pending, true};
      pending.kind = detail::WaitKind::Done;
      pending.object = object;
      pending.isDone = &detail::IsDoneThunk<T>;
      pending.keepAlive = std::move(keepAlive);
      return {&pending, false};
    }
  };

  Task() = default;
  Task(Task&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Task& operator=(Task&& other) noexcept {
    if (this != &other) {
      if (handle_) handle_.destroy();
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  ~Task() {
    if (handle_) handle_.destroy();
  }

  bool Valid() const { return static_cast<bool>(handle_); }
  // Hands the coroutine frame to the scheduler.
  Handle Release() { return std::exchange(handle_, {}); }

 private:
  explicit Task(Handle h) : handle_(h) {}
  Handle handle_;
};

// Refers to a started task; copyable, and harmless once the task has ended.
class TaskHandle {
 public:
  TaskHandle() = default;
  bool IsRunning() const;
  // Ends the task (see the lifetime notes above). Does nothing once it has ended.
  void Stop() const;

 private:
  friend class TaskScheduler;
  explicit TaskHandle(std::weak_ptr<detail::TaskRecord> record) : record_(std::move(record)) {}
  std::weak_ptr<detail::TaskRecord> record_;
};

}  // namespace lumora
