/*
 * Keeps the waiting link in one function-local string that the free functions reach and the badge
 * component polls on each update; empty means that nothing waits. A link can therefore be kept
 * before any badge exists. A tap hands askParent a callback, which opens the link.
 */
#include "parents/PushLinkBadge.h"

#include <utility>

#include "parents/ParentPalette.h"
#include "platform/ui/Button.h"
#include "promotion/LinkOpener.h"
#include "promotion/PopupManager.h"
#include "ui/SceneBuilding.h"

namespace scenes {
namespace {

namespace ui = lumora::ui;

std::string& Pending() {
  static std::string link;
  return link;
}

}  // namespace

void KeepPushLink(const std::string& url) {
  Pending() = url;
}

const std::string& PendingPushLink() {
  return Pending();
}

void PushLinkBadge::OnUpdate() {
  lumora::Node* badge = Badge.Get();
  const bool waiting = !Pending().empty();
  if (badge && badge->ActiveSelf() != waiting) badge->SetActive(waiting);
}

void PushLinkBadge::OnTap() {
  // A copy, because Pending can be replaced or cleared before the gate is passed; the link opened
  // is the one that waited at the tap.
  const std::string url = Pending();
  if (url.empty() || !askParent) return;
  PopupManager::PlayClick();
  askParent([url] {
    // A newer link that came while the gate was up keeps waiting.
    if (Pending() == url) Pending().clear();
    promotion::OpenLink(url);
  });
}

PushLinkBadge* BuildPushLinkBadge(lumora::Node* button, AskParent askParent) {
  // The component sits on the holder, not on the badge, so it keeps updating while the badge is
  // switched off.
  lumora::Node* holder = build::Stretch(kPushLinkBadgeName, button);
  auto* component = holder->AddComponent<PushLinkBadge>();
  component->askParent = std::move(askParent);
  lumora::Node* badge =
      build::Rect("Badge", holder, {1, 1}, {1, 1}, {-6, -6}, {84, 84}, {0.5f, 0.5f});
  auto* face = build::AddImage(badge, "circle", parent_palette::kPink);
  lumora::Node* star = build::Centred("Star", badge, {0, 2}, {52, 52});
  build::AddImage(star, "star", parent_palette::kWhite)->raycastTarget = false;
  auto* tap = badge->AddComponent<ui::Button>();
  tap->targetGraphic = face;
  lumora::Ref<PushLinkBadge> ref(component);
  tap->onClick.Add(lumora::BindWeak(ref, &PushLinkBadge::OnTap));
  component->Badge = badge;
  badge->SetActive(!Pending().empty());
  return component;
}

}  // namespace scenes
