/*
 * Passes picture paths from the callers to one worker thread and the results back through shared
 * jobs. DecodeFile queues an entry under mutex_ and wakes Run, which decodes with the lock
 * released. The mutex does not cover a job's result_; done_ hands it over.
 */
#include "platform/services/image/DecodeQueue.h"

#include "platform/core/ThreadName.h"

namespace lumora {

Result<Image> DecodeJob::Take() {
  if (!IsDone() || !result_) return Error{"the picture is not decoded yet"};
  Result<Image> out = std::move(*result_);
  // Emptied so that a second call gets the error, not a moved-from picture.
  result_.reset();
  return out;
}

DecodeQueue& DecodeQueue::Shared() {
  static DecodeQueue queue;
  return queue;
}

DecodeQueue::~DecodeQueue() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    entries_.clear();
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
}

std::shared_ptr<DecodeJob> DecodeQueue::DecodeFile(std::string path) {
  auto job = std::make_shared<DecodeJob>();
  {
    std::lock_guard lock(mutex_);
    entries_.push_back({std::move(path), job});
    // Started under the lock, so two first calls cannot both create a worker.
    if (!worker_.joinable()) worker_ = std::thread([this] { Run(); });
  }
  wake_.notify_one();
  return job;
}

size_t DecodeQueue::Pending() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

void DecodeQueue::Run() {
  NameThisThread("image-decode");
  for (;;) {
    Entry entry;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !entries_.empty(); });
      if (stopping_) break;
      entry = std::move(entries_.front());
      entries_.pop_front();
    }
    // Only the queue's copy is left: nobody wants the picture any more.
    if (entry.job.use_count() == 1) continue;
    entry.job->result_ = DecodeImageFile(entry.path);
    // Stored after result_ is written; the release pairs with the acquire in IsDone().
    entry.job->done_.store(true, std::memory_order_release);
  }
  ReleaseDecoderThreadState();
}

}  // namespace lumora
