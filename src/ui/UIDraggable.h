// UIDraggable: an object that follows a single touch that drags it, kept within limits
// taken from its rectangle's offsets.
#pragma once

#include "platform/runtime/Component.h"
#include "platform/runtime/Math.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/PointerEvents.h"
#include "platform/ui/RectTransform.h"

class UIDraggable : public lumora::Component,
                    public lumora::ui::PointerDownHandler,
                    public lumora::ui::BeginDragHandler,
                    public lumora::ui::DragHandler,
                    public lumora::ui::EndDragHandler {
 public:
  static inline bool IsDragging = false;
  lumora::Vec2 pointerOffset;
  lumora::Ref<lumora::ui::RectTransform> canvasRectTransform;
  lumora::Ref<lumora::ui::RectTransform> panelRectTransform;
  lumora::Ref<lumora::ui::Canvas> canvas;
  lumora::Vec3 offSet;

  void OnPointerDown(lumora::ui::PointerEventData& e) override;
  void OnBeginDrag(lumora::ui::PointerEventData& e) override;
  void OnDrag(lumora::ui::PointerEventData& e) override;
  void OnEndDrag(lumora::ui::PointerEventData& e) override;

 protected:
  void OnCreated() override;

 private:
  // The pointer's screen point as a world point through the canvas rectangle.
  lumora::Vec3 PointerWorld(lumora::Vec2 screen) const;
};
