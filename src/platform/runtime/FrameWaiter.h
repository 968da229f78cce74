// FrameWaiter: what lets the real-clock frame loop sleep between frames instead of running
// them back to back when nothing on screen is changing. The UI of a windowed run provides
// it; without one (headless runs, tests, the virtual clock) the loop never idles.
//
// Thread: main only. The engine asks Screen() after each frame; when it answers Quiet or
// Hidden, the engine works out how long nothing is due (timed calls, task waits, tweens;
// see Engine::IdleWait) and calls WaitForInput with at most that long. Ownership: the
// engine keeps a raw pointer; the waiter removes itself (SetFrameWaiter(nullptr)) before
// it goes away.
#pragma once

namespace lumora {

enum class ScreenState {
  Changing,  // the last frame presented something, or input is arriving: run every frame
  Quiet,     // the last frames presented nothing
  Hidden,    // nothing can be seen (minimised, hidden): nothing is drawn at all
};

class FrameWaiter {
 public:
  virtual ~FrameWaiter() = default;
  virtual ScreenState Screen() const = 0;
  // The unscaled engine time (Engine::UnscaledTime) at which the waiter itself needs a
  // frame, such as timed input; infinity when never.
  virtual double NextDue() const = 0;
  // Sleeps up to `seconds`, returning early when an input or window event arrives.
  virtual void WaitForInput(double seconds) = 0;
};

}  // namespace lumora
