// UiSystem: runs the UI toolkit inside the engine's frame loop. In the input phase it
// starts the input layer's frame, feeds the queued and device events and the script, and
// lets the event system deliver pointer events; in the render phase it lays out and draws
// every root canvas; "release unused assets" purges its texture cache.
//
// The layout pass walks each canvas top-down: rectangles are placed in their parents, then
// the node's aspect and content-size fitters and its layout group run, then its children.
// Drawing follows the same walk; a node whose rectangle lies wholly outside the viewport
// that clips it is neither drawn nor laid out that frame, nor are its children (they are
// laid out again when they come into view, and always by ForceUpdateCanvases).
//
// Idle: a frame that would look the same as the last is not presented (the renderer
// compares them), and nothing is drawn while the window cannot be seen; a windowed system
// is the engine's FrameWaiter, so the loop sleeps between frames while its screen is quiet
// or hidden and wakes at the next input or window event.
//
// Thread: main only. Lifecycle: one per engine, created after it and destroyed before it;
// Current() is the live one. The renderer is owned by the system. HitTest() and
// ResolvePath() return nodes of the scene graph: valid until that node is destroyed (at the
// end of a frame at the earliest), so use them at once or keep a Ref.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/render/Renderer.h"
#include "platform/runtime/Engine.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Input.h"
#include "platform/ui/InputScript.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScriptPlayer.h"

namespace lumora::ui {

class UiSystem : public FrameWaiter {
 public:
  UiSystem(Engine& engine, std::unique_ptr<render::Renderer> renderer);
  ~UiSystem() override;
  UiSystem(const UiSystem&) = delete;
  UiSystem& operator=(const UiSystem&) = delete;

  static UiSystem* Current();
  // The UI of a run: the null renderer when headless, else a window (falling back to the
  // null renderer, with a warning, when no window can be opened). `size`, when given, is the
  // window's size, or the screen's in a headless run (1280x720 and 1920x1080 otherwise).
  static std::unique_ptr<UiSystem> Start(Engine& engine, bool headless,
                                         std::optional<Vec2> size = std::nullopt);

  Engine& GetEngine() const { return engine_; }
  Input& GetInput() { return input_; }
  EventSystem& Events() { return events_; }
  render::Renderer& Renderer() { return *renderer_; }
  Vec2 ScreenSize() const { return renderer_->OutputSize(); }
  render::Color clearColor = render::Rgb8(40, 44, 68);
  // While the screen cannot be seen (the window hidden or minimised, or the app sent to the
  // background by the system) the engine's app pause is on, so the video, the sounds and
  // screen time stop; off, everything plays on.
  bool pauseWhenHidden = true;
  bool Seen() const;

  // Events fed at the start of the next input phase, as if a device had sent them.
  void Queue(const InputEvent& event) { queued_.push_back(event); }
  // Drains SDL's event queue every input phase and lets the engine sleep on it between
  // quiet frames (windowed runs).
  void SetPollSdlEvents(bool poll);

  // --- FrameWaiter ---
  ScreenState Screen() const override;
  double NextDue() const override;
  void WaitForInput(double seconds) override;
  // Plays a script from the next frame on; a path naming no node is reported on stderr.
  void PlayScript(std::vector<ScriptCommand> commands);
  bool ScriptFinished() const { return !script_ || script_->Finished(); }

  // Lays out every canvas now, without culling ("force a layout update of all canvases").
  void ForceUpdateCanvases();
  // Lays out and draws one frame and presents it.
  void Render();
  // Writes a PNG of the UI as it stands. Without a pixel renderer (headless) the frame is
  // drawn by an offscreen software renderer of the same size.
  Status Screenshot(const std::string& path);

  // The topmost touch target at a screen point, through groups that let input pass.
  Node* HitTest(Vec2 screen);
  // The node named by a path of names from a root, the first active match.
  Node* ResolvePath(const std::string& path) const;
  // Screen pixels per canvas reference unit (the scaler's factor on this screen).
  float ReferenceScale() const;
  // Screen pixels per millimetre of the display, for sizes a finger feels (set each time the
  // screen changes size).
  float PixelsPerMillimetre() const { return pixelsPerMm_; }

 private:
  struct State {
    Vec3 worldPos;
    Vec3 worldScale{1, 1, 1};
    float alpha = 1;
    bool blocks = true;
    std::optional<RectF> clip;
  };
  struct HitTarget {
    Node* node;
    RectF rect;
    std::optional<RectF> clip;
  };
  class Host;

  void InputPhase();
  void MeasureScreen();
  void Walk(render::Renderer* draw, bool cull);
  void Visit(Node* node, const RectF& parentRect, const State& parent, render::Renderer* draw,
             bool cull);

  Engine& engine_;
  std::unique_ptr<render::Renderer> renderer_;
  std::unique_ptr<render::Renderer> offscreen_;  // headless screenshots
  Input input_;
  EventSystem events_;
  std::vector<InputEvent> queued_;
  std::unique_ptr<ScriptPlayer> script_;
  std::unique_ptr<Host> host_;
  std::vector<HitTarget> hits_;
  uint64_t hitsFrame_ = UINT64_MAX;
  bool pollSdl_ = false;
  bool inputThisFrame_ = false;
  int quietFrames_ = 0;  // frames in a row that presented nothing
  bool wasHidden_ = false;
  bool pausedHidden_ = false;  // the app pause is on because the screen is hidden
  Vec2 measuredScreen_{0, 0};
  float pixelsPerMm_ = 96 / 25.4f;
  EventToken inputToken_ = 0, renderToken_ = 0, purgeToken_ = 0;
  UiSystem* previous_ = nullptr;
};

}  // namespace lumora::ui
