// Toggle and ToggleGroup. A toggle flips on click while interactable and raises
// onValueChanged with its new state; SetIsOnWithoutNotify changes it silently. Its graphic
// (a check mark) is enabled only while it is on. In a group at most one toggle is on; when
// the group does not allow switching off, clicking the toggle that is on leaves it on.
// Main thread only. Group() is held weakly: null once the group is destroyed, and good for
// the current frame (keep a Ref across frames).
#pragma once

#include <vector>

#include "platform/runtime/Event.h"
#include "platform/ui/Selectable.h"

namespace lumora::ui {

class ToggleGroup;

class Toggle : public Selectable, public PointerClickHandler {
 public:
  Event<bool> onValueChanged;
  Ref<Graphic> graphic;

  bool IsOn() const { return isOn_; }
  void SetIsOn(bool on) { Set(on, true); }
  void SetIsOnWithoutNotify(bool on) { Set(on, false); }
  ToggleGroup* Group() const { return group_.Get(); }
  void SetGroup(ToggleGroup* group);

  void OnPointerClick(PointerEventData& e) override;

 protected:
  void OnEnabled() override;
  void OnDestroyed() override;

 private:
  friend class ToggleGroup;
  void Set(bool on, bool notify);
  void ShowGraphic();

  bool isOn_ = false;
  Ref<ToggleGroup> group_;
};

class ToggleGroup : public Component {
 public:
  bool allowSwitchOff = false;

  // Turns every other toggle of the group off (notifying them when asked).
  void NotifyToggleOn(Toggle* toggle, bool notify = true);
  void SetAllTogglesOff(bool notify = true);
  bool AnyTogglesOn() const;
  std::vector<Toggle*> ActiveToggles() const;
  const std::vector<Ref<Toggle>>& Toggles() const { return toggles_; }

 private:
  friend class Toggle;
  void Register(Toggle* t);
  void Unregister(Toggle* t);
  std::vector<Ref<Toggle>> toggles_;
};

}  // namespace lumora::ui
