// DecodeQueue: decodes picture files on a worker thread, so that a screenful of pictures
// coming back never holds a frame. The caller keeps the returned job and polls IsDone() on
// its own thread (a main-loop task's WaitUntil does); the pixels then go to a texture on
// the main thread as before.
//
// Thread: DecodeFile(), IsDone() and Take() from any thread, each job read by one thread.
// Lifecycle: Shared() lives for the process; its one worker starts on first use and is
// joined when the process ends (queued jobs are then dropped). Ownership: a job is shared
// between the caller and the queue; a job whose caller has let go before the worker
// reaches it is skipped, so pictures scrolled away are never decoded. Errors: the job's
// Result carries the decoder's error (missing file, not a picture, too large).
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/services/image/Image.h"

namespace lumora {

class DecodeJob {
 public:
  bool IsDone() const { return done_.load(std::memory_order_acquire); }
  // The outcome, once IsDone(); moved out, so call it once.
  Result<Image> Take();

 private:
  friend class DecodeQueue;
  std::atomic<bool> done_{false};
  std::optional<Result<Image>> result_;
};

class DecodeQueue {
 public:
  static DecodeQueue& Shared();

  DecodeQueue() = default;
  ~DecodeQueue();
  DecodeQueue(const DecodeQueue&) = delete;
  DecodeQueue& operator=(const DecodeQueue&) = delete;

  std::shared_ptr<DecodeJob> DecodeFile(std::string path);
  // Jobs not yet started (for tests and benchmarks).
  size_t Pending() const;

 private:
  struct Entry {
    std::string path;
    std::shared_ptr<DecodeJob> job;
  };
  void Run();

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Entry> entries_;
  bool stopping_ = false;
  std::thread worker_;
};

}  // namespace lumora
