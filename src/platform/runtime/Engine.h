// Engine: the frame loop, clocks, scenes, templates and the services every node shares.
//
// Thread: main thread only. Lifecycle: one Engine per run; constructing it makes it the
// current engine (Engine::Current()), destroying it quits (OnAppQuit, quit hooks), then
// destroys every node with its hooks. Tests construct one with a virtual clock and drive
// it with Advance(seconds) or RunFrames(n).
//
// Frame order (RunFrame):
//   background scene loads complete -> input phase hooks -> fixed steps (0.02 s each:
//   OnFixedStep, fixed tweens) -> OnUpdate -> task resumption -> timed calls -> tweens ->
//   OnLateUpdate (then late tweens) -> render phase hooks -> end-of-frame tasks ->
//   deferred destruction.
// OnFirstActive runs for newly enabled components at the start of the fixed phase and
// again at the start of the update phase.
//
// Time: Time() is the scaled time at the start of the current frame (the sum of every
// DeltaTime() so far); UnscaledTime() is the same without TimeScale(). Before the first
// frame both are 0. Errors are logged through lumora::Log; calls that can fail return
// Status.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/Result.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Event.h"
#include "platform/runtime/FrameWaiter.h"
#include "platform/runtime/Node.h"
#include "platform/runtime/Scene.h"
#include "platform/runtime/Task.h"
#include "platform/runtime/TaskScheduler.h"
#include "platform/runtime/Tween.h"

namespace lumora {

enum class FramePhase {
  Idle,
  SceneLoads,
  Input,
  FixedStep,
  Update,
  Tasks,
  TimedCalls,
  Tweens,
  LateUpdate,
  Render,
  EndOfFrame,
  Destruction,
};

// Builds a template's node tree under `parent` (a root of the active scene when null) and
// returns its top node.
using TemplateBuilder = std::function<Node*(Node* parent)>;

class Engine {
 public:
  explicit Engine(ClockKind clock = ClockKind::Virtual);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The engine of this run, or null when none exists.
  static Engine* Current();
  // The engine of this run; aborts with a message when none exists.
  static Engine& Get();
  // Changes each time an Engine is constructed; per-run static state keys off it.
  static std::uint64_t Generation();

  // --- Frame loop ---
  void RunFrame();
  void RunFrames(int count);
  // Runs frames until UnscaledTime() has grown by `seconds` (virtual clock: exactly
  // round(seconds * FrameRate()) frames, at least one).
  void Advance(double seconds);
  // Runs frames until Quit() or, when given, until UnscaledTime() reaches `runFor`;
  // then Shutdown(). Returns the exit code passed to Quit() (0 by default).
  int Run(std::optional<double> runFor = {});
  // Idle pacing of Run() on the real clock: after a frame whose waiter reports Quiet, the
  // loop sleeps until the next timed call or task wait is due (at most kQuietWait, so
  // whatever a component polls is still seen ten times a second), unless a tween runs or
  // a task waits on the next frame or a condition; Hidden sleeps up to kHiddenWait whatever
  // runs. Input ends a sleep at once. Null (the default) never idles.
  void SetFrameWaiter(FrameWaiter* waiter) { waiter_ = waiter; }
  static constexpr double kQuietWait = 0.1;
  static constexpr double kHiddenWait = 0.25;
  // Unscaled seconds the loop may sleep after this frame (0: run the next one at once).
  double IdleWait() const;
  // Asks the loop to stop after the current frame.
  void Quit(int exitCode = 0);
  bool QuitRequested() const { return quitRequested_; }
  // Sends OnAppQuit to every component, then runs the quit hooks. Runs once.
  void Shutdown();
  bool IsShutDown() const { return shutDown_; }
  // Sends OnAppPause(paused) to every component when the state changes.
  void SetAppPaused(bool paused);
  bool AppPaused() const { return appPaused_; }

  // --- Clocks ---
  ClockKind GetClockKind() const { return clock_->Kind(); }
  double FrameRate() const { return clock_->FrameRate(); }
  void SetFrameRate(double framesPerSecond) { clock_->SetFrameRate(framesPerSecond); }
  double Time() const { return time_; }
  double DeltaTime() const { return delta_; }
  double UnscaledTime() const { return unscaledTime_; }
  double UnscaledDeltaTime() const { return unscaledDelta_; }
  double FixedTime() const { return fixedTime_; }
  static constexpr double kFixedDeltaTime = 0.02;
  double TimeScale() const { return timeScale_; }
  void SetTimeScale(double scale) { timeScale_ = scale < 0 ? 0 : scale; }
  std::uint64_t FrameCount() const { return frameCount_; }
  FramePhase Phase() const { return phase_; }

  // --- Hooks for platform services (removable by token) ---
  // Every frame, before the fixed steps: input pumping, HTTP and media polling.
  Event<>& InputPhase() { return inputPhase_; }
  // Every frame after late update: drawing.
  Event<>& RenderPhase() { return renderPhase_; }
  // Once, at the end of Shutdown().
  Event<>& QuitHooks() { return quitHooks_; }
  // Run by ReleaseUnusedAssets(): caches drop what nothing uses.
  Event<>& PurgeHooks() { return purgeHooks_; }
  void ReleaseUnusedAssets() { purgeHooks_.Invoke(); }

  // --- Tasks not owned by a component (app level, tests) ---
  TaskHandle StartTask(Task task) { return tasks_.Start(std::move(task), nullptr); }
  size_t RunningTaskCount() const { return tasks_.RunningCount(); }

  // The running tweens (see Tween.h).
  TweenManager& Tweens() { return *tweens_; }

  // --- Scenes ---
  void RegisterScene(std::string name, SceneBuilder builder);
  bool HasScene(std::string_view name) const;
  // Replaces the active scene at once: the old scene's nodes (all but the persistent ones)
  // are destroyed at the end of the frame and no longer found; the builder runs with the
  // new scene active; then ActiveSceneChanged(old, new) and SceneLoaded(new) are raised.
  // Unknown names fail with an error and change nothing.
  Status LoadScene(std::string_view name);
  // The same, at the start of the next frame (or later, see SceneLoad). Null (and an error
  // logged) for an unknown name.
  std::shared_ptr<SceneLoad> LoadSceneInBackground(std::string_view name);
  Scene& ActiveScene() { return *activeScene_; }
  const Scene& ActiveScene() const { return *activeScene_; }
  Scene& PersistentScene() { return *persistentScene_; }
  Event<Scene&>& SceneLoaded() { return sceneLoaded_; }
  Event<Scene&, Scene&>& ActiveSceneChanged() { return activeSceneChanged_; }

  // --- Templates ---
  void RegisterTemplate(std::string name, TemplateBuilder builder);
  bool HasTemplate(std::string_view name) const;
  // Builds the named template under `parent`; null (and an error logged) when unknown.
  Node* Instantiate(std::string_view name, Node* parent = nullptr);

  // --- Finding (active nodes of every loaded scene, not being destroyed) ---
  // Visits nodes depth first, active scene first, then the persistent one; stops when
  // `visit` returns true. Inactive subtrees are skipped unless `includeInactive`.
  void VisitNodes(const std::function<bool(Node&)>& visit, bool includeInactive = false) const;
  // A node by name, or by path ("Canvas/Panel") starting at a root.
  Node* FindNode(std::string_view nameOrPath) const;
  template <typename T>
  T* FindComponent() const {
    T* found = nullptr;
    VisitNodes([&](Node& n) {
      for (const auto& c : n.Components()) {
        if (c->IsDestroying()) continue;
        if (auto* t = dynamic_cast<T*>(c.get())) {
          found = t;
          return true;
        }
      }
      return false;
    });
    return found;
  }
  template <typename T>
  std::vector<T*> FindComponents() const {
    std::vector<T*> out;
    VisitNodes([&](Node& n) {
      for (const auto& c : n.Components()) {
        if (c->IsDestroying()) continue;
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
      }
      return false;
    });
    return out;
  }

  // --- Tree dump (format in README.md) ---
  nlohmann::json DumpTree() const;
  Status WriteTreeDump(const std::string& path) const;

 private:
  friend class Node;
  friend class Component;

  struct TimedCall {
    Component* owner = nullptr;
    std::string name;
    double at = 0;
    double interval = -1;  // < 0: once
    std::function<void()> action;
    bool cancelled = false;
  };
  struct PendingDestroy {
    Ref<Node> node;
    Ref<Component> component;
  };

  void AddLive(Component* c);
  void RemoveLive(Component* c);
  void CompactLive();
  void RunPendingStarts();
  template <typename Hook>
  void ForEachLive(Hook hook);

  void AddTimedCall(Component* owner, std::string name, double delay, double interval,
                    std::function<void()> action);
  void CancelCalls(const Component* owner, std::string_view name, bool allNames);
  bool HasCall(const Component* owner, std::string_view name, bool anyName) const;
  void RunTimedCalls();

  void QueueDestroy(Node* node);
  void QueueDestroy(Component* component);
  void ProcessDestruction();
  void DestroyNodeNow(Node* node);
  void DestroyComponentNow(Component* component);
  void ForgetComponent(Component* c);
  void AddRoot(std::unique_ptr<Node> node, Scene& scene);
  void PerformSceneLoad(const std::string& name);
  void CompleteBackgroundLoads();
  void ForEachComponent(const std::function<void(Component&)>& visit);

  std::unique_ptr<Clock> clock_;
  std::unique_ptr<TweenManager> tweens_;
  TaskScheduler tasks_;

  double time_ = 0, delta_ = 0, unscaledTime_ = 0, unscaledDelta_ = 0;
  double fixedTime_ = 0, fixedAccumulator_ = 0, timeScale_ = 1;
  std::uint64_t frameCount_ = 0;
  FramePhase phase_ = FramePhase::Idle;
  bool quitRequested_ = false, shutDown_ = false, appPaused_ = false;
  int exitCode_ = 0;

  std::vector<Component*> live_;  // enabled components in enabling order; null = gap
  size_t liveGaps_ = 0;
  int iterating_ = 0;
  std::vector<Component*> pendingStart_;
  std::vector<std::unique_ptr<TimedCall>> timedCalls_;
  size_t cancelledCalls_ = 0;
  std::vector<PendingDestroy> destroyQueue_, destroying_;

  std::unique_ptr<Scene> activeScene_, persistentScene_;
  std::vector<std::unique_ptr<Scene>> unloadingScenes_;
  std::unordered_map<std::string, SceneBuilder> sceneBuilders_;
  std::vector<std::shared_ptr<SceneLoad>> backgroundLoads_;
  std::unordered_map<std::string, TemplateBuilder> templates_;

  Event<> inputPhase_, renderPhase_, quitHooks_, purgeHooks_;
  Event<Scene&> sceneLoaded_;
  Event<Scene&, Scene&> activeSceneChanged_;

  FrameWaiter* waiter_ = nullptr;
  Engine* previous_ = nullptr;
};

}  // namespace lumora
