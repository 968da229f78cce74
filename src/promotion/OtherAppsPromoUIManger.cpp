/*
 * Binds one list entry to its store link first and its picture second, so an entry without a
 * picture still reacts to taps.
 */
#include "promotion/OtherAppsPromoUIManger.h"

#include "promotion/LinkOpener.h"
#include "promotion/PopupManager.h"

void OtherAppsPromoUIManger::LoadPromoImage(const PromoTexture& texture, const std::string& link) {
  storeLink = link;
  if (lumora::ui::Button* button = Button.Get()) {
    // Filling an entry again replaces its tap action; without this one tap would open both links.
    button->onClick.Clear();
    button->onClick.Add([self = lumora::Ref<OtherAppsPromoUIManger>(this), link] {
      PopupManager::PlayClick();
      if (self) promotion::LeaveApp(self->openLink, link);
    });
  }
  if (!texture) return;
  if (lumora::ui::RawImage* image = PromoImage.Get()) {
    image->SetPixels(texture, 1);
    image->color = lumora::Color::White();  // the template's placeholder tint goes
  }
}
