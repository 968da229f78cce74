// ParentPass: one passed parent gate, lasting while what it guards stays open. The settings
// card owns one: the first of its controls that a grown-up taps asks the gate (task or hold,
// as PARENT_GATE says), and once it is passed every control of the card acts at once until
// the card closes, which ends the pass. The next opening asks again.
//
// The pass ends when its node is disabled (the card hides) or on End(). An answer to a gate
// asked before the pass ended is ignored, so a request left waiting never acts on a closed
// card. Without a gate wired nothing is granted. Main thread only.
#pragma once

#include <functional>

#include "platform/runtime/Component.h"
#include "platform/runtime/Object.h"

namespace scenes {

class ParentGateView;

class ParentPass : public lumora::Component {
 public:
  // The gate the pass asks; set by the wiring (GateEveryLinkOut).
  lumora::Ref<ParentGateView> gate;

  // Runs `action` at once while passed; otherwise asks the gate and runs it once passed
  // (never when the gate is closed, failed, or the pass has ended meanwhile).
  void Run(std::function<void()> action);
  // `action` behind this pass, for a button's click.
  std::function<void()> Guard(std::function<void()> action);

  bool Passed() const { return passed_; }
  void End();

 protected:
  void OnDisabled() override { End(); }

 private:
  bool passed_ = false;
  // Counts the passes that ended; a gate answered for an earlier one grants nothing.
  unsigned term_ = 0;
};

}  // namespace scenes
