// UIAnimator: named animation states played by tweens, and named bool parameters that move
// between two of them. A state is a builder that makes the tween to run when the state is
// entered (a slide, a fade, a scale); entering a state kills the running one without
// completing it, so the new one starts from wherever the old one left the values.
//
// A bool parameter names a state for true and one for false; SetBool plays the matching
// state when the value changes (setting the value it already has does nothing). Reset puts
// every parameter back to its initial value and forgets the current state without
// playing anything, as a freshly enabled controller would.
//
// Thread: main only. A state tween without a target of its own targets this component, so
// it dies with it.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/runtime/Component.h"
#include "platform/runtime/Tween.h"

class UIAnimator : public lumora::Component {
 public:
  // Makes the tween of a state; null plays nothing (the state is entered at once).
  using StateBuilder = std::function<std::shared_ptr<lumora::Tween>()>;

  void AddState(std::string name, StateBuilder build);
  void AddBool(std::string name, std::string stateWhenTrue, std::string stateWhenFalse,
               bool initial = false);

  // Enters the state; an unknown name is logged and changes nothing.
  void Play(std::string_view state);
  void SetBool(std::string_view name, bool value);
  bool GetBool(std::string_view name) const;
  void Reset();

  // The state entered last (layer 0), empty before any.
  const std::string& CurrentState() const { return current_; }
  bool IsInState(std::string_view state) const { return current_ == state; }
  // True while the current state's tween runs.
  bool IsAnimating() const { return running_ && !running_->IsDone(); }

  void DumpFields(nlohmann::json& node) const override;

 private:
  struct BoolParameter {
    std::string whenTrue, whenFalse;
    bool initial = false;
    bool value = false;
  };
  std::map<std::string, StateBuilder, std::less<>> states_;
  std::map<std::string, BoolParameter, std::less<>> bools_;
  std::string current_;
  std::shared_ptr<lumora::Tween> running_;
};
