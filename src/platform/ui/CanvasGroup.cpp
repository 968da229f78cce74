/*
 * Combines the settings of nested groups by walking from a node to the root. Each group registers
 * itself on its node's rect transform, where the walk finds it, so nothing is cached and a changed
 * field counts at the next query.
 */
#include "platform/ui/CanvasGroup.h"

#include <nlohmann/json.hpp>

namespace lumora::ui {
namespace {

// Skips disabled groups and stops when visit returns false. A group that ignores its parents is
// still visited itself before the walk ends.
template <typename Visit>
void ForEachGroupUp(const Node* node, Visit visit) {
  for (const Node* n = node; n; n = n->Parent()) {
    RectTransform* rt = RectTransform::Find(n);
    CanvasGroup* g = rt ? rt->GetGroup() : nullptr;
    if (!g || !g->IsActiveAndEnabled()) continue;
    if (!visit(*g)) return;
    if (g->ignoreParentGroups) return;
  }
}

}  // namespace

void CanvasGroup::OnCreated() {
  rect_ = RectTransform::Of(GetNode());
  rect_->group_ = this;
}

void CanvasGroup::OnDestroyed() {
  if (rect_ && rect_->group_ == this) rect_->group_ = nullptr;
}

float CanvasGroup::EffectiveAlpha(const Node* node) {
  float a = 1;
  ForEachGroupUp(node, [&](const CanvasGroup& g) {
    // An alpha of 0.5 inside another 0.5 gives 0.25.
    a *= g.alpha;
    return true;
  });
  return a;
}

bool CanvasGroup::EffectiveInteractable(const Node* node) {
  bool result = true;
  ForEachGroupUp(node, [&](const CanvasGroup& g) {
    result = result && g.interactable;
    return result;
  });
  return result;
}

bool CanvasGroup::EffectiveBlocksRaycasts(const Node* node) {
  bool result = true;
  ForEachGroupUp(node, [&](const CanvasGroup& g) {
    result = result && g.blocksRaycasts;
    return result;
  });
  return result;
}

void CanvasGroup::DumpFields(nlohmann::json& node) const {
  node["opacity"] = alpha;
  node["groupInteractable"] = interactable;
}

}  // namespace lumora::ui
