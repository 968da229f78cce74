#include "browsing/GroupIconsClickHandler.h"

#include "browsing/SubCategoryScrollView.h"
#include "catalogue/VideoJsonManager.h"
#include "platform/core/Log.h"
#include "platform/runtime/Node.h"

void GroupIconsClickHandler::OnCreated() {
  toggle = GetNode()->GetComponent<lumora::ui::Toggle>();
  if (!toggle) return;
  lumora::Ref<GroupIconsClickHandler> self(this);
  toggle->onValueChanged.Add([self](bool) {
    if (self) self->OnClickFunctionality(self->toggle.Get());
  });
}

void GroupIconsClickHandler::Highlight(bool on) {
  if (lumora::Node* highlight = GetNode()->Child(0)) highlight->SetActive(on);
  const float scale = on ? SubCategoryScrollView::kSelectedScale : 1.f;
  GetNode()->SetLocalScale({scale, scale, 1});
}

void GroupIconsClickHandler::OnClickFunctionality(lumora::ui::Toggle* changed) {
  if (!changed) return;
  SubCategoryScrollView* bar = SubCategoryScrollView::Instance.Get();
  const bool fromScroll = bar && bar->videoScrollDrag;
  if (!changed->IsOn()) {
    Highlight(false);
    return;
  }
  // Only the child's own tap clicks; a highlight that follows the gallery is silent.
  if (!fromScroll && bar) bar->PlaySound("OnClick");
  Highlight(true);
  lumora::Log::Info(std::string("videoScrollDrag ") + (fromScroll ? "true" : "false"));
  if (!fromScroll) {
    const VideoJsonManager* catalogue = VideoJsonManager::Instance.Get();
    // The snap positions exist once the gallery is built (one per block after the first
    // 0); a tap before that does nothing.
    const bool ready =
        catalogue && catalogue->AllScrollerValue.size() == catalogue->GroupIconsUrl.size() + 1;
    if (ready && bar && IndexValue >= 0) bar->JumpTo(static_cast<size_t>(IndexValue));
  }
  if (bar) bar->videoScrollDrag = false;
}
