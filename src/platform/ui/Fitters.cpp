/*
 * Resizes a node from its content or from a fixed aspect ratio. Each fitter links itself into its
 * node's rect transform on creation and unlinks on destruction; Apply then compares the wanted
 * size with the current one and writes only on a difference, so a settled layout is left
 * untouched.
 */
#include "platform/ui/Fitters.h"

#include "platform/ui/LayoutGroup.h"

namespace lumora::ui {

void ContentSizeFitter::OnCreated() {
  rect_ = RectTransform::Of(GetNode());
  rect_->sizeFitter_ = this;
}

void ContentSizeFitter::OnDestroyed() {
  if (rect_ && rect_->sizeFitter_ == this) rect_->sizeFitter_ = nullptr;
}

void ContentSizeFitter::Apply(float scale) {
  if (horizontalFit == FitMode::Unconstrained && verticalFit == FitMode::Unconstrained) return;
  Vec2 preferred = LayoutGroup::PreferredSizeOf(rect_, scale);
  Vec2 size = rect_->Size();
  if (horizontalFit != FitMode::Unconstrained && preferred.x != size.x) {
    rect_->SetSizeWithCurrentAnchors(Axis::Horizontal, preferred.x);
  }
  if (verticalFit != FitMode::Unconstrained && preferred.y != size.y) {
    rect_->SetSizeWithCurrentAnchors(Axis::Vertical, preferred.y);
  }
}

void AspectRatioFitter::OnCreated() {
  rect_ = RectTransform::Of(GetNode());
  rect_->aspectFitter_ = this;
}

void AspectRatioFitter::OnDestroyed() {
  if (rect_ && rect_->aspectFitter_ == this) rect_->aspectFitter_ = nullptr;
}

void AspectRatioFitter::Apply() {
  // The ratio is used as a divisor below, so zero and negative values leave the size alone.
  if (aspectRatio <= 0) return;
  Vec2 size = rect_->Size();
  switch (aspectMode) {
    case AspectMode::None:
      return;
    case AspectMode::WidthControlsHeight:
      if (size.y != size.x / aspectRatio) {
        rect_->SetSizeWithCurrentAnchors(Axis::Vertical, size.x / aspectRatio);
      }
      return;
    case AspectMode::HeightControlsWidth:
      if (size.x != size.y * aspectRatio) {
        rect_->SetSizeWithCurrentAnchors(Axis::Horizontal, size.y * aspectRatio);
      }
      return;
    case AspectMode::FitInParent:
    case AspectMode::EnvelopeParent: {
      Vec2 parent = rect_->ParentSize();
      // An empty parent gives no ratio to compare with.
      if (parent.x <= 0 || parent.y <= 0) return;
      bool parentWider = parent.x / parent.y > aspectRatio;
      // With a 200x100 parent and ratio 1 the parent is wider. Fitting inside follows the height
      // and gives 100x100; enveloping follows the width and gives 200x200.
      bool byHeight = aspectMode == AspectMode::FitInParent ? parentWider : !parentWider;
      Vec2 want = byHeight ? Vec2{parent.y * aspectRatio, parent.y}
                           : Vec2{parent.x, parent.x / aspectRatio};
      RectGeometry g = rect_->Geometry();
      g.anchorMin = {0, 0};
      g.anchorMax = {1, 1};
      g.anchoredPosition = {0, 0};
      // With the anchors stretched to the parent's corners, the size delta is the difference from
      // the parent's size: 100x100 in a 200x100 parent needs (-100, 0).
      g.sizeDelta = want - parent;
      if (!(g.sizeDelta == rect_->Geometry().sizeDelta) ||
          !(g.anchorMin == rect_->Geometry().anchorMin) ||
          !(g.anchorMax == rect_->Geometry().anchorMax)) {
        rect_->SetGeometry(g);
      }
      return;
    }
  }
}

}  // namespace lumora::ui
