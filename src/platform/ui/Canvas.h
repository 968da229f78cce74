// Canvas: the root of a UI tree drawn in screen space. A root canvas covers the screen: its
// rectangle is the screen size divided by the scale factor of its CanvasScaler (1 without
// one), its node sits at the screen centre with that scale, so world coordinates under it
// are screen pixels. Canvases draw in order of their sorting order (then creation order);
// a nested canvas draws as part of its parent. The optional camera is kept for the
// conversions that name one; screen-space drawing does not use it.
//
// CanvasScaler: scales with the screen size against a reference resolution (1920x1080),
// blending the width and height ratios by `matchWidthOrHeight` (1 = match height), or, in
// `Expand` mode, taking the smaller ratio, so the whole reference rectangle fits on any
// screen shape and the canvas grows along the longer side (taller in portrait, wider at 21:9);
// `Expand` is the default, so every canvas of the app fits whatever the window's shape.
//
// Thread: main only. Root canvases register themselves with the UI system while enabled.
// Rect() is the canvas node's own rect transform (valid as long as the canvas);
// WorldCamera() is held weakly and reads null once the camera is destroyed.
#pragma once

#include <vector>

#include "platform/runtime/Component.h"
#include "platform/ui/RectTransform.h"

namespace lumora::ui {

class CanvasScaler;

// An orthographic view for world-space helpers: `orthographicSize` is half the view height.
class Camera : public Component {
 public:
  float orthographicSize = 5;
  float aspect = 16.f / 9.f;
  // Viewport (0..1) to world, at the camera node's position.
  Vec3 ViewportToWorldPoint(Vec2 viewport) const;
};

class Canvas : public Component {
 public:
  int SortingOrder() const { return sortingOrder_; }
  void SetSortingOrder(int order) { sortingOrder_ = order; }
  Camera* WorldCamera() const { return camera_.Get(); }
  void SetWorldCamera(Camera* camera) { camera_ = camera; }

  bool IsRoot() const;
  float ScaleFactor() const;
  // The canvas's own size in its units (reference pixels under a scaler).
  Vec2 ReferenceSize() const;
  RectTransform* Rect() const { return rect_; }
  // Places a root canvas over a screen of this size.
  void FitScreen(Vec2 screenSize);

  // Enabled root canvases, in drawing order.
  static std::vector<Canvas*> RootCanvases();
  int Serial() const { return serial_; }

 protected:
  void OnCreated() override;
  void OnEnabled() override;
  void OnDisabled() override;
  void OnDestroyed() override;

 private:
  friend class CanvasScaler;
  RectTransform* rect_ = nullptr;
  CanvasScaler* scaler_ = nullptr;
  Ref<Camera> camera_;
  int sortingOrder_ = 0;
  int serial_ = 0;
  Vec2 screen_{1920, 1080};
};

class CanvasScaler : public Component {
 public:
  enum class Mode { MatchWidthOrHeight, Expand };

  Vec2 referenceResolution{1920, 1080};
  Mode mode = Mode::Expand;
  float matchWidthOrHeight = 1;  // 0 = width, 1 = height

  // The scale for a screen of this size.
  float ScaleFor(Vec2 screenSize) const;

 protected:
  void OnCreated() override;
  void OnDestroyed() override;

 private:
  Canvas* canvas_ = nullptr;
};

}  // namespace lumora::ui
