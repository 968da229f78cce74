/*
 * Lists the enabled canvases and sizes each root one so that its rectangle times its node scale
 * covers the screen. The scale comes from CanvasScaler::ScaleFor, or is 1 without a scaler, and
 * FitScreen applies it to size, position and scale together. RootCanvases then filters and sorts
 * the list for drawing.
 */
#include "platform/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/UiSystem.h"

namespace lumora::ui {
namespace {

// Holds nested canvases as well, without owning them; whether one is a root is tested at each use,
// since it depends on its ancestors.
std::vector<Canvas*>& Registry() {
  static std::vector<Canvas*> canvases;
  return canvases;
}

int NextSerial() {
  static int serial = 0;
  return ++serial;
}

}  // namespace

Vec3 Camera::ViewportToWorldPoint(Vec2 viewport) const {
  Vec3 p = GetNode()->Position();
  // With the defaults the view is 10 high and about 17.8 wide, so viewport (1, 0.5) lies about 8.9
  // right of the node.
  float h = orthographicSize * 2, w = h * aspect;
  return {p.x + (viewport.x - 0.5f) * w, p.y + (viewport.y - 0.5f) * h, 0};
}

void Canvas::OnCreated() {
  rect_ = RectTransform::Of(GetNode());
  rect_->canvas_ = this;
  serial_ = NextSerial();
  scaler_ = GetNode()->GetComponent<CanvasScaler>();
}

void Canvas::OnEnabled() {
  Registry().push_back(this);
  // Placed at once, so rectangles built under it read true world positions before the
  // first layout pass.
  if (UiSystem* ui = UiSystem::Current(); ui && IsRoot()) FitScreen(ui->ScreenSize());
}

void Canvas::OnDisabled() {
  std::erase(Registry(), this);
}

void Canvas::OnDestroyed() {
  std::erase(Registry(), this);
  // Cleared only while it still names this canvas, so another canvas set there since is left
  // alone.
  if (rect_ && rect_->canvas_ == this) rect_->canvas_ = nullptr;
}

// Looks at ancestors only, and a disabled canvas above still makes this one nested.
bool Canvas::IsRoot() const {
  for (Node* n = GetNode()->Parent(); n; n = n->Parent()) {
    if (RectTransform* rt = RectTransform::Find(n); rt && rt->GetCanvas()) return false;
  }
  return true;
}

float Canvas::ScaleFactor() const {
  return scaler_ ? scaler_->ScaleFor(screen_) : 1.f;
}

Vec2 Canvas::ReferenceSize() const {
  return screen_ / ScaleFactor();
}

// A 1280x720 screen under the default scaler gives scale 2/3, a 1920x1080 rectangle and a node at
// (640, 360).
void Canvas::FitScreen(Vec2 screenSize) {
  screen_ = screenSize;
  float scale = ScaleFactor();
  Node* n = GetNode();
  // The root canvas spans the screen: its size is carried by the size delta with its
  // anchors together, so its rectangle never depends on a parent.
  RectGeometry g = rect_->Geometry();
  g.anchorMin = g.anchorMax = g.pivot = {0.5f, 0.5f};
  g.anchoredPosition = {0, 0};
  g.sizeDelta = screenSize / scale;
  if (!(g.sizeDelta == rect_->Geometry().sizeDelta) || !(g.pivot == rect_->Geometry().pivot)) {
    rect_->g_ = g;
  }
  Vec3 pos{screenSize.x / 2, screenSize.y / 2, 0};
  // The centre is a world position, so under a parent it must be converted before it is set as a
  // local one.
  if (n->Parent()) pos = n->Parent()->InverseTransformPoint(pos);
  n->SetLocalPosition(pos);
  n->SetLocalScale({scale, scale, 1});
  rect_->written_ = {pos.x, pos.y};
  rect_->hasWritten_ = true;
}

std::vector<Canvas*> Canvas::RootCanvases() {
  std::vector<Canvas*> roots;
  for (Canvas* c : Registry()) {
    if (c->IsActiveAndEnabled() && c->IsRoot()) roots.push_back(c);
  }
  std::stable_sort(roots.begin(), roots.end(), [](Canvas* a, Canvas* b) {
    if (a->sortingOrder_ != b->sortingOrder_) return a->sortingOrder_ < b->sortingOrder_;
    return a->serial_ < b->serial_;
  });
  return roots;
}

// For 1080x1920 against 1920x1080 the ratios are 0.5625 and about 1.78. Expand takes 0.5625,
// matching height takes 1.78, and a blend of 0.5 gives 1. Sizes of zero or less return 1, as their
// ratio or logarithm would be meaningless.
float CanvasScaler::ScaleFor(Vec2 screen) const {
  if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screen.x <= 0 || screen.y <= 0) {
    return 1;
  }
  // Blending in log space keeps the scale symmetric: half way between 2x and 0.5x is 1x.
  float logW = std::log2(screen.x / referenceResolution.x);
  float logH = std::log2(screen.y / referenceResolution.y);
  if (mode == Mode::Expand) return std::exp2(std::min(logW, logH));
  float m = std::clamp(matchWidthOrHeight, 0.f, 1.f);
  return std::exp2(logW + (logH - logW) * m);
}

void CanvasScaler::OnCreated() {
  if (Canvas* canvas = GetNode()->GetComponent<Canvas>()) {
    canvas_ = canvas;
    canvas->scaler_ = this;
    // The canvas may already have been fitted at scale 1, so it is fitted again with the screen
    // size it last stored.
    if (canvas->IsRoot()) canvas->FitScreen(canvas->screen_);
  }
}

void CanvasScaler::OnDestroyed() {
  if (canvas_ && canvas_->scaler_ == this) canvas_->scaler_ = nullptr;
}

}  // namespace lumora::ui
