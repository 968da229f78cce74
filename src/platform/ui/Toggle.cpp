/*
 * Flips toggles and has a group turn the others off when one goes on. Clicks and the setters run
 * through Toggle::Set, which first applies the group's rule against switching off the last one,
 * then updates state and graphic, then tells the group and the listeners. Toggle and group refer
 * to each other by Ref, and the group drops dead entries whenever a toggle unregisters.
 */
#include "platform/ui/Toggle.h"

#include <algorithm>

namespace lumora::ui {

void Toggle::SetGroup(ToggleGroup* group) {
  if (ToggleGroup* old = group_.Get()) old->Unregister(this);
  group_ = group;
  if (!group) return;
  group->Register(this);
  // Joining a group that already has a toggle on: only one may stay on.
  if (isOn_) group->NotifyToggleOn(this, false);
}

void Toggle::OnEnabled() {
  ShowGraphic();
}

void Toggle::OnDestroyed() {
  if (ToggleGroup* g = group_.Get()) g->Unregister(this);
}

void Toggle::OnPointerClick(PointerEventData&) {
  if (IsInteractable()) SetIsOn(!isOn_);
}

void Toggle::Set(bool on, bool notify) {
  ToggleGroup* g = group_.Get();
  if (!on && g && !g->allowSwitchOff && isOn_) {
    // The last toggle on in a group that needs one stays on.
    bool otherOn = false;
    for (Toggle* t : g->ActiveToggles())
      otherOn = otherOn || t != this;
    if (!otherOn) return;
  }
  if (on == isOn_) return;
  isOn_ = on;
  ShowGraphic();
  // isOn_ is already true here, and the others' handlers run before this toggle's own.
  if (on && g) g->NotifyToggleOn(this, notify);
  if (notify) onValueChanged.Invoke(isOn_);
}

void Toggle::ShowGraphic() {
  if (Graphic* gr = graphic.Get()) gr->SetEnabled(isOn_);
}

void ToggleGroup::Register(Toggle* t) {
  for (const auto& r : toggles_) {
    if (r.Get() == t) return;
  }
  toggles_.emplace_back(t);
}

void ToggleGroup::Unregister(Toggle* t) {
  std::erase_if(toggles_, [t](const Ref<Toggle>& r) { return !r || r.Get() == t; });
}

void ToggleGroup::NotifyToggleOn(Toggle* toggle, bool notify) {
  // Iterates a copy, since a handler may add or remove toggles in the group.
  for (const auto& r : std::vector<Ref<Toggle>>(toggles_)) {
    Toggle* t = r.Get();
    if (!t || t == toggle || !t->isOn_) continue;
    // Written directly, because Set could refuse to turn off what its guard takes for the last one
    // on.
    t->isOn_ = false;
    t->ShowGraphic();
    if (notify) t->onValueChanged.Invoke(false);
  }
}

void ToggleGroup::SetAllTogglesOff(bool notify) {
  bool keep = allowSwitchOff;
  // Lifts the guard in Set, which would otherwise keep the last toggle on.
  allowSwitchOff = true;
  for (const auto& r : std::vector<Ref<Toggle>>(toggles_)) {
    if (Toggle* t = r.Get()) t->Set(false, notify);
  }
  allowSwitchOff = keep;
}

bool ToggleGroup::AnyTogglesOn() const {
  return !ActiveToggles().empty();
}

std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
  std::vector<Toggle*> on;
  for (const auto& r : toggles_) {
    Toggle* t = r.Get();
    if (t && t->isOn_ && t->IsActiveAndEnabled()) on.push_back(t);
  }
  return on;
}

}  // namespace lumora::ui
