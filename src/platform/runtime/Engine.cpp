/*
 * Advances the app one frame at a time and keeps the lists that frame works on: live components,
 * pending first starts, timed calls, queued destructions and scenes. RunFrame moves the clocks
 * first, then runs the phases in a fixed order that ends with destruction. Code called from a
 * phase may enable, cancel or destroy things, so changes are mostly recorded as gaps, flags or
 * queue entries and tidied up once no loop is using the list. Run, RunFrames and Advance differ
 * only in when they stop calling RunFrame and whether they sleep between frames. Scene loads build
 * on the same deferral: the old scene lives on until the destruction phase.
 */
#include "platform/runtime/Engine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

#include "platform/core/Log.h"
#include "platform/runtime/MainThread.h"

namespace lumora {
namespace {

// Engines nest like a stack: each one remembers the engine it replaced and puts it back when
// destroyed, so the newest has to be destroyed first.
Engine* gCurrent = nullptr;
// The thread of each live engine, the current one last (engines nest).
std::vector<std::thread::id> gEngineThreads;
std::uint64_t gGeneration = 0;
// Sums of many small doubles can land just under the exact value. Due times are compared with this
// tolerance so that such a rounding error does not delay a step or call by a whole frame.
constexpr double kTimeSlack = 1e-9;
// A frame runs at most this many fixed steps, so a long frame does not snowball.
constexpr int kMaxFixedStepsPerFrame = 17;

std::unique_ptr<Clock> MakeClock(ClockKind kind) {
  if (kind == ClockKind::Real) return std::make_unique<RealClock>();
  return std::make_unique<VirtualClock>();
}

}  // namespace

namespace detail {
// These helpers read the current engine without requiring one: with no engine, times and the frame
// number are 0 and the phase test is false.
double EngineTime() {
  return gCurrent ? gCurrent->Time() : 0;
}
double EngineUnscaledTime() {
  return gCurrent ? gCurrent->UnscaledTime() : 0;
}
std::uint64_t EngineFrame() {
  return gCurrent ? gCurrent->FrameCount() : 0;
}
bool EngineInEndOfFramePhase() {
  return gCurrent && gCurrent->Phase() == FramePhase::EndOfFrame;
}
}  // namespace detail

// Before the first engine is constructed every thread passes. After that, only the thread that
// constructed the newest living engine does.
bool OnMainThread() {
  return gEngineThreads.empty() || gEngineThreads.back() == std::this_thread::get_id();
}

void CheckMainThread(const char* what) {
  if (OnMainThread()) return;
  std::fprintf(stderr, "%s called off the main thread\n", what);
  std::abort();
}

Engine::Engine(ClockKind clock)
    : clock_(MakeClock(clock)),
      tweens_(std::make_unique<TweenManager>()),
      activeScene_(new Scene("", false)),
      persistentScene_(new Scene("DontDestroyOnLoad", true)) {
  previous_ = gCurrent;
  gCurrent = this;
  gEngineThreads.push_back(std::this_thread::get_id());
  ++gGeneration;
  live_.reserve(1024);
  pendingStart_.reserve(256);
}

Engine::~Engine() {
  // Quit hooks run while the whole tree still exists. The engine also stays current until all
  // nodes are gone, so hooks run from here can still reach it through Get().
  Shutdown();
  // Destroy every node with its hooks; hooks may create or destroy more, so repeat.
  for (int round = 0; round < 8; ++round) {
    bool any = false;
    for (Scene* scene : {activeScene_.get(), persistentScene_.get()}) {
      while (!scene->roots_.empty()) {
        DestroyNodeNow(scene->roots_.back().get());
        any = true;
      }
    }
    for (auto& scene : unloadingScenes_) {
      while (!scene->roots_.empty()) {
        DestroyNodeNow(scene->roots_.back().get());
        any = true;
      }
    }
    // Entries queued by hooks need no processing of their own here, since each round destroys
    // whatever roots it finds, queued or not.
    destroyQueue_.clear();
    if (!any) break;
  }
  tasks_.StopEverything();
  timedCalls_.clear();
  tweens_->KillAll();
  if (gCurrent == this) gCurrent = previous_;
  if (!gEngineThreads.empty()) gEngineThreads.pop_back();
}

Engine* Engine::Current() {
  return gCurrent;
}

Engine& Engine::Get() {
  if (!gCurrent) {
    std::fputs("lumora: no Engine exists; construct one before creating nodes\n", stderr);
    std::abort();
  }
  return *gCurrent;
}

std::uint64_t Engine::Generation() {
  return gGeneration;
}

// --- Frame loop ---

template <typename Hook>
void Engine::ForEachLive(Hook hook) {
  // A depth counter, because passes can nest. While it is above zero live_ is not compacted, so
  // the index of a running pass keeps pointing at the right slot.
  ++iterating_;
  // The count is taken up front: components enabled during the pass are appended behind it and
  // wait for a later pass. Access goes by index because an append may reallocate the vector.
  const size_t count = live_.size();
  for (size_t i = 0; i < count; ++i) {
    Component* c = live_[i];
    if (!c || !c->started_ || c->IsDestroying()) continue;
    hook(*c);
  }
  --iterating_;
}

void Engine::RunFrame() {
  LUMORA_MAIN_THREAD_ONLY();
  // All times move before the first phase, so Time() stays the same for the whole frame. The call
  // may block to pace the frame.
  unscaledDelta_ = clock_->NextFrameDelta();
  delta_ = unscaledDelta_ * timeScale_;
  unscaledTime_ += unscaledDelta_;
  time_ += delta_;
  ++frameCount_;

  phase_ = FramePhase::SceneLoads;
  CompleteBackgroundLoads();

  phase_ = FramePhase::Input;
  inputPhase_.Invoke();

  phase_ = FramePhase::FixedStep;
  RunPendingStarts();
  fixedAccumulator_ += delta_;
  // Turns frames of varying length into whole 0.02 s steps and carries the rest over. At 60 frames
  // a second the first frame gathers 0.0167 s and runs no step; the second reaches 0.0333 s, runs
  // one and keeps 0.0133 s. Six frames make 0.1 s and five steps.
  for (int steps = 0; fixedAccumulator_ + kTimeSlack >= kFixedDeltaTime; ++steps) {
    if (steps == kMaxFixedStepsPerFrame) {
      // Drops the time still owed instead of carrying it over, so fixedTime_ falls behind time_. A
      // scaled delta of 0.5 s from an empty accumulator runs 17 steps (0.34 s) and discards 0.16
      // s.
      fixedAccumulator_ = 0;
      break;
    }
    fixedAccumulator_ -= kFixedDeltaTime;
    fixedTime_ += kFixedDeltaTime;
    ForEachLive([](Component& c) { c.OnFixedStep(); });
    tweens_->Update(UpdateKind::Fixed, kFixedDeltaTime, kFixedDeltaTime);
  }

  phase_ = FramePhase::Update;
  // The second pass catches components enabled since the first one, for example by a fixed step,
  // so that OnFirstActive still precedes their first OnUpdate.
  RunPendingStarts();
  ForEachLive([](Component& c) { c.OnUpdate(); });

  phase_ = FramePhase::Tasks;
  tasks_.ResumePhase(time_, unscaledTime_, frameCount_);

  phase_ = FramePhase::TimedCalls;
  RunTimedCalls();

  phase_ = FramePhase::Tweens;
  tweens_->Update(UpdateKind::Frame, delta_, unscaledDelta_);

  phase_ = FramePhase::LateUpdate;
  ForEachLive([](Component& c) { c.OnLateUpdate(); });
  tweens_->Update(UpdateKind::Late, delta_, unscaledDelta_);

  phase_ = FramePhase::Render;
  renderPhase_.Invoke();

  phase_ = FramePhase::EndOfFrame;
  tasks_.EndOfFramePhase();

  phase_ = FramePhase::Destruction;
  // Runs after every hook and task phase of the frame, so raw pointers to a node destroyed earlier
  // in the frame stay valid until here.
  ProcessDestruction();
  CompactLive();
  phase_ = FramePhase::Idle;
}

void Engine::RunFrames(int count) {
  for (int i = 0; i < count; ++i)
    RunFrame();
}

void Engine::Advance(double seconds) {
  if (seconds <= 0) return;
  if (clock_->Kind() == ClockKind::Virtual) {
    // At 60 frames a second, 0.5 s gives 30 frames; 0.001 s rounds to 0 and is raised to 1, so a
    // positive request always makes progress.
    auto frames = static_cast<long long>(std::llround(seconds * clock_->FrameRate()));
    if (frames < 1) frames = 1;
    for (long long i = 0; i < frames; ++i)
      RunFrame();
    return;
  }
  const double end = unscaledTime_ + seconds;
  while (unscaledTime_ + kTimeSlack < end)
    RunFrame();
}

int Engine::Run(std::optional<double> runFor) {
  while (!quitRequested_) {
    // runFor is compared with the engine's total unscaled time, not with the time since this call,
    // so frames run earlier count towards it.
    if (runFor && unscaledTime_ + kTimeSlack >= *runFor) break;
    RunFrame();
    if (quitRequested_) break;
    double wait = IdleWait();
    if (runFor) wait = std::min(wait, *runFor - unscaledTime_);
    // Shorter than a frame: the clock's own pacing covers it.
    if (wait > 1.0 / clock_->FrameRate()) waiter_->WaitForInput(wait);
  }
  Shutdown();
  return exitCode_;
}

// Starts from the longest sleep the screen state allows and shortens it to the nearest deadline
// among tasks, the waiter and timed calls. A hidden screen ignores tweens and tasks that want
// every frame, but still honours deadlines.
double Engine::IdleWait() const {
  if (!waiter_ || clock_->Kind() != ClockKind::Real) return 0;
  const ScreenState state = waiter_->Screen();
  if (state == ScreenState::Changing) return 0;
  const bool hidden = state == ScreenState::Hidden;
  // Work already queued for the next frame is never slept on.
  if (!pendingStart_.empty() || !backgroundLoads_.empty() || !destroyQueue_.empty()) return 0;
  const TaskScheduler::Wakeups tasks = tasks_.NextWakeups();
  if (!hidden && (tasks.everyFrame || tweens_->AnyRunningOnScreen())) return 0;

  double wait = hidden ? kHiddenWait : kQuietWait;
  // Scaled deadlines come nearer at the time scale's pace; a stopped clock brings none.
  auto untilScaled = [&](double at) {
    // Converts a scaled deadline to real seconds: at time scale 2, a call 1 s of scaled time away
    // is due in 0.5 s. At scale 0 it returns the current wait, which leaves the minimum unchanged.
    return timeScale_ > 0 ? (at - time_) / timeScale_ : wait;
  };
  wait = std::min(wait, untilScaled(tasks.time));
  wait = std::min(wait, tasks.unscaledTime - unscaledTime_);
  wait = std::min(wait, waiter_->NextDue() - unscaledTime_);
  for (const auto& call : timedCalls_) {
    if (!call->cancelled) wait = std::min(wait, untilScaled(call->at));
  }
  // An overdue deadline makes the wait negative, which becomes 0: run the next frame at once.
  return std::max(wait, 0.0);
}

void Engine::Quit(int exitCode) {
  quitRequested_ = true;
  exitCode_ = exitCode;
}

// Visits components on inactive nodes too, but skips subtrees being destroyed. The collected Refs
// let the second loop pass over a component that an earlier hook destroyed.
void Engine::ForEachComponent(const std::function<void(Component&)>& visit) {
  // Collect first: hooks may change the tree while we walk it.
  std::vector<Ref<Component>> all;
  VisitNodes(
      [&](Node& n) {
        for (const auto& c : n.Components())
          all.emplace_back(c.get());
        return false;
      },
      true);
  for (auto& ref : all) {
    if (Component* c = ref.Get()) visit(*c);
  }
}

void Engine::Shutdown() {
  if (shutDown_) return;
  // Set before the hooks run, so a hook that calls Shutdown() again returns at once. This also
  // makes the destructor's call harmless after Run() has already shut down.
  shutDown_ = true;
  quitRequested_ = true;
  ForEachComponent([](Component& c) { c.OnAppQuit(); });
  quitHooks_.Invoke();
}

void Engine::SetAppPaused(bool paused) {
  if (appPaused_ == paused) return;
  appPaused_ = paused;
  ForEachComponent([paused](Component& c) { c.OnAppPause(paused); });
}

// --- Live components ---

void Engine::AddLive(Component* c) {
  c->loopIndex_ = static_cast<int>(live_.size());
  live_.push_back(c);
}

// Leaves a null gap instead of shifting the later entries, which keeps the other components'
// loopIndex_ correct and removal cheap. Outside a pass, it compacts once there are more than 64
// gaps and they fill over half the list: 65 gaps in 129 slots do, 65 in 130 do not.
void Engine::RemoveLive(Component* c) {
  if (c->loopIndex_ < 0) return;
  live_[c->loopIndex_] = nullptr;
  c->loopIndex_ = -1;
  ++liveGaps_;
  if (iterating_ == 0 && liveGaps_ > 64 && liveGaps_ * 2 > live_.size()) CompactLive();
}

void Engine::CompactLive() {
  if (liveGaps_ == 0 || iterating_ > 0) return;
  size_t out = 0;
  for (Component* c : live_) {
    if (!c) continue;
    // Survivors keep their enabling order, and each stored index must follow its component or a
    // later RemoveLive would clear the wrong slot.
    c->loopIndex_ = static_cast<int>(out);
    live_[out++] = c;
  }
  live_.resize(out);
  liveGaps_ = 0;
}

void Engine::RunPendingStarts() {
  // Index loop: components enabled by an OnFirstActive start in the same pass.
  for (size_t i = 0; i < pendingStart_.size(); ++i) {
    Component* c = pendingStart_[i];
    if (c->started_ || !c->live_ || c->IsDestroying()) continue;
    // Set before the hook, so a component queued twice is started only once. Entries disabled or
    // destroyed since they were queued are skipped above.
    c->started_ = true;
    c->OnFirstActive();
  }
  pendingStart_.clear();
}

// --- Timed calls ---

void Engine::AddTimedCall(Component* owner, std::string name, double delay, double interval,
                          std::function<void()> action) {
  // Each call has its own allocation, so the pointer RunTimedCalls holds stays valid when a
  // running action adds calls and the vector grows. A negative delay counts as 0.
  auto call = std::make_unique<TimedCall>();
  call->owner = owner;
  call->name = std::move(name);
  call->at = time_ + (delay > 0 ? delay : 0);
  call->interval = interval;
  call->action = std::move(action);
  timedCalls_.push_back(std::move(call));
  ++owner->callCount_;
}

// Only marks the calls; RunTimedCalls erases them after its loop. An action can therefore cancel
// its own call while it runs without being destroyed under itself. callCount_ holds the owner's
// uncancelled calls and spares the search when it is 0.
void Engine::CancelCalls(const Component* owner, std::string_view name, bool allNames) {
  if (owner->callCount_ == 0) return;
  for (auto& call : timedCalls_) {
    if (call->cancelled || call->owner != owner) continue;
    if (!allNames && call->name != name) continue;
    call->cancelled = true;
    --call->owner->callCount_;
    ++cancelledCalls_;
  }
}

bool Engine::HasCall(const Component* owner, std::string_view name, bool anyName) const {
  if (owner->callCount_ == 0) return false;
  for (const auto& call : timedCalls_) {
    if (!call->cancelled && call->owner == owner && (anyName || call->name == name)) return true;
  }
  return false;
}

void Engine::RunTimedCalls() {
  // Calls added by an action lie beyond this count and wait for the next frame, even with a delay
  // of 0.
  const size_t count = timedCalls_.size();
  for (size_t i = 0; i < count; ++i) {
    TimedCall* call = timedCalls_[i].get();
    if (call->cancelled || time_ + kTimeSlack < call->at) continue;
    if (call->interval < 0) {
      // Retired before the action runs, so within the action HasCall no longer reports it and a
      // cancel cannot lower callCount_ a second time.
      call->cancelled = true;
      --call->owner->callCount_;
      ++cancelledCalls_;
      auto action = std::move(call->action);
      if (action) action();
      continue;
    }
    call->at += call->interval;
    // A repeating call runs at most once per frame, and missed turns are dropped. Due at 1.0 with
    // interval 0.1, it moves to 1.1 if run at 1.01, keeping its rhythm; run at 1.35 it moves to
    // 1.45. Interval 0 means every frame.
    if (call->at + kTimeSlack <= time_) call->at = time_ + call->interval;
    if (call->action) call->action();
  }
  if (cancelledCalls_ > 0) {
    std::erase_if(timedCalls_, [](const std::unique_ptr<TimedCall>& c) { return c->cancelled; });
    cancelledCalls_ = 0;
  }
}

// --- Destruction ---

void Engine::QueueDestroy(Node* node) {
  struct Mark {
    static void Run(Node& n) {
      n.destroying_ = true;
      for (const auto& c : n.components_)
        c->destroying_ = true;
      for (const auto& child : n.children_)
        Run(*child);
    }
  };
  Mark::Run(*node);
  destroyQueue_.push_back({Ref<Node>(node), {}});
}

void Engine::QueueDestroy(Component* component) {
  component->destroying_ = true;
  destroyQueue_.push_back({{}, Ref<Component>(component)});
}

void Engine::ProcessDestruction() {
  // Hooks may queue more; run until the queue stays empty.
  while (!destroyQueue_.empty()) {
    // Swapping lets hooks add to destroyQueue_ while this batch is being walked; the outer loop
    // then picks up the additions.
    destroying_.swap(destroyQueue_);
    for (auto& item : destroying_) {
      if (Node* node = item.node.Get()) {
        DestroyNodeNow(node);
      } else if (Component* c = item.component.Get()) {
        DestroyComponentNow(c);
      }
    }
    destroying_.clear();
  }
  // Nodes point back to their scene, so a replaced scene may be freed only after its last root is
  // gone.
  unloadingScenes_.erase(
      std::remove_if(unloadingScenes_.begin(), unloadingScenes_.end(),
                     [](const std::unique_ptr<Scene>& s) { return s->roots_.empty(); }),
      unloadingScenes_.end());
}

// Removes the raw pointers that the scheduler, timed calls, live_ and pendingStart_ keep, which
// must happen before the component is freed.
void Engine::ForgetComponent(Component* c) {
  tasks_.StopAll(c);
  CancelCalls(c, {}, true);
  RemoveLive(c);
  if (!c->started_) std::erase(pendingStart_, c);
  c->MarkGone();
}

void Engine::DestroyNodeNow(Node* node) {
  std::vector<Component*> components;
  std::vector<Node*> nodes;
  struct Collect {
    static void Run(Node& n, std::vector<Node*>& nodes, std::vector<Component*>& components) {
      n.destroying_ = true;
      nodes.push_back(&n);
      for (const auto& c : n.components_)
        components.push_back(c.get());
      for (const auto& child : n.children_)
        Run(*child, nodes, components);
    }
  };
  Collect::Run(*node, nodes, components);
  std::vector<Ref<Component>> refs(components.begin(), components.end());
  // Two separate passes, so every component in the subtree is disabled before the first
  // OnDestroyed runs. Refs are checked at each step because a hook may remove components further
  // along.
  for (auto& ref : refs) {
    if (Component* c = ref.Get()) {
      c->destroying_ = true;
      c->tearingDown_ = true;
      c->SyncLive();
    }
  }
  for (auto& ref : refs) {
    Component* c = ref.Get();
    if (!c || c->destroyedHookRan_) continue;
    c->destroyedHookRan_ = true;
    c->OnDestroyed();
  }
  // Hooks may have added nodes or components below; collect again for the release.
  nodes.clear();
  components.clear();
  Collect::Run(*node, nodes, components);
  for (Component* c : components)
    ForgetComponent(c);
  // Nodes and components are marked gone before any memory is released, so destructors that follow
  // a Ref do not reach a half-destroyed object.
  for (Node* n : nodes)
    n->MarkGone();
  auto owned = node->Detach();
  owned.reset();
}

void Engine::DestroyComponentNow(Component* component) {
  Ref<Component> ref(component);
  component->tearingDown_ = true;
  component->SyncLive();
  // OnDisabled and OnDestroyed can themselves lead to this component's destruction, so the Ref is
  // checked after each before the pointer is used again.
  if (!ref) return;
  if (!component->destroyedHookRan_) {
    component->destroyedHookRan_ = true;
    component->OnDestroyed();
  }
  if (!ref) return;
  ForgetComponent(component);
  Node* node = component->node_;
  auto& list = node->components_;
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (it->get() != component) continue;
    // Taken out of the list before it is destroyed, so the component's destructor runs with the
    // node's list already consistent.
    auto owned = std::move(*it);
    list.erase(it);
    owned.reset();
    break;
  }
}

// --- Scenes ---

void Engine::AddRoot(std::unique_ptr<Node> node, Scene& scene) {
  node->scene_ = &scene;
  node->parent_ = nullptr;
  scene.roots_.push_back(std::move(node));
}

void Engine::RegisterScene(std::string name, SceneBuilder builder) {
  sceneBuilders_[std::move(name)] = std::move(builder);
}

bool Engine::HasScene(std::string_view name) const {
  return sceneBuilders_.count(std::string(name)) > 0;
}

Status Engine::LoadScene(std::string_view name) {
  if (!HasScene(name)) {
    std::string message = "scene '" + std::string(name) + "' is not registered";
    Log::Error(message);
    return Error{message};
  }
  PerformSceneLoad(std::string(name));
  return Success();
}

// The new scene is active before the old roots are queued for destruction and before the builder
// runs, so new roots land in it. Moving the owning pointer into unloadingScenes_ does not move the
// Scene itself, so oldScene stays valid for the event.
void Engine::PerformSceneLoad(const std::string& name) {
  std::unique_ptr<Scene> old = std::move(activeScene_);
  activeScene_.reset(new Scene(name, false));
  for (const auto& root : old->roots_)
    Node::Destroy(root.get());
  Scene& oldScene = *old;
  unloadingScenes_.push_back(std::move(old));

  SceneBuilder builder = sceneBuilders_[name];  // copy: a builder may register scenes
  builder(*activeScene_);
  activeSceneChanged_.Invoke(oldScene, *activeScene_);
  sceneLoaded_.Invoke(*activeScene_);
}

std::shared_ptr<SceneLoad> Engine::LoadSceneInBackground(std::string_view name) {
  if (!HasScene(name)) {
    Log::Error("scene '" + std::string(name) + "' is not registered");
    return nullptr;
  }
  auto load = std::make_shared<SceneLoad>(std::string(name));
  backgroundLoads_.push_back(load);
  return load;
}

void Engine::CompleteBackgroundLoads() {
  if (backgroundLoads_.empty()) return;
  // The list is emptied first, so loads requested by a builder or an event handler wait for the
  // next frame. A load whose activation is held goes back into the list at progress 0.9 and is
  // tried again each frame.
  auto loads = std::move(backgroundLoads_);
  backgroundLoads_.clear();
  for (auto& load : loads) {
    if (!load->allowActivation_) {
      load->progress_ = 0.9f;
      backgroundLoads_.push_back(load);
      continue;
    }
    PerformSceneLoad(load->sceneName_);
    load->progress_ = 1;
    load->done_ = true;
  }
}

// --- Templates ---

void Engine::RegisterTemplate(std::string name, TemplateBuilder builder) {
  templates_[std::move(name)] = std::move(builder);
}

bool Engine::HasTemplate(std::string_view name) const {
  return templates_.count(std::string(name)) > 0;
}

Node* Engine::Instantiate(std::string_view name, Node* parent) {
  auto it = templates_.find(std::string(name));
  if (it == templates_.end()) {
    Log::Error("template '" + std::string(name) + "' is not registered");
    return nullptr;
  }
  // Runs a copy, so the builder survives registering a template under its own name while it is
  // running.
  TemplateBuilder builder = it->second;
  return builder(parent);
}

// --- Finding ---

void Engine::VisitNodes(const std::function<bool(Node&)>& visit, bool includeInactive) const {
  struct Walk {
    static bool Run(Node& n, const std::function<bool(Node&)>& visit, bool includeInactive) {
      if (n.IsDestroying()) return false;
      if (!includeInactive && !n.ActiveInHierarchy()) return false;
      if (visit(n)) return true;
      for (size_t i = 0; i < n.ChildCount(); ++i) {
        if (Run(*n.Child(i), visit, includeInactive)) return true;
      }
      return false;
    }
  };
  for (const Scene* scene : {activeScene_.get(), persistentScene_.get()}) {
    for (size_t i = 0; i < scene->roots_.size(); ++i) {
      if (Walk::Run(*scene->roots_[i], visit, includeInactive)) return;
    }
  }
}

// A plain name matches at any depth and the first node in visiting order wins. A path is anchored
// at a root: "Canvas/Panel/Title" looks for "Panel/Title" under each active root named "Canvas",
// moving on to the next such root when one lacks it.
Node* Engine::FindNode(std::string_view nameOrPath) const {
  Node* found = nullptr;
  auto slash = nameOrPath.find('/');
  if (slash == std::string_view::npos) {
    VisitNodes([&](Node& n) {
      if (n.Name() != nameOrPath) return false;
      found = &n;
      return true;
    });
    return found;
  }
  std::string_view rootName = nameOrPath.substr(0, slash);
  std::string_view rest = nameOrPath.substr(slash + 1);
  for (const Scene* scene : {activeScene_.get(), persistentScene_.get()}) {
    for (const auto& root : scene->roots_) {
      if (root->IsDestroying() || !root->ActiveInHierarchy() || root->Name() != rootName) continue;
      Node* n = root->Find(rest);
      if (n && n->ActiveInHierarchy() && !n->IsDestroying()) return n;
    }
  }
  return nullptr;
}

// --- Tree dump ---

namespace {
// Unlike the searches, the dump includes inactive nodes and nodes waiting for destruction.
// Components write into the same object as the standard keys, and "children" is set after them, so
// a component field of that name would be replaced.
nlohmann::json DumpNode(const Node& node) {
  nlohmann::json out;
  out["name"] = node.Name();
  out["active"] = node.ActiveSelf();
  out["activeInHierarchy"] = node.ActiveInHierarchy();
  out["persistent"] = node.IsPersistent();
  nlohmann::json components = nlohmann::json::array();
  for (const auto& c : node.Components()) {
    components.push_back(c->TypeName());
  }
  out["components"] = std::move(components);
  for (const auto& c : node.Components())
    c->DumpFields(out);
  nlohmann::json children = nlohmann::json::array();
  for (const auto& child : node.Children())
    children.push_back(DumpNode(*child));
  out["children"] = std::move(children);
  return out;
}
}  // namespace

nlohmann::json Engine::DumpTree() const {
  nlohmann::json roots = nlohmann::json::array();
  for (const Scene* scene : {activeScene_.get(), persistentScene_.get()}) {
    for (const auto& root : scene->roots_)
      roots.push_back(DumpNode(*root));
  }
  return {{"activeScene", activeScene_->Name()},
          {"frame", frameCount_},
          {"time", time_},
          {"roots", std::move(roots)}};
}

Status Engine::WriteTreeDump(const std::string& path) const {
  // Writes a neighbouring file and renames it over the target, so a failed write leaves an
  // existing dump untouched. The inner scope closes the stream before the rename.
  std::string tmp = path + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return Error{"cannot write the tree dump to '" + path + "'"};
    out << DumpTree().dump(2) << "\n";
    if (!out.flush()) return Error{"cannot write the tree dump to '" + path + "'"};
  }
  if (std::rename(tmp.c_str(), path.c_str()) != 0) {
    std::remove(tmp.c_str());
    return Error{"cannot write the tree dump to '" + path + "'"};
  }
  return Success();
}

}  // namespace lumora
