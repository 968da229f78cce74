/*
 * Opens and closes a popup through two tasks, opening_ and closing_, each stopped when the other
 * direction starts. Opening resets the visuals, waits a moment, then plays the animation and fades
 * the background in. Closing starts the reverse, and after a delay moves the popup off screen and
 * switches its parts off. A panel given to Open() also closes the popup when it deactivates, until
 * Unsubscribe() ends that link.
 */
#include "promotion/SlidePopup.h"

#include "platform/core/Log.h"
#include "platform/runtime/Node.h"
#include "platform/runtime/Tween.h"

namespace {

void FadeBackground(lumora::ui::Image* image, float to, double duration) {
  lumora::Ref<lumora::ui::Image> ref(image);
  lumora::TweenFloat(
      image, [ref] { return ref ? ref->color.a : 0.0f; },
      [ref](float a) {
        if (ref) ref->color.a = a;
      },
      to, duration);
}

}  // namespace

void SlidePopup::Open(std::function<void()> closed, UIPanel* manager) {
  onClosed = std::move(closed);
  if (manager && panelManager)
    lumora::Log::Info("panelManager != null =================== this.panelManager != null");
  if (manager) {
    panelManager = manager;
    // Reopening with the same panel keeps the one subscription, so a deactivation calls Close()
    // once. Without a manager the earlier panel and subscription stay.
    if (subscribed_.Get() != manager) {
      Unsubscribe();
      hideToken_ = manager->CallBackOnPanelDeactivate.Add(
          lumora::BindWeak(lumora::Ref<SlidePopup>(this), &SlidePopup::Close));
      subscribed_ = manager;
    }
  }
  PopupOpen();
}

void SlidePopup::PopupOpen() {
  // A closing task still waiting would push the reopened popup off screen and deactivate its
  // animator.
  closing_.Stop();
  opening_.Stop();
  opening_ = StartTask(Opening());
}

lumora::Task SlidePopup::Opening() {
  GetNode()->SetAsLastSibling();
  if (UIAnimator* a = animator.Get()) a->GetNode()->SetActive(true);
  if (lumora::ui::Image* bg = m_background.Get()) {
    bg->SetEnabled(true);
    bg->color = {0, 0, 0, 0};
  }
  if (lumora::ui::RectTransform* rect = rectTransform.Get()) {
    rect->SetOffsetMin({0, 0});
    rect->SetOffsetMax({0, 0});
  }
  for (auto& each : animators) {
    if (UIAnimator* a = each.Get()) a->Reset();
  }
  co_await lumora::WaitSeconds{kOpenDelay};
  if (UIAnimator* a = animator.Get()) a->Play("Open");
  if (lumora::ui::Image* bg = m_background.Get()) {
    // Only the red, green and blue of backgroundColor are used; the alpha starts at 0 and fades to
    // 1.
    bg->color = {backgroundColor.r, backgroundColor.g, backgroundColor.b, 0};
    FadeBackground(bg, 1, 0.4);
  }
  OnPopUpOpen();
}

// Stopping a pending opening before its delay ends means neither "Open" nor OnPopUpOpen() follows,
// which is why the state is checked before "Close" is played. On an inactive node no closing task
// starts, but onClosed still runs. It runs at once, without waiting for the popup to leave the
// screen.
void SlidePopup::Close() {
  opening_.Stop();
  if (UIAnimator* a = animator.Get(); a && a->IsInState("Open")) a->Play("Close");
  if (lumora::ui::Image* bg = m_background.Get()) FadeBackground(bg, 0, 0.2);
  closing_.Stop();
  if (GetNode()->ActiveInHierarchy()) closing_ = StartTask(Closing());
  if (onClosed) onClosed();
}

lumora::Task SlidePopup::Closing() {
  lumora::Ref<lumora::ui::RectTransform> rect = rectTransform;
  co_await lumora::WaitSeconds{kCloseDelay};
  if (lumora::ui::RectTransform* r = rect.Get()) {
    r->SetOffsetMin({kOffScreenX, 0});
    r->SetOffsetMax({kOffScreenX, 0});
  }
  if (lumora::ui::Image* bg = m_background.Get()) bg->SetEnabled(false);
  if (UIAnimator* a = animator.Get()) a->GetNode()->SetActive(false);
}

void SlidePopup::RunPopupDestroy() {
  Unsubscribe();
  GetNode()->Destroy();
}

// If the panel is already gone there is nothing to remove, and only the stored reference and token
// are cleared.
void SlidePopup::Unsubscribe() {
  if (UIPanel* old = subscribed_.Get()) old->CallBackOnPanelDeactivate.Remove(hideToken_);
  subscribed_.Reset();
  hideToken_ = 0;
}
