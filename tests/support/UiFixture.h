// A UI test bench: an engine on the virtual clock, a UI system with a renderer (the null
// renderer at 1920x1080 unless given one) and a root canvas scaled to the 1920x1080
// reference, so canvas units equal screen pixels. Input goes through UiSystem::Queue, the
// same path as device events.
#pragma once

#include <memory>
#include <string>

#include "platform/render/Image.h"
#include "platform/render/NullRenderer.h"
#include "platform/runtime/Engine.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UiSystem.h"

namespace lumora::test {

class UiBench {
 public:
  explicit UiBench(std::unique_ptr<render::Renderer> renderer =
                       std::make_unique<render::NullRenderer>(render::Vec2{1920, 1080}));
  ~UiBench();

  Engine& engine() { return *engine_; }
  ui::UiSystem& ui() { return *ui_; }
  Node* canvas() { return canvas_; }

  // A node with a rectangle under `parent` (the canvas when null).
  Node* Rect(const std::string& name, Node* parent, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot,
             Vec2 anchoredPosition, Vec2 sizeDelta);
  // A centred rectangle of `size` at `position` (from the parent's centre).
  Node* Box(const std::string& name, Node* parent, Vec2 position, Vec2 size);

  // Pointer input, delivered in the next frame(s) through the UI system's queue.
  void Press(Vec2 p);
  void MoveTo(Vec2 p);
  void Release(Vec2 p);
  void Tap(Vec2 p);
  // Press at `from`, move in `steps` frames to `to`, release there.
  void Drag(Vec2 from, Vec2 to, int steps);
  void Frame(int count = 1) { engine_->RunFrames(count); }

  // A screenshot of the UI as it stands, read back (empty, with a test failure, when either
  // step fails). Kept under $LUMORA_SHOT_DIR as `name` when that is set, to look at.
  render::Image Shot(const std::string& name);

 private:
  std::unique_ptr<Engine> engine_;
  std::unique_ptr<ui::UiSystem> ui_;
  Node* canvas_ = nullptr;
};

}  // namespace lumora::test
