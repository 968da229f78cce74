// HoldButtonHandler: a button that acts only after being held for ButtonHoldDuration, so a
// small child cannot leave the app or open a store page by a tap. The base of the settings,
// exit and more-apps buttons; each adds its own guard and action.
//
// A press is a pointer going down on the button (not the pointer entering it: a mouse
// resting on the button holds nothing). It plays the click, starts the message task (the
// category scroller off and HoldMsgPanel up for the whole duration, whatever happens to
// the hold) and the hold task, whose handle DelayToHoldTheButtonRef keeps. Lifting the
// pointer, moving it off the button or disabling the button cancels a hold that has not
// fired. The message task puts the scroller and the message back even when it is stopped
// early. Main thread only.
#pragma once

#include <memory>
#include <vector>

#include "platform/runtime/Object.h"
#include "platform/runtime/Task.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/PointerEvents.h"
#include "platform/ui/Selectable.h"

class HoldButtonHandler : public lumora::ui::Selectable, public lumora::ui::PointerExitHandler {
 public:
  // What a hold button reaches of the scene around it.
  class Host {
   public:
    virtual ~Host() = default;
    // True while a video is open; presses are ignored then.
    virtual bool IsVideoPanelOpened() const = 0;
    // Switches the category scroller, so that the hold does not scroll the list.
    virtual void SetScrollerEnabled(bool enabled) = 0;
  };

  explicit HoldButtonHandler(std::shared_ptr<Host> host) : host_(std::move(host)) {}

  float ButtonHoldDuration = 2;
  lumora::Ref<lumora::Node> HoldMsgPanel;
  lumora::TaskHandle DelayToHoldTheButtonRef;
  // Optional: a ring that shows how far the hold has got, shown only while held. With
  // frames (empty to full) the ring shows the frame of its progress, else its fill amount.
  lumora::Ref<lumora::ui::Image> HoldRing;
  std::vector<std::shared_ptr<lumora::ui::Sprite>> HoldRingFrames;

  void OnPointerDown(lumora::ui::PointerEventData& e) override;
  void OnPointerUp(lumora::ui::PointerEventData& e) override;
  void OnPointerExit(lumora::ui::PointerEventData& e) override;

  void Press();
  void Release();
  bool IsHolding() const { return DelayToHoldTheButtonRef.IsRunning(); }

 protected:
  // The guard: true when a press must be ignored. The base ignores presses while a video
  // is open.
  virtual bool IsPressIgnored() const;
  // The action, once the hold has lasted ButtonHoldDuration.
  virtual void OnHoldComplete() = 0;

  void OnUpdate() override;
  void OnDisabled() override;

 private:
  lumora::Task MessageTask();
  lumora::Task HoldTask();
  void ShowRing(float fill);

  std::shared_ptr<Host> host_;
  lumora::TaskHandle messageTask_;
  double holdStartedAt_ = 0;
};
