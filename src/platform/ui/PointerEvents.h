// Pointer event handlers. A component that implements one of these interfaces receives that
// event from the event system when the pointer acts on its node or on a node below it that
// has no handler of its own (the event goes to the nearest node up the hierarchy that has
// one, and to every handler component on that node).
#pragma once

#include "platform/render/Geometry.h"
#include "platform/runtime/Node.h"
#include "platform/runtime/Object.h"

namespace lumora::ui {

using render::Vec2;

struct PointerEventData {
  Vec2 position;           // screen pixels, now
  Vec2 pressPosition;      // where the press began
  Vec2 delta;              // movement since the last event
  Ref<Node> pointerPress;  // the node that took the press
  Ref<Node> pointerDrag;   // the node that takes the drag
  Ref<Node> pointerEnter;  // the node under the pointer
  Ref<Node> hit;           // the topmost touch target under the pointer
  bool dragging = false;
  bool eligibleForClick = false;
  int clickCount = 0;
  double clickTime = -1;
};

class PointerDownHandler {
 public:
  virtual ~PointerDownHandler() = default;
  virtual void OnPointerDown(PointerEventData& e) = 0;
};
class PointerUpHandler {
 public:
  virtual ~PointerUpHandler() = default;
  virtual void OnPointerUp(PointerEventData& e) = 0;
};
class PointerClickHandler {
 public:
  virtual ~PointerClickHandler() = default;
  virtual void OnPointerClick(PointerEventData& e) = 0;
};
class PointerEnterHandler {
 public:
  virtual ~PointerEnterHandler() = default;
  virtual void OnPointerEnter(PointerEventData& e) = 0;
};
class PointerExitHandler {
 public:
  virtual ~PointerExitHandler() = default;
  virtual void OnPointerExit(PointerEventData& e) = 0;
};
class BeginDragHandler {
 public:
  virtual ~BeginDragHandler() = default;
  virtual void OnBeginDrag(PointerEventData& e) = 0;
};
class DragHandler {
 public:
  virtual ~DragHandler() = default;
  virtual void OnDrag(PointerEventData& e) = 0;
};
class EndDragHandler {
 public:
  virtual ~EndDragHandler() = default;
  virtual void OnEndDrag(PointerEventData& e) = 0;
};

}  // namespace lumora::ui
