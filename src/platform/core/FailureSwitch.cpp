/*
 * Keeps one process-wide count of fallible calls and reports failure for the call whose number was
 * armed. Off only clears the flag, so Count and Failed can still be read afterwards.
 */
#include "platform/core/FailureSwitch.h"

#include <atomic>
#include <mutex>
#include <thread>

namespace lumora {
namespace {

struct State {
  std::atomic<bool> armed{false};
  std::thread::id thread;
  int count = 0;
  int failAt = 0;  // 0: count only
  std::string failed;
  std::mutex mutex;
};

State& TheState() {
  static State* state = new State();  // never destroyed: asked during exit too
  return *state;
}

void Arm(int failAt) {
  State& s = TheState();
  std::lock_guard lock(s.mutex);
  s.thread = std::this_thread::get_id();
  s.count = 0;
  s.failAt = failAt;
  s.failed.clear();
  s.armed = true;
}

}  // namespace

void FailureSwitch::StartCounting() {
  Arm(0);
}

void FailureSwitch::FailCall(int number) {
  Arm(number);
}

void FailureSwitch::Off() {
  TheState().armed = false;
}

int FailureSwitch::Count() {
  State& s = TheState();
  std::lock_guard lock(s.mutex);
  return s.count;
}

std::string FailureSwitch::Failed() {
  State& s = TheState();
  std::lock_guard lock(s.mutex);
  return s.failed;
}

bool FailureSwitch::ShouldFail(std::string_view what) {
  State& s = TheState();
  // The disarmed case returns without the lock; thread is compared only under the mutex, because
  // Arm may be rewriting it.
  if (!s.armed.load(std::memory_order_relaxed)) return false;
  std::lock_guard lock(s.mutex);
  if (!s.armed || std::this_thread::get_id() != s.thread) return false;
  // FailCall(3) passes calls 1 and 2, fails 3 and passes 4. The count is already 1 at its first
  // test, so failAt 0 matches none.
  if (++s.count != s.failAt) return false;
  s.failed = std::string(what);
  return true;
}

}  // namespace lumora
