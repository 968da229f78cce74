// FrameHook: runs a service's per-frame poll in an engine's input phase, for as long as
// both the hook and that engine live.
//
// Thread: main thread only. Ownership: the service owns the hook; destroying or resetting
// it removes the handler, unless the engine has already gone (then there is nothing to
// remove, and nothing of the engine is touched).
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include "platform/runtime/Engine.h"

namespace lumora {

class FrameHook {
 public:
  FrameHook() = default;
  FrameHook(Engine& engine, std::function<void()> poll)
      : engine_(&engine),
        generation_(Engine::Generation()),
        token_(engine.InputPhase().Add(std::move(poll))) {}
  ~FrameHook() { Reset(); }
  FrameHook(const FrameHook&) = delete;
  FrameHook& operator=(const FrameHook&) = delete;
  FrameHook(FrameHook&& other) noexcept { *this = std::move(other); }
  FrameHook& operator=(FrameHook&& other) noexcept {
    if (this != &other) {
      Reset();
      engine_ = std::exchange(other.engine_, nullptr);
      generation_ = other.generation_;
      token_ = std::exchange(other.token_, 0);
    }
    return *this;
  }

  void Reset() {
    if (engine_ && Engine::Current() == engine_ && Engine::Generation() == generation_) {
      engine_->InputPhase().Remove(token_);
    }
    engine_ = nullptr;
    token_ = 0;
  }
  bool Attached() const { return engine_ != nullptr; }

 private:
  Engine* engine_ = nullptr;
  std::uint64_t generation_ = 0;
  EventToken token_ = 0;
};

}  // namespace lumora
