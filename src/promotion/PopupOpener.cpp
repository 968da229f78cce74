/*
 * Instantiates the template directly under the canvas node, which gives Popup::Open() the parent
 * and canvas it needs for its dimming layer.
 */
#include "promotion/PopupOpener.h"

#include "platform/core/Log.h"
#include "platform/runtime/Engine.h"
#include "platform/ui/Canvas.h"
#include "promotion/Popup.h"

Popup* PopupOpener::OpenPopup() {
  auto* canvas = GetNode()->GetComponentInParent<lumora::ui::Canvas>();
  if (!canvas) {
    lumora::Log::Error("PopupOpener: no canvas for '" + popupPrefab + "'");
    return nullptr;
  }
  lumora::Node* node = GetEngine().Instantiate(popupPrefab, canvas->GetNode());
  if (!node) return nullptr;
  node->SetActive(true);
  node->SetLocalScale({1, 1, 1});
  auto* popup = node->GetComponent<Popup>();
  if (!popup) {
    lumora::Log::Error("PopupOpener: template '" + popupPrefab + "' has no Popup");
    // A template without a Popup could not close itself, so its node is removed and not left on
    // the screen.
    node->Destroy();
    return nullptr;
  }
  popup->Open();
  return popup;
}
