/*
 * Keeps a node's local position in step with its anchors, pivot and size, and answers geometry and
 * input questions about the resulting rectangle. The geometry in g_ is the source, and the node's
 * position is derived from it, yet code may also move the node directly. written_ remembers the
 * last position accounted for, so any difference from it is such a move and gets folded into the
 * anchored position. Setters therefore fold first, change g_ next and sync last.
 */
#include "platform/ui/RectTransform.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/PointerEvents.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/UiSystem.h"

namespace lumora::ui {

RectTransform* RectTransform::Of(Node* node) {
  if (!node) return nullptr;
  if (RectTransform* rt = Find(node)) return rt;
  return node->AddComponent<RectTransform>();
}

RectTransform* RectTransform::Find(const Node* node) {
  if (!node) return nullptr;
  // The rectangle is almost always the first component; look there before searching.
  auto components = node->Components();
  if (!components.empty()) {
    if (auto* rt = dynamic_cast<RectTransform*>(components.front().get())) return rt;
  }
  return node->GetComponent<RectTransform>();
}

void RectTransform::OnCreated() {
  Vec3 p = GetNode()->LocalPosition();
  // The position the node already has becomes the baseline, so it is not mistaken for a direct
  // move.
  written_ = {p.x, p.y};
  hasWritten_ = true;
}

void RectTransform::SetGeometry(const RectGeometry& g) {
  // Folding before the assignment uses up a pending direct move together with the old geometry.
  // Otherwise the fold inside Sync() would add that move to the new one.
  FoldDirectMove();
  g_ = g;
  Sync();
}

Vec2 RectTransform::AnchoredPosition() const {
  // A direct move not yet folded in still counts.
  Vec3 p = GetNode()->LocalPosition();
  Vec2 ap = g_.anchoredPosition;
  // With written_ at (10, 0) and the node now at (15, 0), the result is 5 further right than the
  // stored value. Nothing is stored here, which keeps the getter const.
  if (hasWritten_) ap += Vec2{p.x, p.y} - written_;
  return ap;
}

// Fold, change, sync, in that order. The offset setters compute from the current anchored
// position, so they need a direct move included; the position setter needs it gone before its new
// value is stored.
#define LUMORA_RECT_SETTER(Name, expr) \
  void RectTransform::Name(Vec2 v) {   \
    FoldDirectMove();                  \
    expr;                              \
    Sync();                            \
  }
LUMORA_RECT_SETTER(SetAnchorMin, g_.anchorMin = v)
LUMORA_RECT_SETTER(SetAnchorMax, g_.anchorMax = v)
LUMORA_RECT_SETTER(SetPivot, g_.pivot = v)
LUMORA_RECT_SETTER(SetAnchoredPosition, g_.anchoredPosition = v)
LUMORA_RECT_SETTER(SetSizeDelta, g_.sizeDelta = v)
LUMORA_RECT_SETTER(SetOffsetMin, g_.SetOffsetMin(v))
LUMORA_RECT_SETTER(SetOffsetMax, g_.SetOffsetMax(v))
#undef LUMORA_RECT_SETTER

void RectTransform::SetAnchors(Vec2 min, Vec2 max) {
  FoldDirectMove();
  g_.anchorMin = min;
  g_.anchorMax = max;
  Sync();
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
  FoldDirectMove();
  // The size delta takes up what the anchors do not give: anchors from 0 to 1 in a parent 400 wide
  // and a size of 300 store -100.
  g_.SetSizeWithCurrentAnchors(axis, size, ParentSize());
  Sync();
}

RectTransform* RectTransform::ParentRect() const {
  Node* parent = GetNode()->Parent();
  return parent ? Find(parent) : nullptr;
}

Vec2 RectTransform::ParentSize() const {
  // A root canvas takes its size from its reference size instead of a parent rectangle. Size() on
  // a parent may come back here, so the question climbs until it meets such a canvas or a node
  // without a rectangle.
  if (canvas_ && canvas_->IsRoot()) return canvas_->ReferenceSize();
  if (RectTransform* parent = ParentRect()) return parent->Size();
  return {0, 0};
}

std::array<Vec3, 4> RectTransform::WorldCorners() const {
  RectF r = Rect();
  Node* n = GetNode();
  // Corner order is lower-left, upper-left, upper-right, lower-right.
  return {n->TransformPoint(Vec3{r.x, r.y, 0}), n->TransformPoint(Vec3{r.x, r.YMax(), 0}),
          n->TransformPoint(Vec3{r.XMax(), r.YMax(), 0}),
          n->TransformPoint(Vec3{r.XMax(), r.y, 0})};
}

RectF RectTransform::WorldRect() const {
  auto c = WorldCorners();
  float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
  // Takes the extremes of all four corners, since under rotation any of them can be the outermost.
  // The result is the upright box around the rectangle, larger than the rectangle itself when it
  // is tilted.
  for (const Vec3& p : c) {
    x0 = std::min(x0, p.x);
    x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y);
    y1 = std::max(y1, p.y);
  }
  return RectF::FromMinMax({x0, y0}, {x1, y1});
}

Vec2 RectTransform::ScreenToLocal(Vec2 screen) const {
  return GetNode()->InverseTransformPoint(Vec3{screen.x, screen.y, 0}).xy();
}

Vec2 RectTransform::LocalToScreen(Vec2 local) const {
  return GetNode()->TransformPoint(Vec3{local.x, local.y, 0}).xy();
}

bool RectTransform::ContainsScreenPoint(Vec2 screen) const {
  // Testing in local space keeps the check exact for rotated and scaled nodes, where WorldRect()
  // would be too generous. Points on the edges count as inside.
  Vec2 local = ScreenToLocal(screen);
  RectF r = Rect();
  return local.x >= r.x && local.x <= r.XMax() && local.y >= r.y && local.y <= r.YMax();
}

// Safe to repeat: the baseline moves to the current position, so a second call in a row adds zero.
void RectTransform::FoldDirectMove() {
  Vec3 p = GetNode()->LocalPosition();
  if (hasWritten_) g_.anchoredPosition += Vec2{p.x, p.y} - written_;
  written_ = {p.x, p.y};
  hasWritten_ = true;
}

void RectTransform::WritePosition(Vec2 pivotInParent) {
  Node* n = GetNode();
  Vec3 p = n->LocalPosition();
  // An unchanged position is not written again, and z is passed through because the rectangle
  // governs x and y alone.
  if (p.x != pivotInParent.x || p.y != pivotInParent.y) {
    n->SetLocalPosition({pivotInParent.x, pivotInParent.y, p.z});
  }
  written_ = pivotInParent;
  hasWritten_ = true;
}

void RectTransform::Sync() {
  if (canvas_ && canvas_->IsRoot()) return;  // a root canvas places itself
  RectTransform* parent = ParentRect();
  // Without a parent rectangle the anchors refer to an empty one at the origin, so the node's
  // position equals its anchored position.
  Sync(parent ? parent->Rect() : RectF{});
}

void RectTransform::Sync(const RectF& parentRect) {
  FoldDirectMove();
  WritePosition(g_.PivotInParent(parentRect));
}

// --- Input and the tree dump ---

bool RectTransform::TakesInput(const Node* node) {
  for (const auto& c : node->Components()) {
    if (!c->Enabled()) continue;
    Component* p = c.get();
    if (dynamic_cast<PointerClickHandler*>(p) || dynamic_cast<PointerDownHandler*>(p) ||
        dynamic_cast<BeginDragHandler*>(p)) {
      return true;
    }
  }
  return false;
}

bool RectTransform::ReachableNow() const {
  const Node* self = GetNode();
  if (!self->ActiveInHierarchy() || self->IsDestroying()) return false;
  if (!CanvasGroup::EffectiveInteractable(self) || !CanvasGroup::EffectiveBlocksRaycasts(self)) {
    return false;
  }
  for (const auto& c : self->Components()) {
    // A disabled Selectable does not block; an enabled one that is not interactable does.
    if (auto* s = dynamic_cast<Selectable*>(c.get()); s && c->Enabled() && !s->interactable) {
      return false;
    }
  }
  UiSystem* ui = UiSystem::Current();
  if (!ui) return false;
  Vec2 screen = ui->ScreenSize();
  RectF visible = WorldRect().Intersect({0, 0, screen.x, screen.y});
  // Starts at the parent, so the node's own mask does not clip it, while each masked ancestor
  // narrows the visible part further.
  for (const Node* n = self->Parent(); n; n = n->Parent()) {
    if (RectTransform* rt = Find(n); rt && rt->GetMask()) visible = visible.Intersect(rt->WorldRect());
  }
  if (visible.Empty()) return false;
  // Presses at nine points spread over the visible part: one that this node (or a part of
  // it) takes is enough, so a control half under another still counts.
  for (float fy : {0.5f, 0.2f, 0.8f}) {
    for (float fx : {0.5f, 0.2f, 0.8f}) {
      const Node* taker = ui->HitTest({visible.x + visible.width * fx, visible.y + visible.height * fy});
      while (taker && !TakesInput(taker)) taker = taker->Parent();
      // The press counts if its taker is this node or sits below it. A sibling lying on top leads
      // up a chain without this node, and the next point is tried.
      for (const Node* n = taker; n; n = n->Parent()) {
        if (n == self) return true;
      }
    }
  }
  return false;
}

void RectTransform::DumpFields(nlohmann::json& node) const {
  UiSystem* ui = UiSystem::Current();
  float screenHeight = ui ? ui->ScreenSize().y : 0;
  RectF r = WorldRect();
  auto round = [](float v) { return std::round(v * 100) / 100; };
  // Flips to a top-left origin with y down: on a screen 1080 high, a rectangle whose top edge is
  // at 1030 is reported at y = 50.
  node["rect"] = {round(r.x), round(screenHeight - r.YMax()), round(r.width), round(r.height)};
  // The field appears just for nodes with an input handler, which also spares the others up to
  // nine hit tests.
  if (TakesInput(GetNode())) node["interactable"] = ReachableNow();
}

void RectMask::OnCreated() {
  rect_ = RectTransform::Of(GetNode());
  rect_->mask_ = this;
}

void RectMask::OnDestroyed() {
  // Leaves the link alone if another mask on the same node has taken it over.
  if (rect_ && rect_->mask_ == this) rect_->mask_ = nullptr;
}

}  // namespace lumora::ui
