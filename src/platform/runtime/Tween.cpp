/*
 * Plays values and callbacks along a time line in steps given by the frame loop.
 * TweenManager::Update hands a top-level tween its step through Advance, which counts down the
 * delay, captures the start value and lets RenderAt split the position into a loop and a local
 * time for the virtual Render. A sequence's Render drives its own tweens through SequenceGoTo
 * instead of Advance. Killing or adopting a tween just sets killed_ or inSequence_; Compact erases
 * it from the manager's list once no update is running. User callbacks run in the midst of these
 * steps and may change the flags, hence the repeated checks.
 */
#include "platform/runtime/Tween.h"

#include <algorithm>
#include <cmath>

#include "platform/runtime/Component.h"
#include "platform/runtime/Engine.h"
#include "platform/runtime/Motion.h"
#include "platform/runtime/Node.h"

namespace lumora {
namespace {

// Seconds of rounding allowed in time comparisons: ten steps of 0.1 add up to slightly less than
// 1.0 and must still end a 1 s tween.
constexpr double kSlack = 1e-9;
constexpr float kPi = 3.14159265358979f;

// Four parabolas that meet at 1. The second, for example, is lowest (0.75) at t = 1.5 / d and is
// back at 1 when t = 2 / d, since 7.5625 * (0.5 / 2.75)^2 = 0.25.
float OutBounce(float t) {
  constexpr float n = 7.5625f, d = 2.75f;
  if (t < 1 / d) return n * t * t;
  if (t < 2 / d) {
    t -= 1.5f / d;
    return n * t * t + 0.75f;
  }
  if (t < 2.5f / d) {
    t -= 2.25f / d;
    return n * t * t + 0.9375f;
  }
  t -= 2.625f / d;
  return n * t * t + 0.984375f;
}

}  // namespace

// Input is clamped, but output may leave 0..1 for the Back curves: InBack at 0.5 gives about
// -0.088. Callers therefore need an unclamped lerp, as ValueTween uses.
float EaseValue(Ease ease, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  constexpr float c1 = 1.70158f, c2 = c1 * 1.525f, c3 = c1 + 1;
  switch (ease) {
    case Ease::Linear:
      return t;
    case Ease::InSine:
      return 1 - std::cos(t * kPi / 2);
    case Ease::OutSine:
      return std::sin(t * kPi / 2);
    case Ease::InOutSine:
      return -(std::cos(kPi * t) - 1) / 2;
    case Ease::InQuad:
      return t * t;
    case Ease::OutQuad:
      return 1 - (1 - t) * (1 - t);
    case Ease::InOutQuad:
      return t < 0.5f ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2.0f) / 2;
    case Ease::InCubic:
      return t * t * t;
    case Ease::OutCubic:
      return 1 - std::pow(1 - t, 3.0f);
    case Ease::InOutCubic:
      return t < 0.5f ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3.0f) / 2;
    case Ease::InBack:
      return c3 * t * t * t - c1 * t * t;
    case Ease::OutBack:
      return 1 + c3 * std::pow(t - 1, 3.0f) + c1 * std::pow(t - 1, 2.0f);
    case Ease::InOutBack:
      return t < 0.5f ? (std::pow(2 * t, 2.0f) * ((c2 + 1) * 2 * t - c2)) / 2
                      : (std::pow(2 * t - 2, 2.0f) * ((c2 + 1) * (t * 2 - 2) + c2) + 2) / 2;
    case Ease::OutBounce:
      return OutBounce(t);
    case Ease::Flash:
      return t > 0 ? 1.0f : 0.0f;
  }
  return t;
}

// --- Tween ---

Tween::Tween() : createdFrame_(Engine::Current() ? Engine::Current()->FrameCount() : 0) {}

Tween::~Tween() = default;

Tween& Tween::SetEase(Ease ease) {
  ease_ = ease;
  return *this;
}
Tween& Tween::SetDelay(double seconds) {
  delay_ = seconds > 0 ? seconds : 0;
  // Once the tween has begun, a new delay has no effect until Restart copies it into delayLeft_.
  if (!begun_) delayLeft_ = delay_;
  return *this;
}
Tween& Tween::SetLoops(int loops, LoopType type) {
  // Any negative count is stored as -1 (endless), and 0 plays once.
  loops_ = loops < 0 ? -1 : (loops == 0 ? 1 : loops);
  loopType_ = type;
  return *this;
}
Tween& Tween::SetId(std::string id) {
  id_ = std::move(id);
  return *this;
}
Tween& Tween::SetTarget(Object* target) {
  target_ = Ref<Object>(target);
  // Remembers that a target was given, so TargetGone can tell a destroyed target from a tween that
  // had none.
  hasTarget_ = target != nullptr;
  return *this;
}
Tween& Tween::SetAutoKill(bool autoKill) {
  autoKill_ = autoKill;
  return *this;
}
Tween& Tween::SetUpdate(UpdateKind kind, bool unscaled) {
  kind_ = kind;
  unscaled_ = unscaled;
  return *this;
}
Tween& Tween::OnStart(std::function<void()> callback) {
  onStart_ = std::move(callback);
  return *this;
}
Tween& Tween::OnUpdate(std::function<void()> callback) {
  onUpdate_ = std::move(callback);
  return *this;
}
Tween& Tween::OnComplete(std::function<void()> callback) {
  onComplete_ = std::move(callback);
  return *this;
}

double Tween::TotalDuration() const {
  if (loops_ < 0) return std::numeric_limits<double>::infinity();
  return delay_ + loops_ * LoopDuration();
}

void Tween::Pause() {
  paused_ = true;
}

// Clears just the pause; a completed tween needs Restart to move again.
void Tween::Play() {
  paused_ = false;
}

// captured_ and startFired_ stay set, so the first start value is reused and OnStart does not run
// a second time. The new createdFrame_ makes a Frame or Late update in this same frame a zero
// step, as for a new tween.
void Tween::Restart() {
  if (killed_) return;
  auto keep = shared_from_this();
  position_ = 0;
  loopIndex_ = 0;
  delayLeft_ = delay_;
  begun_ = false;
  complete_ = false;
  paused_ = false;
  createdFrame_ = Engine::Current() ? Engine::Current()->FrameCount() : 0;
  // Before the first capture there is no start value to put back, and rendering would write a
  // default one.
  if (captured_) {
    OnLoopBegin(false);
    Render(0, false);
  }
}

void Tween::Kill(bool complete) {
  if (killed_) return;
  auto keep = shared_from_this();  // callbacks may drop the last outside reference
  // Must come before killed_ is set: Sequence::Render and SequenceGoTo do nothing on a killed
  // tween, so the end state would not be reached.
  if (complete) FinishNow();
  killed_ = true;
}

void Tween::Complete() {
  if (killed_) return;
  auto keep = shared_from_this();
  FinishNow();
  // A tween inside a sequence stays alive, because its sequence may play it again in a later loop.
  if (autoKill_ && !inSequence_) killed_ = true;
}

// Shared by Kill(true) and Complete. A tween still waiting in its delay is begun here, so Capture
// and OnStart come before the end value and OnComplete.
void Tween::FinishNow() {
  if (complete_) return;
  if (!begun_) {
    begun_ = true;
    if (!captured_) {
      captured_ = true;
      Capture();
    }
    if (!startFired_) {
      startFired_ = true;
      if (onStart_) onStart_();
    }
  }
  FinishCallbacks();
  const double duration = LoopDuration();
  // An endless tween is finished as if it had one loop. A yoyo with 2 loops has lastLoop 1, which
  // runs backwards, so it ends on its start value; with 3 loops it ends on the end value.
  const long long lastLoop = loops_ < 0 ? 0 : loops_ - 1;
  const bool reversed = loopType_ == LoopType::Yoyo && lastLoop % 2 == 1;
  Render(reversed ? 0 : duration, reversed);
  position_ = loops_ < 0 ? duration : loops_ * duration;
  // Set before the callback, so an OnComplete that calls Complete() again returns at the top
  // instead of recursing.
  complete_ = true;
  if (onComplete_) onComplete_();
}

void Tween::Advance(double dt) {
  if (killed_ || paused_ || complete_) return;
  if (TargetGone()) {
    killed_ = true;
    return;
  }
  if (!begun_) {
    delayLeft_ -= dt;
    if (delayLeft_ > kSlack) return;
    // Time beyond the delay goes into the first loop: with 0.1 s of delay left and a step of 0.25
    // s, the tween starts at 0.15 s.
    dt = delayLeft_ < 0 ? -delayLeft_ : 0;
    delayLeft_ = 0;
    begun_ = true;
    if (!captured_) {
      captured_ = true;
      Capture();
    }
    if (!startFired_) {
      startFired_ = true;
      if (onStart_) onStart_();
    }
    // OnStart may have killed or paused this tween; no value is set then.
    if (killed_ || paused_) return;
  }
  RenderAt(position_ + dt);
  // complete_ is read again after the callbacks: an OnComplete that called Restart has cleared it,
  // and the tween lives on.
  if (complete_ && autoKill_) killed_ = true;
}

// Turns a position across loops into a loop index and a local time. With 0.2 s yoyo loops,
// position 0.25 is loop 1 at local 0.05, rendered mirrored at 0.15.
void Tween::RenderAt(double position) {
  const double duration = LoopDuration();
  // Inside a sequence an endless tween plays a single loop, which keeps the sequence's length
  // finite.
  const bool endless = loops_ < 0 && !inSequence_;
  const long long loops = loops_ < 0 ? 1 : loops_;
  const double total = loops * duration;
  bool finished = !endless && position + kSlack >= total;
  long long loop = 0;
  double local = 0;
  // The end needs its own case: three loops of 0.5 s at position 1.5 would give floor(1.5 / 0.5) =
  // 3, a loop past the last one (2), at local 0 instead of 0.5.
  if (finished) {
    position = total;
    loop = loops - 1;
    local = duration;
  } else if (duration <= 0) {
    // Reached by an endless tween of zero length, where the division below would be by zero.
    local = 0;
  } else {
    loop = static_cast<long long>(std::floor(position / duration));
    local = position - loop * duration;
  }
  position_ = position;
  const bool yoyo = loopType_ == LoopType::Yoyo;
  if (loop != loopIndex_) {
    // Close the loop we leave, so a sequence runs every callback it passes.
    const bool wasReversed = yoyo && loopIndex_ % 2 == 1;
    // A backward loop closes at local 0, a forward one at the full duration.
    Render(wasReversed ? 0 : duration, wasReversed);
    if (killed_) return;
    loopIndex_ = loop;
    OnLoopBegin(yoyo && loop % 2 == 1);
  }
  const bool reversed = yoyo && loop % 2 == 1;
  Render(reversed ? duration - local : local, reversed);
  if (killed_) return;
  if (onUpdate_) onUpdate_();
  // OnUpdate may have called Complete(), which already ran OnComplete; the check stops a second
  // call.
  if (finished && !complete_) {
    complete_ = true;
    if (onComplete_) onComplete_();
  }
}

// The delay is taken from p directly, without delayLeft_. For a tween placed at 1.0 with a 0.2 s
// delay, a sequence at 1.5 passes p = 0.5, which is 0.3 s into the tween.
void Tween::SequenceGoTo(double p) {
  if (killed_) return;
  double inner = p - delay_;
  if (!begun_) {
    // Not reached yet, so nothing is captured: the start value is read when the sequence arrives,
    // after earlier tweens have changed it.
    if (inner < -kSlack) return;
    begun_ = true;
    if (!captured_) {
      captured_ = true;
      Capture();
    }
    if (!startFired_) {
      startFired_ = true;
      if (onStart_) onStart_();
    }
  }
  const long long loops = loops_ < 0 ? 1 : loops_;
  const double total = loops * LoopDuration();
  inner = std::clamp(inner, 0.0, total);
  // A finished tween is left alone while the sequence stays beyond its end. When a yoyo brings the
  // time back, it becomes playable again and OnComplete can run again at its end.
  if (complete_) {
    if (inner + kSlack >= total) return;  // stays at its end
    complete_ = false;
  }
  RenderAt(inner);
}

// --- Sequence ---

bool Sequence::Adopt(const std::shared_ptr<Tween>& tween) {
  // Refuses null, the sequence itself and a tween that already has a sequence, since two drivers
  // would fight over one position. The callers then leave the time line unchanged.
  if (!tween || tween.get() == this || tween->inSequence_) return false;
  tween->inSequence_ = true;
  return true;
}

void Sequence::Place(double at, std::shared_ptr<Tween> tween) {
  // Worked out once, at adding time: at 1.0 with a 0.2 s delay and two 0.5 s loops, the end is
  // 2.2. Later changes to the tween's delay or loops do not move it, so set them first.
  double end = at + tween->delay_ + (tween->loops_ < 0 ? 1 : tween->loops_) * tween->LoopDuration();
  length_ = std::max(length_, end);
  Item item;
  item.at = at;
  item.tween = std::move(tween);
  // upper_bound places an item after those with the same time, so equal times run in the order
  // they were added.
  auto pos = std::upper_bound(items_.begin(), items_.end(), at,
                              [](double t, const Item& i) { return t < i.at; });
  items_.insert(pos, std::move(item));
}

Sequence& Sequence::Append(std::shared_ptr<Tween> tween) {
  if (!Adopt(tween)) return *this;
  // Saved before Place extends length_. Join, Insert and intervals leave it alone, so several
  // Joins in a row start together with the last appended tween.
  lastAppendAt_ = length_;
  Place(length_, std::move(tween));
  return *this;
}

Sequence& Sequence::Join(std::shared_ptr<Tween> tween) {
  if (!Adopt(tween)) return *this;
  Place(lastAppendAt_, std::move(tween));
  return *this;
}

Sequence& Sequence::Insert(double at, std::shared_ptr<Tween> tween) {
  if (!Adopt(tween)) return *this;
  Place(at < 0 ? 0 : at, std::move(tween));
  return *this;
}

Sequence& Sequence::AppendInterval(double seconds) {
  if (seconds > 0) length_ += seconds;
  return *this;
}

Sequence& Sequence::PrependInterval(double seconds) {
  if (seconds <= 0) return *this;
  // Shifting by one amount keeps items_ sorted by time.
  for (Item& item : items_)
    item.at += seconds;
  length_ += seconds;
  lastAppendAt_ += seconds;
  return *this;
}

Sequence& Sequence::AppendCallback(std::function<void()> callback) {
  return InsertCallback(length_, std::move(callback));
}

Sequence& Sequence::InsertCallback(double at, std::function<void()> callback) {
  // Render calls the stored function without a check, and calling an empty std::function throws.
  if (!callback) return *this;
  at = at < 0 ? 0 : at;
  length_ = std::max(length_, at);
  Item item;
  item.at = at;
  item.callback = std::move(callback);
  auto pos = std::upper_bound(items_.begin(), items_.end(), at,
                              [](double t, const Item& i) { return t < i.at; });
  items_.insert(pos, std::move(item));
  return *this;
}

void Sequence::Render(double local, bool reversed) {
  auto keep = shared_from_this();
  // A callback may kill the sequence; the items after it are then skipped.
  for (size_t i = 0; i < items_.size() && IsActive(); ++i) {
    Item& item = items_[i];
    if (item.tween) {
      item.tween->SequenceGoTo(local - item.at);
      continue;
    }
    bool reached = reversed ? local <= item.at + kSlack : local + kSlack >= item.at;
    if (item.fired || !reached) continue;
    // Marked before the call, so a callback that completes this sequence is not run again by
    // FinishCallbacks.
    item.fired = true;
    item.callback();
  }
}

void Sequence::OnLoopBegin(bool reversed) {
  for (Item& item : items_)
    item.fired = false;
  // A backward loop starts from the end, where the tweens already stand; SequenceGoTo then takes
  // them back.
  if (reversed) return;
  // A restarted loop puts every tween back to its start, latest first.
  for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
    // Going latest first matters when two tweens drive one value: for 0 to 1 followed by 1 to 3,
    // it writes 1 and then 0, leaving the true start. Tweens that have not begun have no start
    // value to write.
    if (!it->tween || !it->tween->begun_) continue;
    it->tween->complete_ = false;
    it->tween->loopIndex_ = 0;
    it->tween->position_ = 0;
    it->tween->Render(0, false);
  }
}

void Sequence::FinishCallbacks() {
  auto keep = shared_from_this();
  for (size_t i = 0; i < items_.size(); ++i) {
    Item& item = items_[i];
    if (item.tween) {
      // For an endless tween this passes infinity, which SequenceGoTo clamps to the end of one
      // loop.
      item.tween->SequenceGoTo(item.tween->TotalDuration());
    } else if (!item.fired) {
      item.fired = true;
      item.callback();
    }
  }
}

// --- TweenManager ---

void TweenManager::Add(std::shared_ptr<Tween> tween) {
  if (tween) tweens_.push_back(std::move(tween));
}

void TweenManager::Update(UpdateKind kind, double dt, double unscaledDt) {
  const std::uint64_t frame = Engine::Current() ? Engine::Current()->FrameCount() : 0;
  // While this is above zero Compact does nothing, so a callback that kills tweens by id cannot
  // erase entries under the loop or free the tween being advanced.
  ++updating_;
  bool anyGone = false;
  // Tweens added by callbacks during this pass wait for a later update.
  const size_t count = tweens_.size();
  for (size_t i = 0; i < count; ++i) {
    Tween* t = tweens_[i].get();
    if (t->killed_ || t->inSequence_) {
      anyGone = true;
      continue;
    }
    if (t->kind_ != kind) continue;
    // NOTE: an endless tween is decoration; with reduced motion it never takes a step.
    if (t->loops_ < 0 && motion::Reduced()) {
      // Killed without completing: the value stays where it is and OnComplete does not run.
      t->Kill();
      anyGone = true;
      continue;
    }
    double step = t->unscaled_ ? unscaledDt : dt;
    // A tween counts from the frame it was made in.
    if (kind != UpdateKind::Fixed && t->createdFrame_ == frame) step = 0;
    // Even a zero step begins a tween that has no delay, so capture, OnStart and the first render
    // happen in its creation frame.
    t->Advance(step);
    if (t->killed_) anyGone = true;
  }
  --updating_;
  if (anyGone) Compact();
}

void TweenManager::Compact() {
  if (updating_ > 0) return;
  std::erase_if(tweens_,
                [](const std::shared_ptr<Tween>& t) { return t->killed_ || t->inSequence_; });
}

template <typename Match, typename Action>
int TweenManager::ForMatching(Match match, Action action) {
  // Copy: actions run callbacks, which may add or kill tweens.
  std::vector<std::shared_ptr<Tween>> matching;
  for (const auto& t : tweens_) {
    if (!t->killed_ && !t->inSequence_ && match(*t)) matching.push_back(t);
  }
  for (const auto& t : matching)
    action(*t);
  // Does nothing when called from inside Update; the tweens stay flagged until a later Compact.
  Compact();
  return static_cast<int>(matching.size());
}

int TweenManager::Kill(std::string_view id, bool complete) {
  return ForMatching([id](const Tween& t) { return t.id_ == id; },
                     [complete](Tween& t) { t.Kill(complete); });
}

int TweenManager::KillTarget(const Object* target, bool complete) {
  // Without this check null would match the tweens that have no target.
  if (!target) return 0;
  return ForMatching([target](const Tween& t) { return t.target_.Get() == target; },
                     [complete](Tween& t) { t.Kill(complete); });
}

int TweenManager::KillAll(bool complete) {
  return ForMatching([](const Tween&) { return true; }, [complete](Tween& t) { t.Kill(complete); });
}

int TweenManager::Pause(std::string_view id) {
  return ForMatching([id](const Tween& t) { return t.id_ == id; }, [](Tween& t) { t.Pause(); });
}

int TweenManager::Play(std::string_view id) {
  return ForMatching([id](const Tween& t) { return t.id_ == id; }, [](Tween& t) { t.Play(); });
}

int TweenManager::Restart(std::string_view id) {
  return ForMatching([id](const Tween& t) { return t.id_ == id; }, [](Tween& t) { t.Restart(); });
}

// A tween still waiting in its delay counts as playing; a paused or completed one does not.
bool TweenManager::IsTweening(std::string_view id) const {
  return std::any_of(tweens_.begin(), tweens_.end(), [id](const auto& t) {
    return t->IsPlaying() && !t->inSequence_ && t->id_ == id;
  });
}

bool TweenManager::IsTweening(const Object* target) const {
  return target && std::any_of(tweens_.begin(), tweens_.end(), [target](const auto& t) {
           return t->IsPlaying() && !t->inSequence_ && t->target_.Get() == target;
         });
}

// Unlike IsTweening, this also counts paused tweens and completed ones kept by auto-kill off.
size_t TweenManager::ActiveCount() const {
  return std::count_if(tweens_.begin(), tweens_.end(),
                       [](const auto& t) { return !t->killed_ && !t->inSequence_; });
}

bool TweenManager::AnyRunningOnScreen() const {
  return std::any_of(tweens_.begin(), tweens_.end(), [](const auto& t) {
    if (t->killed_ || t->inSequence_ || t->paused_ || t->complete_) return false;
    // A tween of an inactive node changes nothing that can be seen.
    const Object* target = t->target_.Get();
    // dynamic_cast of a null target gives null, so a tween without a target falls through to true,
    // as does one whose target is neither a node nor a component.
    if (const auto* node = dynamic_cast<const Node*>(target)) return node->ActiveInHierarchy();
    if (const auto* c = dynamic_cast<const Component*>(target)) {
      return c->GetNode()->ActiveInHierarchy();
    }
    return true;
  });
}

// --- Creating ---

namespace {
template <typename T>
std::shared_ptr<ValueTween<T>> Make(Object* target, std::function<T()> getter,
                                    std::function<void(T)> setter, T end, double duration) {
  // A negative duration becomes 0, for which ValueTween renders the end value at once. The getter
  // is not called here but when the tween begins, so the caller can still chain settings.
  auto tween = std::make_shared<ValueTween<T>>(std::move(getter), std::move(setter), end,
                                               duration > 0 ? duration : 0);
  tween->SetTarget(target);
  Engine::Get().Tweens().Add(tween);
  return tween;
}
}  // namespace

std::shared_ptr<ValueTween<float>> TweenFloat(Object* target, std::function<float()> getter,
                                              std::function<void(float)> setter, float end,
                                              double duration) {
  return Make<float>(target, std::move(getter), std::move(setter), end, duration);
}
std::shared_ptr<ValueTween<Vec2>> TweenVec2(Object* target, std::function<Vec2()> getter,
                                            std::function<void(Vec2)> setter, Vec2 end,
                                            double duration) {
  return Make<Vec2>(target, std::move(getter), std::move(setter), end, duration);
}
std::shared_ptr<ValueTween<Vec3>> TweenVec3(Object* target, std::function<Vec3()> getter,
                                            std::function<void(Vec3)> setter, Vec3 end,
                                            double duration) {
  return Make<Vec3>(target, std::move(getter), std::move(setter), end, duration);
}
std::shared_ptr<ValueTween<Color>> TweenColor(Object* target, std::function<Color()> getter,
                                              std::function<void(Color)> setter, Color end,
                                              double duration) {
  return Make<Color>(target, std::move(getter), std::move(setter), end, duration);
}

// The getters and setters run only while the node lives: ValueTween checks the target.
std::shared_ptr<ValueTween<Vec3>> TweenPosition(Node* node, Vec3 end, double duration) {
  return TweenVec3(
      node, [node] { return node->Position(); }, [node](Vec3 v) { node->SetPosition(v); }, end,
      duration);
}
std::shared_ptr<ValueTween<Vec3>> TweenLocalPosition(Node* node, Vec3 end, double duration) {
  return TweenVec3(
      node, [node] { return node->LocalPosition(); }, [node](Vec3 v) { node->SetLocalPosition(v); },
      end, duration);
}
std::shared_ptr<ValueTween<Vec3>> TweenScale(Node* node, Vec3 end, double duration) {
  return TweenVec3(
      node, [node] { return node->LocalScale(); }, [node](Vec3 v) { node->SetLocalScale(v); }, end,
      duration);
}
std::shared_ptr<ValueTween<Vec3>> TweenLocalRotation(Node* node, Vec3 endDegrees, double duration) {
  return TweenVec3(
      node, [node] { return node->LocalEulerAngles(); },
      [node](Vec3 v) { node->SetLocalEulerAngles(v); }, endDegrees, duration);
}

// The sequence is registered while empty, with length 0. Fill it before the manager's next Frame
// update, which would otherwise complete it and, with auto-kill on, kill it.
std::shared_ptr<Sequence> MakeSequence() {
  auto sequence = std::make_shared<Sequence>();
  Engine::Get().Tweens().Add(sequence);
  return sequence;
}

}  // namespace lumora
