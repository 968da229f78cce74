// What the promotion's components reach of the scene, for tests that build them without
// it: a connectivity the test switches, a hold button's scene that records the scroller,
// and a popup's that counts erases.
#pragma once

#include "promotion/Connectivity.h"
#include "promotion/HoldButtonHandler.h"
#include "promotion/Popup.h"

namespace lumora::test {

class SwitchedConnectivity final : public promotion::Connectivity {
 public:
  explicit SwitchedConnectivity(bool online = true) : online(online) {}
  bool IsOnline() override { return online; }

  bool online;
};

class RecordingHoldHost final : public HoldButtonHandler::Host {
 public:
  bool IsVideoPanelOpened() const override { return videoOpen; }
  void SetScrollerEnabled(bool enabled) override { scrollerEnabled = enabled; }

  bool videoOpen = false;
  bool scrollerEnabled = true;
};

class CountingPopupHost final : public Popup::Host {
 public:
  void EraseContent() override { ++erased; }

  int erased = 0;
};

}  // namespace lumora::test
