// Hosts for tests that build the parents' corner or the break without the video scene: no
// video is open, the scroller, the erase, the gate and the music do nothing, and the test
// says whether the device is online or the break is due.
#pragma once

#include <functional>

#include "parents/BreakScreen.h"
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

// The break's host for tests that only look at the break: due as the test says; asking a
// parent, the grants and the music do nothing.
class QuietBreakHost final : public scenes::BreakScreen::Host {
 public:
  explicit QuietBreakHost(bool due) : due(due) {}
  bool IsDue() override { return due; }
  void AskParent(std::function<void()>) override {}
  void GrantMoreTime() override {}
  void LiftForToday() override {}
  void QuietMusic() override {}
  void ResumeMusic() override {}

  bool due;
};

}  // namespace lumora::test
