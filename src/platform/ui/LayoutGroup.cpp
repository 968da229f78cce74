/*
 * Connects the layout arithmetic to nodes: a group collects its eligible children, measures them,
 * asks the layout functions for slots and writes those slots back into the children's rectangles.
 * Linear groups feed in measured sizes, while grids need just the number of children. Each group
 * registers itself with the RectTransform of its node, and through that link an outer group finds
 * an inner one and asks for its preferred size, so nested groups are measured recursively.
 */
#include "platform/ui/LayoutGroup.h"

#include "platform/ui/Graphic.h"

namespace lumora::ui {

void LayoutGroup::OnCreated() {
  // Of() adds a RectTransform when the node has none, so rect_ is set from here on.
  rect_ = RectTransform::Of(GetNode());
  rect_->layout_ = this;
}

void LayoutGroup::OnDestroyed() {
  // The link is cleared only if it still points here; a group created later on the same node may
  // have replaced it.
  if (rect_ && rect_->layout_ == this) rect_->layout_ = nullptr;
}

std::vector<RectTransform*> LayoutGroup::LayoutChildren() const {
  std::vector<RectTransform*> out;
  for (const auto& child : GetNode()->Children()) {
    // Inactive children and those being destroyed take no slot, so the rest close up over their
    // place.
    if (!child->ActiveSelf() || child->IsDestroying()) continue;
    RectTransform* rt = RectTransform::Find(child.get());
    if (rt && !rt->ignoreLayout) out.push_back(rt);
  }
  return out;
}

Vec2 LayoutGroup::PreferredSizeOf(RectTransform* child, float scale) {
  // A disabled group does not count, and the child is then measured by its graphic or its current
  // size.
  if (LayoutGroup* g = child->GetLayoutGroup(); g && g->Enabled()) {
    return g->PreferredSize(child->Size(), scale);
  }
  if (Graphic* gr = child->GetGraphic(); gr && gr->Enabled()) return gr->PreferredSize(scale);
  return child->Size();
}

std::vector<LayoutChild> LayoutGroup::Measure(Vec2 parentSize,
                                              const std::vector<RectTransform*>& children,
                                              float scale, bool needPreferred) const {
  std::vector<LayoutChild> out;
  out.reserve(children.size());
  for (RectTransform* c : children) {
    Vec2 size = c->Geometry().RectSize(parentSize);
    // Preferred sizes can mean walking nested groups, so when no axis is controlled the current
    // size stands in for them.
    out.push_back({size, needPreferred ? PreferredSizeOf(c, scale) : size});
  }
  return out;
}

void LayoutGroup::Place(const RectF& parent, const std::vector<RectTransform*>& children,
                        const std::vector<LayoutSlot>& slots) {
  for (size_t i = 0; i < children.size() && i < slots.size(); ++i) {
    RectTransform* c = children[i];
    const LayoutSlot& s = slots[i];
    // A move made directly on the child is folded in here and then overwritten by the slot's
    // position below, so it does not survive a layout pass.
    c->FoldDirectMove();
    RectGeometry& g = c->g_;
    g.anchorMin = g.anchorMax = {0, 1};
    g.sizeDelta = {s.width, s.height};
    // The slot runs down from the top-left corner to its edge, while the anchored position runs up
    // and marks the pivot, hence the negated y. A slot at (10, 20) of 100 x 40 with a centred
    // pivot gives (10 + 50, -(20 + 20)) = (60, -40).
    g.anchoredPosition = {s.x + s.width * g.pivot.x, -(s.y + s.height * (1 - g.pivot.y))};
    c->WritePosition(g.PivotInParent(parent));
  }
}

// --- Linear ---

LinearLayoutSettings LinearLayoutGroup::Settings() const {
  LinearLayoutSettings s;
  s.axis = axis_;
  s.padding = padding;
  s.spacing = spacing;
  s.alignment = childAlignment;
  s.controlWidth = childControlWidth;
  s.controlHeight = childControlHeight;
  s.expandWidth = childForceExpandWidth;
  s.expandHeight = childForceExpandHeight;
  return s;
}

void LinearLayoutGroup::Arrange(const RectF& rect, float scale) {
  auto children = LayoutChildren();
  if (children.empty()) return;
  bool needPreferred = childControlWidth || childControlHeight;
  auto slots =
      LinearLayout(rect.Size(), Settings(), Measure(rect.Size(), children, scale, needPreferred));
  Place(rect, children, slots);
}

Vec2 LinearLayoutGroup::PreferredSize(Vec2 size, float scale) {
  return LinearPreferredSize(Settings(), Measure(size, LayoutChildren(), scale, true));
}

// --- Grid ---

GridLayoutSettings GridLayoutGroup::Settings() const {
  GridLayoutSettings s;
  s.padding = padding;
  s.cellSize = cellSize;
  s.spacing = spacing;
  s.startAxis = startAxis;
  s.constraint = constraint;
  s.constraintCount = constraintCount;
  s.alignment = childAlignment;
  return s;
}

void GridLayoutGroup::Arrange(const RectF& rect, float) {
  auto children = LayoutChildren();
  if (children.empty()) return;
  Place(rect, children, GridLayout(rect.Size(), Settings(), static_cast<int>(children.size())));
}

Vec2 GridLayoutGroup::PreferredSize(Vec2 size, float) {
  return GridPreferredSize(size, Settings(), static_cast<int>(LayoutChildren().size()));
}

}  // namespace lumora::ui
