/*
 * Builds a small UI scene and drives it with synthetic pointer events. The input helpers queue
 * events and then run a frame, so their effect is there to check when they return. The longer
 * gestures are made of the short ones: a tap is a press and a release in separate frames.
 */
#include "support/UiFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "support/TempDir.h"

namespace lumora::test {

using ui::InputEvent;

UiBench::UiBench(std::unique_ptr<render::Renderer> renderer)
    : engine_(std::make_unique<Engine>(ClockKind::Virtual)) {
  ui_ = std::make_unique<ui::UiSystem>(*engine_, std::move(renderer));
  canvas_ = Node::Create("Canvas");
  canvas_->AddComponent<ui::Canvas>();
  canvas_->AddComponent<ui::CanvasScaler>();
}

UiBench::~UiBench() {
  // The UI system was built on a reference to the engine, so it is destroyed first.
  ui_.reset();
  engine_.reset();
}

render::Image UiBench::Shot(const std::string& name) {
  TempDir dir;
  std::string path = dir.File(name);
  // Without this override the picture lives in the local TempDir, which is deleted when the method
  // returns; the image is therefore loaded before that.
  if (const char* keep = std::getenv("LUMORA_SHOT_DIR")) path = std::string(keep) + "/" + name;
  EXPECT_TRUE(ui_->Screenshot(path));
  auto image = render::LoadImageFile(path);
  EXPECT_TRUE(image) << image.message();
  return image ? std::move(*image) : render::Image{};
}

Node* UiBench::Rect(const std::string& name, Node* parent, Vec2 anchorMin, Vec2 anchorMax,
                    Vec2 pivot, Vec2 anchoredPosition, Vec2 sizeDelta) {
  Node* n = Node::Create(name, parent ? parent : canvas_);
  auto* rt = ui::RectTransform::Of(n);
  rt->SetGeometry({anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta});
  return n;
}

Node* UiBench::Box(const std::string& name, Node* parent, Vec2 position, Vec2 size) {
  return Rect(name, parent, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, position, size);
}

void UiBench::Press(Vec2 p) {
  // The move comes first so that the pointer is already at p when the button goes down.
  ui_->Queue(InputEvent::Pointer(InputEvent::Type::PointerMove, p));
  ui_->Queue(InputEvent::Pointer(InputEvent::Type::PointerDown, p));
  Frame();
}

void UiBench::MoveTo(Vec2 p) {
  ui_->Queue(InputEvent::Pointer(InputEvent::Type::PointerMove, p));
  Frame();
}

void UiBench::Release(Vec2 p) {
  ui_->Queue(InputEvent::Pointer(InputEvent::Type::PointerMove, p));
  ui_->Queue(InputEvent::Pointer(InputEvent::Type::PointerUp, p));
  Frame();
}

void UiBench::Tap(Vec2 p) {
  Press(p);
  Release(p);
}

void UiBench::Drag(Vec2 from, Vec2 to, int steps) {
  Press(from);
  // With from (0,0), to (100,0) and 4 steps, the moves land on x = 25, 50, 75 and 100, and the
  // whole drag takes six frames. With zero steps the loop is skipped and Release makes the only
  // move.
  for (int i = 1; i <= steps; ++i)
    MoveTo(from + (to - from) * (static_cast<float>(i) / steps));
  Release(to);
}

}  // namespace lumora::test
