// DebugDraw: immediate-mode drawing for diagnostics. Each frame, code asks for a
// window-styled box with a title and for labels inside it; what was asked for is drawn
// once, in the next render pass, above everything else (the top overlay layer), and then
// forgotten, so a box shows exactly in the frames it is asked for.
//
// Requests come either at any time during the frame, or from a handler of OnDraw(), which
// runs at the start of every drawing pass (the place for code that must draw on every
// pass). Positions follow the habit of immediate-mode tools: pixels from the top-left
// corner of the screen, y down; a label's rectangle is relative to the window it is in.
//
// Thread: main only. Lifecycle: Shared() registers itself with the overlays on first use.
// Nothing fails: a missing font draws the boxes without text.
#pragma once

#include <string>
#include <vector>

#include "platform/render/Geometry.h"
#include "platform/render/Overlays.h"
#include "platform/runtime/Event.h"

namespace lumora::render {

class DebugDraw : public Overlay {
 public:
  static constexpr float kTitleHeight = 24;
  static constexpr int kTitleFontSize = 16;
  // Requests beyond this many before a drawing pass are dropped (nothing draws them).
  static constexpr size_t kMaxPending = 4096;

  static DebugDraw& Shared();

  // Starts a window; labels until EndWindow() are placed inside it.
  void BeginWindow(const RectF& rect, std::string title);
  void EndWindow();
  // Text in `rect` (relative to the open window, or to the screen outside one), wrapped
  // at its width and cut at its edges.
  void Label(const RectF& rect, std::string text, Color color, int fontSize);

  Event<>& OnDraw() { return onDraw_; }

  struct Command {
    enum class Kind { Window, Label } kind;
    RectF rect;  // on screen, top-left origin
    std::string text;
    Color color;
    int fontSize = 0;
  };
  // What is asked for so far this frame, for tests.
  const std::vector<Command>& Pending() const { return commands_; }

  void Draw(Renderer& renderer) override;

 private:
  DebugDraw() = default;
  void Push(Command command);
  void DrawText(Renderer& renderer, const RectF& screenRect, const std::string& text, Color color,
                int fontSize, float outputHeight);

  std::vector<Command> commands_;
  std::vector<RectF> windows_;  // open windows
  Event<> onDraw_;
};

}  // namespace lumora::render
