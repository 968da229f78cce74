/*
 * Turns a component's own flag and its node's state into one effective state, and hands tasks and
 * timed calls to the node's engine with the component as their owner. SyncLive is where that state
 * changes and where OnEnabled and OnDisabled run. Before a node is attached node_ is null, and the
 * methods that test it then do nothing or return an empty result.
 */
#include "platform/runtime/Component.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <typeinfo>

#include "platform/core/Log.h"
#include "platform/runtime/Engine.h"
#include "platform/runtime/Node.h"

namespace lumora {

std::string DemangledTypeName(const std::type_info& type) {
  int status = 0;
  // __cxa_demangle returns a buffer from malloc, so it is released with std::free.
  std::unique_ptr<char, void (*)(void*)> name(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

Component::~Component() {
  if (node_ && loopIndex_ >= 0) node_->engine_.RemoveLive(this);
}

Engine& Component::GetEngine() const {
  return node_->engine_;
}

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  SyncLive();
}

void Component::Destroy() {
  if (!node_ || IsDestroying()) return;
  node_->engine_.QueueDestroy(this);
}

void Component::SyncLive() {
  if (!node_) return;
  const bool target = enabled_ && node_->activeInHierarchy_ && !destroyedHookRan_ && !tearingDown_;
  if (target == live_) return;
  // Set before the hooks run, so a SetEnabled call made inside a hook compares against the new
  // state.
  live_ = target;
  Engine& engine = node_->engine_;
  if (target) {
    engine.AddLive(this);
    if (!started_) engine.pendingStart_.push_back(this);
    OnEnabled();
    return;
  }
  engine.RemoveLive(this);
  // Clearing only the component's own flag leaves its tasks running; an inactive node or teardown
  // stops them.
  if (!node_->activeInHierarchy_ || tearingDown_) StopAllTasks();
  OnDisabled();
}

TaskHandle Component::StartTask(Task task) {
  if (!node_ || !node_->ActiveInHierarchy() || tearingDown_) {
    Log::Error("task not started: " + TypeName() + " on '" + (node_ ? node_->Name() : "") +
               "' is not active");
    return {};
  }
  return node_->engine_.tasks_.Start(std::move(task), this);
}

void Component::StopAllTasks() {
  if (node_) node_->engine_.tasks_.StopAll(this);
}

void Component::CallAfter(std::string name, double delay, std::function<void()> action) {
  if (!node_ || tearingDown_) return;
  // The interval of -1 marks a one-shot call; RunTimedCalls tests for a negative value.
  node_->engine_.AddTimedCall(this, std::move(name), delay, -1, std::move(action));
}

void Component::CallRepeating(std::string name, double delay, double interval,
                              std::function<void()> action) {
  if (!node_ || tearingDown_) return;
  if (interval <= 0) {
    Log::Error("repeating call '" + name + "' needs an interval above 0");
    return;
  }
  node_->engine_.AddTimedCall(this, std::move(name), delay, interval, std::move(action));
}

void Component::CancelCall(std::string_view name) {
  if (node_) node_->engine_.CancelCalls(this, name, false);
}

void Component::CancelAllCalls() {
  if (node_) node_->engine_.CancelCalls(this, {}, true);
}

bool Component::HasPendingCall(std::string_view name) const {
  return node_ && node_->engine_.HasCall(this, name, false);
}

bool Component::HasPendingCalls() const {
  return node_ && node_->engine_.HasCall(this, {}, true);
}

std::string Component::TypeName() const {
  std::string full = DemangledTypeName(typeid(*this));
  auto pos = full.rfind("::");
  // Keeps what follows the last "::", so "lumora::Foo" gives "Foo".
  return pos == std::string::npos ? full : full.substr(pos + 2);
}

void Component::DumpFields(nlohmann::json&) const {}

}  // namespace lumora
