#include "browsing/GalleryCells.h"

#include <algorithm>
#include <string>

#include "ui/UIRemoteImage.h"

using lumora::Node;
namespace ui = lumora::ui;

namespace {

std::string ItemName(int j) {
  return "Video_" + std::to_string(j);
}

// The live children of `holder`, in order (destroyed ones wait for the end of the frame).
std::vector<Node*> LiveChildren(Node* holder) {
  std::vector<Node*> out;
  for (const auto& child : holder->Children()) {
    // A replaced node stays in the list until the frame ends; counted here, it would shift the
    // index j away from item j.
    if (!child->IsDestroying()) out.push_back(child.get());
  }
  return out;
}

// `fresh` takes the place of `old`: sibling position, rectangle and local position.
void TakePlace(Node* fresh, Node* old) {
  fresh->SetSiblingIndex(old->SiblingIndex());
  ui::RectTransform::Of(fresh)->SetGeometry(ui::RectTransform::Of(old)->Geometry());
  fresh->SetLocalPosition(old->LocalPosition());
  old->Destroy();
}

}  // namespace

void GalleryCells::Reset(MakeItem make) {
  blocks_.clear();
  make_ = std::move(make);
  frozen_ = false;
}

void GalleryCells::LayoutsFrozen() {
  // Set before the loop because Park does nothing while frozen_ is false; LayoutsThawed clears it
  // after its loop for the same reason.
  frozen_ = true;
  for (Block& block : blocks_) {
    if (!block.built) Park(block, true);
  }
}

void GalleryCells::LayoutsThawed() {
  for (Block& block : blocks_) {
    if (!block.built) Park(block, false);
  }
  frozen_ = false;
}

void GalleryCells::Park(Block& block, bool parked) {
  if (!frozen_ || !block.node) return;
  for (const auto& child : block.node->Children()) {
    if (child->IsDestroying()) continue;
    // A picture that goes out of sight with its block is let go with it.
    if (parked) {
      for (UIRemoteImage* image : child->GetComponentsInChildren<UIRemoteImage>(true))
        image->ReleasePicture();
    }
    child->SetActive(!parked);
  }
}

// A block's position in blocks_ is its group index, so a block without a holder is still recorded
// and the later groups keep their numbers.
void GalleryCells::AddBlock(Node* block, Node* holder, int count) {
  Block added;
  added.node = block;
  added.holder = holder;
  added.count = count;
  blocks_.push_back(std::move(added));
  if (!holder) return;
  for (int j = 0; j < count; ++j) {
    Node* standIn = Node::Create(ItemName(j), holder);
    // Items hang from their top-left corner; the holder's grid sizes and places them.
    ui::RectTransform::Of(standIn)->SetGeometry({{0, 1}, {0, 1}, {0, 1}, {0, 0}, {0, 0}});
  }
}

size_t GalleryCells::BuiltCount() const {
  return static_cast<size_t>(
      std::count_if(blocks_.begin(), blocks_.end(), [](const Block& b) { return b.built; }));
}

std::optional<float> GalleryCells::Away(const Block& block, const ui::RectF& view) {
  if (!block.node) return std::nullopt;
  const ui::RectF r = ui::RectTransform::Of(block.node.Get())->WorldRect();
  // One of the two differences is positive when the block lies to one side. For a view from 1000
  // to 2000 and a block from 3500 to 4200, gap is max(-3200, 1500) = 1500, or 1.5 view widths.
  // That is too far to build but not far enough to drop, so a block near one limit does not flip
  // between states.
  const float gap = std::max(view.x - r.XMax(), r.x - view.XMax());
  return std::max(gap, 0.f) / std::max(view.width, 1.f);
}

size_t GalleryCells::FirstReaching(float x) const {
  size_t lo = 0, hi = blocks_.size();
  while (lo < hi) {
    const size_t mid = (lo + hi) / 2;
    const Block& b = blocks_[mid];
    const bool before = b.node && ui::RectTransform::Of(b.node.Get())->WorldRect().XMax() < x;
    if (before) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo;
}

void GalleryCells::Update(const ui::RectTransform& view, bool everyNear) {
  if (blocks_.empty()) return;
  const ui::RectF box = view.WorldRect();
  // Far blocks first: what they give back makes room for what comes.
  for (size_t g = 0; g < blocks_.size(); ++g) {
    if (!blocks_[g].built) continue;
    const std::optional<float> away = Away(blocks_[g], box);
    if (!away || *away > kDropScreens) {
      Drop(g);
    } else if (blocks_[g].count > kWindowedItems && blocks_[g].followed != Placement(blocks_[g], box)) {
      // Reached only when the holder has moved against the view or the view has changed size,
      // since following lists all children of the holder.
      FollowView(g, box);
    }
  }
  const float margin = box.width * kBuildScreens;
  std::optional<size_t> nearest;
  float nearestAway = 0;
  for (size_t g = FirstReaching(box.x - margin); g < blocks_.size(); ++g) {
    const std::optional<float> away = Away(blocks_[g], box);
    if (!away) continue;
    if (*away > kBuildScreens) {
      // Blocks run left to right: one past the view on its right ends the search.
      const ui::RectF r = ui::RectTransform::Of(blocks_[g].node.Get())->WorldRect();
      if (r.x > box.XMax()) break;
      continue;
    }
    if (blocks_[g].built) continue;
    if (everyNear) {
      Build(g, box);
      continue;
    }
    if (!nearest || *away < nearestAway) {
      nearest = g;
      nearestAway = *away;
    }
  }
  if (nearest) Build(*nearest, box);
}

void GalleryCells::Build(size_t group, const ui::RectF& view) {
  Block& block = blocks_[group];
  block.built = true;
  block.first = block.last = 0;
  block.followed.reset();
  Park(block, false);
  // The block already counts as built here, so Update does not choose it again every frame.
  if (!block.holder || !make_) return;
  if (block.count > kWindowedItems) {
    FollowView(group, view);
    return;
  }
  Place(group, LiveChildren(block.holder.Get()), 0, block.count);
}

// Works with two margins. For a view from 5000 to 6000, items reaching into 4000 to 7000 are
// wanted, and items already made are kept as far as 3000 to 8000.
void GalleryCells::FollowView(size_t group, const ui::RectF& view) {
  Block& block = blocks_[group];
  if (!block.holder || !make_) return;
  block.followed = Placement(block, view);
  const std::vector<Node*> children = LiveChildren(block.holder.Get());
  const float build = view.width * kBuildScreens;
  const float keep = view.width * kDropScreens;
  const int buildFirst = FirstReachingItem(children, view.x - build);
  const int buildLast = FirstPastItem(children, view.XMax() + build);
  if (block.first == block.last) {
    Place(group, children, buildFirst, buildLast);
    return;
  }
  // Items between the two margins stay as they are, so the edges do not churn.
  const int keepFirst = FirstReachingItem(children, view.x - keep);
  const int keepLast = FirstPastItem(children, view.XMax() + keep);
  Place(group, children, std::min(buildFirst, std::max(block.first, keepFirst)),
        std::max(buildLast, std::min(block.last, keepLast)));
}

void GalleryCells::Place(size_t group, const std::vector<Node*>& children, int first, int last) {
  Block& block = blocks_[group];
  last = std::min(last, std::min(block.count, static_cast<int>(children.size())));
  first = std::min(std::max(first, 0), last);
  // The children were listed before any swap, so index j stays right while nodes are replaced.
  // Items in both the old and the new range are not touched and keep their state.
  for (int j = block.first; j < block.last && j < static_cast<int>(children.size()); ++j) {
    if (j >= first && j < last) continue;
    Node* standIn = Node::Create(ItemName(j), block.holder.Get());
    TakePlace(standIn, children[static_cast<size_t>(j)]);
  }
  const int firstBefore = block.first;
  const int lastBefore = block.last;
  block.first = first;
  block.last = first;
  for (int j = first; j < last; ++j) {
    if (j >= firstBefore && j < lastBefore) {
      block.last = j + 1;
      continue;
    }
    Node* item = make_(block.holder.Get(), group, j);
    if (!item) return;
    TakePlace(item, children[static_cast<size_t>(j)]);
    block.last = j + 1;
  }
}

// Holds offsets from the view, not world positions, plus the view's size, so both scrolling and a
// resize make it differ from the stored value.
std::optional<ui::RectF> GalleryCells::Placement(const Block& block, const ui::RectF& view) {
  if (!block.holder) return std::nullopt;
  const ui::RectF r = ui::RectTransform::Of(block.holder.Get())->WorldRect();
  return ui::RectF{r.x - view.x, r.y - view.y, view.width, view.height};
}

// Needs right edges in ascending order. With items at 0 to 100, 110 to 210 and 220 to 320 and x at
// 150, this gives 1 and FirstPastItem gives 2.
int GalleryCells::FirstReachingItem(const std::vector<Node*>& children, float x) {
  const auto found = std::partition_point(children.begin(), children.end(), [x](Node* child) {
    return ui::RectTransform::Of(child)->WorldRect().XMax() < x;
  });
  return static_cast<int>(found - children.begin());
}

int GalleryCells::FirstPastItem(const std::vector<Node*>& children, float x) {
  const auto found = std::partition_point(children.begin(), children.end(), [x](Node* child) {
    return ui::RectTransform::Of(child)->WorldRect().x <= x;
  });
  return static_cast<int>(found - children.begin());
}

void GalleryCells::Drop(size_t group) {
  Block& block = blocks_[group];
  block.built = false;
  if (block.holder) {
    const std::vector<Node*> children = LiveChildren(block.holder.Get());
    for (int j = block.first; j < block.last && j < static_cast<int>(children.size()); ++j) {
      Node* standIn = Node::Create(ItemName(j), block.holder.Get());
      TakePlace(standIn, children[static_cast<size_t>(j)]);
    }
  }
  block.first = block.last = 0;
  Park(block, true);
}
