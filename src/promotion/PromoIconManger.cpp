/*
 * Runs the icon's thumbnail cycle and the list panel's opening and closing. Enabling the icon
 * subscribes its show and hide events and restarts the cycle; disabling undoes both and leaves the
 * layer stack. An open panel is joined to that stack with a callback to HidePanel(), so closing
 * from there and from a button take the same path.
 */
#include "promotion/PromoIconManger.h"

#include "platform/runtime/Node.h"
#include "promotion/PopupManager.h"
#include "ui/LayerStack.h"

void PromoIconManger::OnCreated() {
  instance = this;
}

void PromoIconManger::OnDestroyed() {
  if (instance == this) instance.Reset();
}

void PromoIconManger::OnEnabled() {
  showMoreApps.Add(this, &PromoIconManger::ShowIcon);
  hideMoreApps.Add(this, &PromoIconManger::HideIcon);
  RestartCycle();
}

void PromoIconManger::OnDisabled() {
  LayerStack::Shared().Leave(this);
  showMoreApps.Remove(this, &PromoIconManger::ShowIcon);
  hideMoreApps.Remove(this, &PromoIconManger::HideIcon);
  cycle_.Stop();
}

void PromoIconManger::ShowIcon() {
  if (lumora::Node* icon = GetNode()->Child(0)) icon->SetActive(true);
}

void PromoIconManger::HideIcon() {
  if (lumora::Node* icon = GetNode()->Child(0)) icon->SetActive(false);
}

void PromoIconManger::ShowPanel() {
  PopupManager::PlayClick();
  if (UIAnimator* panel = MoreAppsPanel.Get()) panel->SetBool(kShowParameter, true);
  promoOpen = true;
  LayerStack::Shared().Join(this, "more-apps", [self = lumora::Ref<PromoIconManger>(this)] {
    if (self) self->HidePanel();
  });
}

void PromoIconManger::HidePanel() {
  PopupManager::PlayClick();
  if (UIAnimator* panel = MoreAppsPanel.Get()) panel->SetBool(kShowParameter, false);
  promoOpen = false;
  LayerStack::Shared().Leave(this);
  OnPanelHidden.Invoke();
}

void PromoIconManger::StartShowingThumbnail(std::vector<PromoTexture> thumbnails) {
  textures = std::move(thumbnails);
  RestartCycle();
}

// The old task is stopped first, so at most one cycle runs. The empty check also protects Cycle(),
// which takes a remainder by textures.size().
void PromoIconManger::RestartCycle() {
  cycle_.Stop();
  index_ = 0;
  if (textures.empty() || !IsActiveAndEnabled()) return;
  cycle_ = StartTask(Cycle());
}

lumora::Task PromoIconManger::Cycle() {
  // With three thumbnails the slots run 0, 1, 2, 0 and so on. A missing Thumbnail skips the
  // drawing but not the wait.
  for (index_ = 0;; index_ = (index_ + 1) % textures.size()) {
    if (lumora::ui::RawImage* thumbnail = Thumbnail.Get()) {
      const PromoTexture& shown = textures[index_] ? textures[index_] : DefaultIcon;
      // version_ is not reset when the cycle restarts, so a new picture in slot 0 gets a fresh
      // number.
      thumbnail->SetPixels(shown, ++version_);
    }
    co_await lumora::WaitSeconds{kCycleSeconds};
  }
}
