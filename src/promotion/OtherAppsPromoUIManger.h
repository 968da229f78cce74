// OtherAppsPromoUIManger: one entry of the more-apps list, a picture that opens the app's
// store page.
#pragma once

#include <string>

#include "platform/runtime/Component.h"
#include "platform/runtime/Object.h"
#include "platform/ui/Button.h"
#include "platform/ui/Graphic.h"
#include "promotion/LinkOpener.h"
#include "promotion/PromoIconManger.h"

class OtherAppsPromoUIManger : public lumora::Component {
 public:
  lumora::Ref<lumora::ui::RawImage> PromoImage;
  lumora::Ref<lumora::ui::Button> Button;
  std::string storeLink;
  // Where a tap takes the store link: the parent gate, then the system. Empty: nothing opens.
  promotion::LinkOut openLink;

  // A tap hands `link` to openLink; a present texture replaces the template's picture.
  void LoadPromoImage(const PromoTexture& texture, const std::string& link);
};
