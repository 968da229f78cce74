// Tweens: value animations driven by the frame loop, and sequences of them.
//
// Thread: main thread only. Ownership: the engine's TweenManager keeps every running tween;
// the creator gets a std::shared_ptr<Tween> that stays safe to use after the tween ends
// (it is then simply inactive). A tween is also awaitable in a task: IsDone() is true once
// it completed or was killed.
//
// Timing: a tween counts from the Time() of the frame in which it was created, so a 0.2 s
// tween created before a frame completes in the first frame at or after 0.2 s. Its delay
// runs once, before the first loop; then OnStart runs once (start values are captured at
// that moment); the value is set every update; at the end of the last loop the end value
// is set and OnComplete runs once. Loops: a count, or -1 for endless; Restart jumps back to
// the start value, Yoyo plays every second loop backwards. Update kinds: Frame (tween
// phase), Late (after late update), Fixed (every fixed step); `unscaled` ignores
// TimeScale(). A tween whose target object is destroyed is killed without completing.
//
// Killing: Kill(false) stops at once and skips OnComplete; Kill(true) first jumps to the
// end (setting end values and running remaining sequence callbacks, then OnComplete).
// With auto-kill off a completed tween stays in the manager and can be restarted.
//
// Sequences own the tweens added to them (those no longer run on their own): Append puts a
// tween after everything so far, Join starts it with the last appended one, Insert at a
// given time; intervals and callbacks take places on the same time line.
#pragma once

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/Math.h"
#include "platform/runtime/Object.h"

namespace lumora {

class Node;

enum class Ease {
  Linear,
  InSine,
  OutSine,
  InOutSine,
  InQuad,
  OutQuad,
  InOutQuad,
  InCubic,
  OutCubic,
  InOutCubic,
  InBack,
  OutBack,
  InOutBack,
  OutBounce,
  Flash,  // jumps to the end value at once
};

// Maps linear progress t in 0..1 to eased progress (0 at 0 and 1 at 1).
float EaseValue(Ease ease, float t);

enum class LoopType { Restart, Yoyo };
enum class UpdateKind { Frame, Late, Fixed };

class Tween : public std::enable_shared_from_this<Tween> {
 public:
  virtual ~Tween();
  Tween(const Tween&) = delete;
  Tween& operator=(const Tween&) = delete;

  // --- Settings (chainable; set them before the tween starts) ---
  Tween& SetEase(Ease ease);
  Tween& SetDelay(double seconds);
  // loops: 1 plays once, -1 plays forever.
  Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
  Tween& SetId(std::string id);
  // Killing by target and the auto-kill on destruction use this object.
  Tween& SetTarget(Object* target);
  Tween& SetAutoKill(bool autoKill);
  Tween& SetUpdate(UpdateKind kind, bool unscaled = false);
  Tween& OnStart(std::function<void()> callback);
  Tween& OnUpdate(std::function<void()> callback);
  Tween& OnComplete(std::function<void()> callback);

  // --- Control ---
  void Pause();
  void Play();
  // Back to the start (values included) and playing, delay again included.
  void Restart();
  void Kill(bool complete = false);
  // Jumps to the end at once, as Kill(true) does, but without killing when auto-kill is off.
  void Complete();

  // --- State ---
  bool IsActive() const { return !killed_; }
  bool IsPlaying() const { return !killed_ && !paused_ && !complete_; }
  bool IsComplete() const { return complete_; }
  bool IsDone() const { return killed_ || complete_; }
  const std::string& Id() const { return id_; }
  Object* Target() const { return target_.Get(); }
  bool HasTarget() const { return hasTarget_; }
  UpdateKind Kind() const { return kind_; }
  bool Unscaled() const { return unscaled_; }
  // One loop, without delay.
  virtual double LoopDuration() const = 0;
  // Delay plus every loop (infinity for endless loops).
  double TotalDuration() const;
  // Seconds played since the start (after the delay), across loops.
  double Elapsed() const { return position_; }

 protected:
  Tween();
  // Captures start values; called once, when the tween first starts.
  virtual void Capture() {}
  // Sets the state at `local` seconds into a loop (0..LoopDuration()); `reversed` when a
  // yoyo loop plays backwards (local is then already mirrored).
  virtual void Render(double local, bool reversed) = 0;
  // Called when a loop begins again (sequences reset their callbacks).
  virtual void OnLoopBegin(bool /*reversed*/) {}
  // Completing by force: sequences run their remaining callbacks first.
  virtual void FinishCallbacks() {}
  bool TargetGone() const { return hasTarget_ && target_ == nullptr; }

 private:
  friend class TweenManager;
  friend class Sequence;

  // Top-level update by `dt` seconds.
  void Advance(double dt);
  // Inside a sequence: the state at `p` seconds from this tween's own start (delay incl.).
  void SequenceGoTo(double p);
  void RenderAt(double position);
  void FinishNow();

  Ease ease_ = Ease::OutQuad;
  double delay_ = 0;
  double delayLeft_ = 0;
  int loops_ = 1;
  LoopType loopType_ = LoopType::Restart;
  std::string id_;
  Ref<Object> target_;
  bool hasTarget_ = false;
  bool autoKill_ = true;
  UpdateKind kind_ = UpdateKind::Frame;
  bool unscaled_ = false;
  std::function<void()> onStart_, onUpdate_, onComplete_;

  double position_ = 0;
  long long loopIndex_ = 0;
  bool begun_ = false;
  bool captured_ = false;
  bool startFired_ = false;
  bool paused_ = false;
  bool complete_ = false;
  bool killed_ = false;
  bool inSequence_ = false;
  std::uint64_t createdFrame_ = 0;

 protected:
  Ease GetEase() const { return ease_; }
};

// A tween of one value of type T (float, Vec2, Vec3 or Color) through a getter and setter.
template <typename T>
class ValueTween final : public Tween {
 public:
  ValueTween(std::function<T()> getter, std::function<void(T)> setter, T end, double duration)
      : getter_(std::move(getter)), setter_(std::move(setter)), end_(end), duration_(duration) {}
  double LoopDuration() const override { return duration_; }
  T StartValue() const { return start_; }
  T EndValue() const { return end_; }

 protected:
  void Capture() override {
    if (!TargetGone() && getter_) start_ = getter_();
  }
  void Render(double local, bool) override {
    if (TargetGone() || !setter_) return;
    float t = duration_ > 0 ? static_cast<float>(local / duration_) : 1.0f;
    setter_(LerpUnclamped(start_, end_, EaseValue(GetEase(), t)));
  }

 private:
  std::function<T()> getter_;
  std::function<void(T)> setter_;
  T start_{};
  T end_;
  double duration_;
};

class Sequence final : public Tween {
 public:
  Sequence() = default;
  Sequence& Append(std::shared_ptr<Tween> tween);
  Sequence& Join(std::shared_ptr<Tween> tween);
  Sequence& Insert(double at, std::shared_ptr<Tween> tween);
  // The same for a tween in hand after chained settings (it must be owned by a shared_ptr).
  Sequence& Append(Tween& tween) { return Append(tween.shared_from_this()); }
  Sequence& Join(Tween& tween) { return Join(tween.shared_from_this()); }
  Sequence& Insert(double at, Tween& tween) { return Insert(at, tween.shared_from_this()); }
  Sequence& AppendInterval(double seconds);
  Sequence& PrependInterval(double seconds);
  Sequence& AppendCallback(std::function<void()> callback);
  Sequence& InsertCallback(double at, std::function<void()> callback);
  double LoopDuration() const override { return length_; }

 protected:
  void Render(double local, bool reversed) override;
  void OnLoopBegin(bool reversed) override;
  void FinishCallbacks() override;

 private:
  struct Item {
    double at = 0;
    std::shared_ptr<Tween> tween;
    std::function<void()> callback;
    bool fired = false;
  };
  bool Adopt(const std::shared_ptr<Tween>& tween);
  void Place(double at, std::shared_ptr<Tween> tween);

  std::vector<Item> items_;
  double length_ = 0;
  double lastAppendAt_ = 0;
};

// The engine's running tweens (Engine::Tweens()).
class TweenManager {
 public:
  // Adds a new tween; the helpers below call it.
  void Add(std::shared_ptr<Tween> tween);
  void Update(UpdateKind kind, double dt, double unscaledDt);

  // Each returns how many top-level tweens it affected.
  int Kill(std::string_view id, bool complete = false);
  int KillTarget(const Object* target, bool complete = false);
  int KillAll(bool complete = false);
  int Pause(std::string_view id);
  int Play(std::string_view id);
  int Restart(std::string_view id);
  bool IsTweening(std::string_view id) const;
  bool IsTweening(const Object* target) const;
  size_t ActiveCount() const;
  // Whether a top-level tween moves on the next update (not paused, not complete) and its
  // target can be seen: no target, or a node or component active in the hierarchy.
  bool AnyRunningOnScreen() const;

 private:
  template <typename Match, typename Action>
  int ForMatching(Match match, Action action);
  void Compact();

  std::vector<std::shared_ptr<Tween>> tweens_;
  int updating_ = 0;
};

// --- Creating tweens (on the current engine) ---

std::shared_ptr<ValueTween<float>> TweenFloat(Object* target, std::function<float()> getter,
                                              std::function<void(float)> setter, float end,
                                              double duration);
std::shared_ptr<ValueTween<Vec2>> TweenVec2(Object* target, std::function<Vec2()> getter,
                                            std::function<void(Vec2)> setter, Vec2 end,
                                            double duration);
std::shared_ptr<ValueTween<Vec3>> TweenVec3(Object* target, std::function<Vec3()> getter,
                                            std::function<void(Vec3)> setter, Vec3 end,
                                            double duration);
std::shared_ptr<ValueTween<Color>> TweenColor(Object* target, std::function<Color()> getter,
                                              std::function<void(Color)> setter, Color end,
                                              double duration);
// Node placement; the node is the target.
std::shared_ptr<ValueTween<Vec3>> TweenPosition(Node* node, Vec3 end, double duration);
std::shared_ptr<ValueTween<Vec3>> TweenLocalPosition(Node* node, Vec3 end, double duration);
std::shared_ptr<ValueTween<Vec3>> TweenScale(Node* node, Vec3 end, double duration);
// Euler angles in degrees, interpolated per axis (so 0 -> 360 turns once).
std::shared_ptr<ValueTween<Vec3>> TweenLocalRotation(Node* node, Vec3 endDegrees, double duration);
std::shared_ptr<Sequence> MakeSequence();

}  // namespace lumora
