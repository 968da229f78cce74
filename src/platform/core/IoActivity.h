// IoActivity: counts real I/O under way (HTTP transfers, media playback) so that the
// virtual clock never outruns it. While the count is above zero, a virtual-clock frame
// takes at least the real time it advances; idle waits still pass instantly.
//
// Thread: any (atomic). Hold an IoActivity::Scope for as long as the I/O runs.
#pragma once

#include <atomic>

namespace lumora {

class IoActivity {
 public:
  static bool Busy() { return Count().load(std::memory_order_relaxed) > 0; }

  class Scope {
   public:
    Scope() : active_(true) { Count().fetch_add(1, std::memory_order_relaxed); }
    ~Scope() { Release(); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
    Scope(Scope&& other) noexcept : active_(other.active_) { other.active_ = false; }
    Scope& operator=(Scope&& other) noexcept {
      if (this != &other) {
        Release();
        active_ = other.active_;
        other.active_ = false;
      }
      return *this;
    }
    void Release() {
      if (active_) Count().fetch_sub(1, std::memory_order_relaxed);
      active_ = false;
    }

   private:
    bool active_;
  };

 private:
  static std::atomic<int>& Count() {
    static std::atomic<int> count{0};
    return count;
  }
};

}  // namespace lumora
