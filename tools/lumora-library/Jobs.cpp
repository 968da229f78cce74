/*
 * Runs a task list on a small pool of threads and turns SIGINT or SIGTERM into one flag that both
 * the workers and a detached watcher poll.
 */
#include "Jobs.h"

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "Process.h"

namespace library {
namespace {

volatile sig_atomic_t gStop = 0;

void OnStop(int) {
  gStop = 1;
}

}  // namespace

bool StopRequested() {
  return gStop != 0;
}

void InstallStopHandlers() {
  struct sigaction action {};
  action.sa_handler = OnStop;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  // The handler may not take locks; a watcher outside it stops the children.
  std::thread([] {
    while (!gStop)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    StopAllChildren();
  }).detach();
}

void RunJobs(const std::vector<std::function<void()>>& tasks, int jobs) {
  std::atomic<size_t> next{0};
  auto worker = [&] {
    // Each atomic increment gives an index to one worker only.
    for (size_t i = next++; i < tasks.size() && !StopRequested(); i = next++)
      tasks[i]();
  };
  // The caller works too: 8 jobs and 3 tasks give two new threads beside it, and 0 jobs still
  // leaves one worker.
  const int threads = std::max(1, std::min<int>(jobs, static_cast<int>(tasks.size())));
  std::vector<std::thread> pool;
  for (int t = 1; t < threads; ++t)
    pool.emplace_back(worker);
  worker();
  for (auto& thread : pool)
    thread.join();
}

}  // namespace library
