// Component: behaviour attached to a Node.
//
// Thread: main thread only. Ownership: the node owns its components; Node::AddComponent
// returns a raw pointer that is valid until the component is destroyed (keep a Ref<T>
// across frames). A component's constructor runs before it is attached, so setup that
// needs Node() belongs in OnCreated().
//
// Hooks, in the order of a component's life:
//   OnCreated     inside AddComponent, before it returns (even on an inactive node)
//   OnEnabled     each time it becomes enabled: its own flag set and its node active in
//                 the hierarchy (right after OnCreated when both already hold)
//   OnFirstActive once, before its first fixed step or update (at the start of the fixed
//                 phase or the update phase, whichever comes first after it was enabled;
//                 a component enabled during the update phase starts in the next frame)
//   OnFixedStep   every fixed step (0.02 s of scaled time), while enabled
//   OnUpdate      every frame, while enabled
//   OnLateUpdate  every frame after tweens, while enabled
//   OnDisabled    each time it stops being enabled, including before destruction
//   OnDestroyed   at the end of the frame in which Destroy() was called; from the
//                 Destroy() call on, the frame hooks above are no longer called
//   OnAppPause(paused), OnAppQuit: sent to every live component
//
// Deactivating the node (or an ancestor) stops the tasks the component owns; timed calls
// keep their schedule and end with the component. Errors are logged, never thrown.
#pragma once

#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <typeinfo>

#include "platform/runtime/Object.h"
#include "platform/runtime/Task.h"

namespace lumora {

class Node;
class Engine;

// The demangled name of a type, with its namespaces ("lumora::Foo").
std::string DemangledTypeName(const std::type_info& type);

class Component : public Object {
 public:
  ~Component() override;

  Node* GetNode() const { return node_; }
  Engine& GetEngine() const;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  // Own flag set and node active in the hierarchy, and not being destroyed.
  bool IsActiveAndEnabled() const { return live_; }

  // Destroys this component only, at the end of the frame.
  void Destroy();

  // --- Main-loop tasks (see Task.h) ---
  // Starts `task` owned by this component. On a node that is not active in the hierarchy
  // nothing starts (an error is logged) and the handle is empty.
  TaskHandle StartTask(Task task);
  void StopTask(const TaskHandle& handle) { handle.Stop(); }
  void StopAllTasks();

  // --- Timed calls: `name` identifies the call for cancelling ---
  // Calls `action` once after `delay` seconds of scaled time (timed-call phase).
  void CallAfter(std::string name, double delay, std::function<void()> action);
  // Calls `action` after `delay`, then every `interval` seconds.
  void CallRepeating(std::string name, double delay, double interval, std::function<void()> action);
  void CancelCall(std::string_view name);
  void CancelAllCalls();
  bool HasPendingCall(std::string_view name) const;
  bool HasPendingCalls() const;

  // The type name shown in the tree dump and by default in log lines (no namespace).
  std::string TypeName() const;
  // Adds this component's fields to its node's entry of the tree dump. Default: none.
  virtual void DumpFields(nlohmann::json& node) const;

 protected:
  Component() = default;

  virtual void OnCreated() {}
  virtual void OnEnabled() {}
  virtual void OnFirstActive() {}
  virtual void OnFixedStep() {}
  virtual void OnUpdate() {}
  virtual void OnLateUpdate() {}
  virtual void OnDisabled() {}
  virtual void OnDestroyed() {}
  virtual void OnAppPause(bool /*paused*/) {}
  virtual void OnAppQuit() {}

 private:
  friend class Node;
  friend class Engine;
  friend class TaskScheduler;

  // Runs OnEnabled/OnDisabled when the effective state changed.
  void SyncLive();

  Node* node_ = nullptr;
  bool enabled_ = true;
  bool live_ = false;
  bool started_ = false;
  bool destroyedHookRan_ = false;
  bool tearingDown_ = false;  // end-of-frame destruction has begun
  int loopIndex_ = -1;        // slot in the engine's list of live components
  int taskCount_ = 0;
  int callCount_ = 0;
};

}  // namespace lumora
