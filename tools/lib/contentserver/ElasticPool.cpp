#include "contentserver/ElasticPool.h"

#include <chrono>

#include "platform/core/ThreadName.h"

namespace lumora {
namespace {

constexpr auto kIdleLife = std::chrono::seconds(5);
// Idle workers kept ready beyond the queued tasks.
constexpr std::size_t kReady = 4;

}  // namespace

ElasticPool::ElasticPool(std::size_t kept, std::size_t cap)
    : kept_(kept), cap_(cap), maker_([this] {
        NameThisThread("serve-pool");
        MakeWorkers();
      }) {}

bool ElasticPool::NeedsWorkerLocked() const {
  return threads_.size() < cap_ && idle_ < tasks_.size() + kReady;
}

void ElasticPool::MakeWorkers() {
  std::unique_lock lock(mutex_);
  while (true) {
    grow_.wait(lock, [this] { return stopping_ || NeedsWorkerLocked() || !finished_.empty(); });
    if (stopping_) return;
    std::vector<std::thread> finished;
    finished.swap(finished_);
    while (NeedsWorkerLocked()) {
      const std::size_t id = nextId_++;
      // Counted idle at once, so the next check sees it even before it runs.
      ++idle_;
      threads_.emplace(id, std::thread([this, id] { Work(id); }));
    }
    lock.unlock();
    // They have left Work() and need no lock to end.
    for (std::thread& t : finished)
      t.join();
    lock.lock();
  }
}

ElasticPool::~ElasticPool() {
  shutdown();
}

std::size_t ElasticPool::Threads() const {
  std::lock_guard hold(mutex_);
  return threads_.size();
}

void ElasticPool::enqueue(std::function<void()> task) {
  {
    std::lock_guard hold(mutex_);
    if (stopping_) return;
    tasks_.push_back(std::move(task));
  }
  wake_.notify_one();
  grow_.notify_one();
}

void ElasticPool::Work(std::size_t id) {
  NameThisThread("serve-worker");
  std::unique_lock lock(mutex_);
  // The maker counted this thread idle when it made it.
  bool counted = true;
  while (true) {
    if (!counted) ++idle_;
    counted = false;
    const bool woken =
        wake_.wait_for(lock, kIdleLife, [this] { return stopping_ || !tasks_.empty(); });
    --idle_;
    if (tasks_.empty()) {
      if (stopping_) return;
      if (!woken && threads_.size() > kept_) break;
      continue;
    }
    auto task = std::move(tasks_.front());
    tasks_.pop_front();
    grow_.notify_one();
    lock.unlock();
    task();
    lock.lock();
  }
  auto self = threads_.extract(id);
  finished_.push_back(std::move(self.mapped()));
  grow_.notify_one();
}

void ElasticPool::shutdown() {
  std::map<std::size_t, std::thread> threads;
  std::vector<std::thread> finished;
  {
    std::lock_guard hold(mutex_);
    if (stopping_ && !maker_.joinable()) return;
    stopping_ = true;
  }
  wake_.notify_all();
  grow_.notify_all();
  if (maker_.joinable()) maker_.join();
  // Every thread runs what is queued, then returns; none removes itself once stopping.
  while (true) {
    {
      std::lock_guard hold(mutex_);
      if (threads_.empty() && finished_.empty()) return;
      threads.swap(threads_);
      finished.swap(finished_);
    }
    for (auto& [id, t] : threads)
      t.join();
    for (std::thread& t : finished)
      t.join();
    threads.clear();
    finished.clear();
  }
}

}  // namespace lumora
