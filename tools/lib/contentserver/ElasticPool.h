// ElasticPool: the content server's workers, one thread per connection being served, made
// when needed up to a cap and let go after a while idle. A fixed pool of 32 was filled by
// 60 clients sending a header line a second, or by clients that ask for a large file and
// never read it, and everyone else waited; here each of those holds only its own thread
// (until the read or write time-out ends it), and an ordinary request gets a fresh one.
//
// Thread: enqueue() from httplib's accept thread, which it never holds up: a helper thread
// makes new workers ahead of need (a few always wait idle), so a burst of connections is
// accepted as fast as it comes. Tasks run on the pool's threads.
// Lifecycle: shutdown() runs what is queued, then joins every thread.
#pragma once

#include <httplib.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace lumora {

class ElasticPool : public httplib::TaskQueue {
 public:
  // `kept` threads stay when idle; at most `cap` run at once (more connections wait).
  ElasticPool(std::size_t kept, std::size_t cap);
  ~ElasticPool() override;

  void enqueue(std::function<void()> task) override;
  void shutdown() override;

  std::size_t Threads() const;

 private:
  void Work(std::size_t id);
  void MakeWorkers();
  bool NeedsWorkerLocked() const;

  const std::size_t kept_;
  const std::size_t cap_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable grow_;
  std::deque<std::function<void()>> tasks_;
  std::map<std::size_t, std::thread> threads_;  // alive, by id
  std::vector<std::thread> finished_;           // ended, to be joined
  std::size_t nextId_ = 0;
  std::size_t idle_ = 0;  // alive threads waiting for a task
  bool stopping_ = false;
  std::thread maker_;  // last: it starts at construction and reads everything above
};

}  // namespace lumora
