// ParentGateView: the parent gate as the child sees it, a card on the parents' canvas
// above every other popup there. Everything that leaves the app, and whatever else a
// grown-up must approve, asks it first: Ask(onPassed) shows the gate and runs `onPassed`
// only once a grown-up has passed it.
//
// The setting PARENT_GATE chooses what the grown-up does: `task` answers the multiplication
// of a ParentGate (four large number buttons; a wrong answer says so for kMissSeconds and
// then closes the gate, the third in a row locks it for a minute, shown with a countdown
// until the card is closed), `hold` holds one button for two seconds. Closing the gate (its
// close button, the back key) or a wrong answer drops the request. A lock-out is also kept in the preference store as a wall-clock time, so that
// quitting and starting again does not lift it (a clock set far ahead lifts no more than
// one lock's length). Main thread only.
#pragma once

#include <functional>
#include <string>

#include "platform/runtime/Component.h"
#include "platform/runtime/Node.h"
#include "platform/runtime/Object.h"
#include "platform/ui/Graphic.h"
#include "promotion/ParentGate.h"

namespace scenes {

struct ParentArea;

enum class GateMode { Task, Hold };
// Whether the grown-up has just held a hold button to get here: in hold mode that hold was
// the gate already.
enum class AfterHold { No, Yes };

class ParentGateView : public lumora::Component {
 public:
  // The parts BuildParentGate makes.
  lumora::Ref<lumora::Node> Task, Locked, Hold, Wrong;

  // How long a wrong answer's message stays before the gate closes.
  static constexpr double kMissSeconds = 1.5;
  lumora::Ref<lumora::ui::Text> Question, Countdown;
  lumora::Ref<lumora::ui::Text> AnswerLabels[4];

  // The PARENT_GATE setting, read at each request.
  static GateMode Mode();

  // Shows the gate for `onPassed`; a request still open is dropped for this one.
  void Ask(std::function<void()> onPassed, AfterHold held = AfterHold::No);
  // The answer button at `index` (0..3) was tapped.
  void Answer(int index);
  // The hold button was held long enough.
  void Held();
  // Closes the gate and drops the request.
  void Close();

  bool IsShown() const;
  const ParentGate& Gate() const { return gate_; }

 protected:
  void OnCreated() override;
  void OnUpdate() override;

 private:
  double Now() const;
  void Show(lumora::Node* part);
  void ShowQuestion();
  void ShowLocked();
  void ShowMiss();
  void Pass();
  void KeepLock();

  ParentGate gate_{0};  // seeded in OnCreated
  std::function<void()> onPassed_;
  int shownSeconds_ = -1;
};

// Builds the gate, hidden, as the last child of `canvas` (the parents' canvas).
ParentGateView* BuildParentGate(lumora::Node* canvas);

// Builds the gate on the area's canvas, fills area.gate, askParent and openLinkOut, and
// hands openLinkOut to every part of the area that opens a page and to the ads' click-through;
// puts the push-link badge on the settings button. The settings card and the more-apps
// sheet each get a ParentPass on this gate.
void GateEveryLinkOut(ParentArea& area);

}  // namespace scenes
