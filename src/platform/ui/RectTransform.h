// RectTransform: the rectangle of a UI node, placed in its parent's rectangle (see
// RectGeometry for the relations). It is the hub of a UI node: the node's other UI parts
// (graphic, opacity group, layout group, fitters, mask, canvas) register here when they are
// created, so the layout and draw passes find them without searching.
//
// Thread: main only. Setters write the node's local position at once; the UI system's
// layout pass (every frame before drawing, or UiSystem::ForceUpdateCanvases) re-derives the
// positions of all rectangles from their parents. A direct move of the node's local
// position (a tween, ChangeX) is folded into the anchored position at the next sync.
//
// The tree dump shows every rectangle as `"rect": [x, y, width, height]` in screen pixels
// (origin top-left, y down, as in a screenshot), and on a node that takes input (a control,
// a click or drag handler) `"interactable"`: whether a press on it would reach it now.
//
// The parts' getters (GetGraphic(), GetCanvas(), ...) return components of this same node,
// which deregister when they are destroyed: null or alive, never dangling, and valid until
// that part goes. ParentRect() is the parent node's rect transform: valid while the node
// keeps that parent. Hold a Ref to keep any of them across frames.
#pragma once

#include <array>

#include "platform/runtime/Component.h"
#include "platform/runtime/Node.h"
#include "platform/ui/RectGeometry.h"

namespace lumora::ui {

class Graphic;
class CanvasGroup;
class LayoutGroup;
class ContentSizeFitter;
class AspectRatioFitter;
class RectMask;
class Canvas;

class RectTransform : public Component {
 public:
  // The node's rectangle transform, added when missing.
  static RectTransform* Of(Node* node);

  // A layout group of the parent leaves this child where its own anchors put it (an
  // overlay over the laid-out children), and its size counts for none of the group's sizes.
  bool ignoreLayout = false;
  // The node's rectangle transform, or null.
  static RectTransform* Find(const Node* node);

  const RectGeometry& Geometry() const { return g_; }
  void SetGeometry(const RectGeometry& g);

  Vec2 AnchorMin() const { return g_.anchorMin; }
  Vec2 AnchorMax() const { return g_.anchorMax; }
  Vec2 Pivot() const { return g_.pivot; }
  Vec2 AnchoredPosition() const;
  Vec2 SizeDelta() const { return g_.sizeDelta; }
  Vec2 OffsetMin() const { return g_.OffsetMin(); }
  Vec2 OffsetMax() const { return g_.OffsetMax(); }
  void SetAnchorMin(Vec2 v);
  void SetAnchorMax(Vec2 v);
  void SetAnchors(Vec2 min, Vec2 max);
  void SetPivot(Vec2 v);
  void SetAnchoredPosition(Vec2 v);
  void SetSizeDelta(Vec2 v);
  void SetOffsetMin(Vec2 v);
  void SetOffsetMax(Vec2 v);
  void SetSizeWithCurrentAnchors(Axis axis, float size);

  // The rectangle in local space, relative to the pivot.
  RectF Rect() const { return g_.LocalRect(ParentSize()); }
  RectF RectIn(Vec2 parentSize) const { return g_.LocalRect(parentSize); }
  Vec2 Size() const { return Rect().Size(); }
  // The size of the parent's rectangle; a canvas answers with its own reference-scaled size.
  Vec2 ParentSize() const;
  RectTransform* ParentRect() const;

  // Corners in world space: bottom-left, top-left, top-right, bottom-right.
  std::array<Vec3, 4> WorldCorners() const;
  // The axis-aligned box around the world corners.
  RectF WorldRect() const;
  // Screen pixels to this rectangle's local space (relative to the pivot) and back. Screen
  // and world coordinates coincide for the screen-space canvases of this toolkit.
  Vec2 ScreenToLocal(Vec2 screen) const;
  Vec2 LocalToScreen(Vec2 local) const;
  bool ContainsScreenPoint(Vec2 screen) const;

  // True when the node has an enabled component that takes presses, clicks or drags.
  static bool TakesInput(const Node* node);
  // Whether a press on this node's visible part would reach it now: active, let through by
  // its opacity groups, a control that is interactable, inside the masks that clip it and
  // the screen, and at one of nine points spread over it not under anything else (a modal
  // backdrop, a card, another control). A control partly under another still counts, so
  // layout checks see the overlap.
  bool ReachableNow() const;
  void DumpFields(nlohmann::json& node) const override;

  // Writes the node's local position from the anchors, after folding in direct moves.
  void Sync();
  void Sync(const RectF& parentRect);

  // --- Parts of this node (set by the parts themselves) ---
  Graphic* GetGraphic() const { return graphic_; }
  CanvasGroup* GetGroup() const { return group_; }
  LayoutGroup* GetLayoutGroup() const { return layout_; }
  ContentSizeFitter* GetSizeFitter() const { return sizeFitter_; }
  AspectRatioFitter* GetAspectFitter() const { return aspectFitter_; }
  RectMask* GetMask() const { return mask_; }
  Canvas* GetCanvas() const { return canvas_; }

 protected:
  void OnCreated() override;

 private:
  friend class Graphic;
  friend class CanvasGroup;
  friend class LayoutGroup;
  friend class UiSystem;
  friend class ContentSizeFitter;
  friend class AspectRatioFitter;
  friend class RectMask;
  friend class Canvas;

  void FoldDirectMove();
  void WritePosition(Vec2 pivotInParent);

  RectGeometry g_;
  Vec2 written_;
  bool hasWritten_ = false;
  Graphic* graphic_ = nullptr;
  CanvasGroup* group_ = nullptr;
  LayoutGroup* layout_ = nullptr;
  ContentSizeFitter* sizeFitter_ = nullptr;
  AspectRatioFitter* aspectFitter_ = nullptr;
  RectMask* mask_ = nullptr;
  Canvas* canvas_ = nullptr;
};

// Marks a rectangle whose children are clipped to it (a scroll view's viewport). Children
// wholly outside it are not drawn and cannot be hit.
class RectMask : public Component {
 public:
  RectTransform* Rect() const { return rect_; }

 protected:
  void OnCreated() override;
  void OnDestroyed() override;

 private:
  RectTransform* rect_ = nullptr;
};

}  // namespace lumora::ui
