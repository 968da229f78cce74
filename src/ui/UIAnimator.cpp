/*
 * Looks up named states and plays their tweens, keeping the latest one in running_. SetBool
 * chooses a state and goes through Play, while Reset stops the tween and clears the state without
 * playing.
 */
#include "ui/UIAnimator.h"

#include <nlohmann/json.hpp>

#include "platform/core/Log.h"

// An existing state of the same name is replaced.
void UIAnimator::AddState(std::string name, StateBuilder build) {
  states_[std::move(name)] = std::move(build);
}

void UIAnimator::AddBool(std::string name, std::string stateWhenTrue, std::string stateWhenFalse,
                         bool initial) {
  bools_[std::move(name)] = {std::move(stateWhenTrue), std::move(stateWhenFalse), initial, initial};
}

void UIAnimator::Play(std::string_view state) {
  auto found = states_.find(state);
  if (found == states_.end()) {
    lumora::Log::Error("UIAnimator: no state '" + std::string(state) + "'");
    return;
  }
  if (running_) running_->Kill(false);
  running_.reset();
  // Set before the builder runs, so the state counts as entered even when no tween is made.
  current_ = found->first;
  if (!found->second) return;
  running_ = found->second();
  // A tween of a node already dies with that node; others die with the controller.
  if (running_ && !running_->HasTarget()) running_->SetTarget(this);
}

void UIAnimator::SetBool(std::string_view name, bool value) {
  auto found = bools_.find(name);
  if (found == bools_.end()) {
    lumora::Log::Error("UIAnimator: no parameter '" + std::string(name) + "'");
    return;
  }
  if (found->second.value == value) return;
  // Stored before Play, so the value holds even if the state's name turns out to be unknown and is
  // just logged.
  found->second.value = value;
  Play(value ? found->second.whenTrue : found->second.whenFalse);
}

bool UIAnimator::GetBool(std::string_view name) const {
  auto found = bools_.find(name);
  return found != bools_.end() && found->second.value;
}

void UIAnimator::Reset() {
  if (running_) running_->Kill(false);
  running_.reset();
  current_.clear();
  // Written directly, since SetBool would play a state. After a reset from true to an initial
  // false, SetBool(true) plays again.
  for (auto& [name, parameter] : bools_)
    parameter.value = parameter.initial;
}

void UIAnimator::DumpFields(nlohmann::json& node) const {
  node["animatorState"] = current_;
  nlohmann::json parameters = nlohmann::json::object();
  for (const auto& [name, parameter] : bools_)
    parameters[name] = parameter.value;
  node["animatorBools"] = parameters;
}
