/*
 * Moves the node with a dragging pointer while keeping the grabbed spot under it. The start of a
 * drag stores the gap between node and pointer in world space, and each drag event adds that gap
 * back, clamps the result and writes it. Both steps must convert through the same canvas, which is
 * looked up at creation.
 */
#include "ui/UIDraggable.h"

#include <algorithm>

#include "platform/runtime/Node.h"
#include "platform/ui/UiSystem.h"

using lumora::Vec2;
using lumora::Vec3;
namespace ui = lumora::ui;

void UIDraggable::OnCreated() {
  ui::Canvas* found = GetNode()->Root()->GetComponentInChildren<ui::Canvas>(true);
  canvas = found;
  if (found) canvasRectTransform = found->Rect();
}

Vec3 UIDraggable::PointerWorld(Vec2 screen) const {
  if (!canvasRectTransform) return {screen.x, screen.y, 0};
  Vec2 local = canvasRectTransform->ScreenToLocal(screen);
  return canvasRectTransform->GetNode()->TransformPoint({local.x, local.y, 0});
}

void UIDraggable::OnPointerDown(ui::PointerEventData& e) {
  if (auto* rect = ui::RectTransform::Find(GetNode()))
    pointerOffset = rect->ScreenToLocal(e.position);
}

void UIDraggable::OnBeginDrag(ui::PointerEventData& e) {
  IsDragging = true;
  offSet = GetNode()->Position() - PointerWorld(e.position);
}

void UIDraggable::OnDrag(ui::PointerEventData& e) {
  const Vec3 p = PointerWorld(e.position);
  const Vec3 position = GetNode()->Position();
  Vec2 offsetMin, offsetMax;
  if (auto* rect = ui::RectTransform::Find(GetNode())) {
    offsetMin = rect->OffsetMin();
    offsetMax = rect->OffsetMax();
  }
  float x = p.x + offSet.x;
  float y = p.y + offSet.y;
  // Offsets are divided by 100 to give world distances around the current position. With
  // position.x 2, offsetMin.x -100 and offsetMax.x 100, x is held between 1 and 3.
  x = std::min(x, position.x - offsetMin.x / 100);
  x = std::max(x, position.x - offsetMax.x / 100);
  y = std::min(y, position.y - offsetMin.y / 100);
  y = std::max(y, position.y - offsetMax.y / 100);
  ui::UiSystem* system = ui::UiSystem::Current();
  if (system && system->GetInput().TouchCount() == 1) GetNode()->SetPosition({x, y, 0});
}

void UIDraggable::OnEndDrag(ui::PointerEventData& /*e*/) {
  IsDragging = false;
}
