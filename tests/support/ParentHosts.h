// The parents' corner's host for tests that build the corner without the video scene: no
// video is open, the scroller and the erase do nothing, and the test says whether the
// device is online.
#pragma once

#include "parents/ParentArea.h"

namespace lumora::test {

class QuietParentHost final : public scenes::ParentAreaHost {
 public:
  explicit QuietParentHost(bool online = false) : online(online) {}
  bool IsOnline() override { return online; }
  bool IsVideoPanelOpened() const override { return false; }
  void SetScrollerEnabled(bool) override {}
  void EraseContent() override {}

  bool online;
};

}  // namespace lumora::test
