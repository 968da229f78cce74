// CanvasGroup: an opacity group. Its alpha multiplies into everything drawn below it; when
// not interactable, no control below it reacts; when it does not block input, nothing below
// it can be hit, so the pointer reaches what lies underneath. Each setting cascades to the
// children, combined with the groups above unless `ignoreParentGroups` is set.
//
// Thread: main only.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include "platform/runtime/Component.h"
#include "platform/ui/RectTransform.h"

namespace lumora::ui {

class CanvasGroup : public Component {
 public:
  float alpha = 1;
  bool interactable = true;
  bool blocksRaycasts = true;
  bool ignoreParentGroups = false;

  // The combined values for a node, from its own group (if any) up through its ancestors.
  static float EffectiveAlpha(const Node* node);
  static bool EffectiveInteractable(const Node* node);
  static bool EffectiveBlocksRaycasts(const Node* node);

  void DumpFields(nlohmann::json& node) const override;

 protected:
  void OnCreated() override;
  void OnDestroyed() override;

 private:
  RectTransform* rect_ = nullptr;
};

}  // namespace lumora::ui
