// PromoIconManger: the more-apps icon, cycling through the apps' thumbnails every 2 s
// (DefaultIcon for one that failed to load), and the sliding list panel it opens. Its
// notifications showMoreApps and hideMoreApps show and hide the icon (its first child)
// while the icon is enabled; they are the icon's own, so they end with its scene. Main
// thread only.
#pragma once

#include <memory>
#include <vector>

#include "platform/render/Image.h"
#include "platform/runtime/Event.h"
#include "platform/runtime/Object.h"
#include "platform/runtime/Task.h"
#include "platform/ui/Graphic.h"
#include "ui/UIAnimator.h"

// A downloaded picture; null for one that failed.
using PromoTexture = std::shared_ptr<const lumora::render::Image>;

class PromoIconManger : public lumora::Component {
 public:
  // Set when the component is created.
  static inline lumora::Ref<PromoIconManger> instance;
  lumora::Event<> showMoreApps;
  lumora::Event<> hideMoreApps;
  // Raised when the list panel hides (its close button, the back key).
  lumora::Event<> OnPanelHidden;

  static constexpr double kCycleSeconds = 2;
  static constexpr const char* kShowParameter = "show";

  lumora::Ref<lumora::ui::RawImage> Thumbnail;
  lumora::Ref<UIAnimator> MoreAppsPanel;
  PromoTexture DefaultIcon;
  std::vector<PromoTexture> textures;
  bool promoOpen = false;

  void ShowPanel();
  void HidePanel();
  // Keeps the thumbnails and starts the cycle (at once when the icon is enabled, else when
  // it next is). An empty list runs no cycle.
  void StartShowingThumbnail(std::vector<PromoTexture> thumbnails);
  // The slot the cycle shows now.
  size_t CurrentIndex() const { return index_; }

 protected:
  void OnCreated() override;
  void OnEnabled() override;
  void OnDisabled() override;
  void OnDestroyed() override;

 private:
  lumora::Task Cycle();
  void ShowIcon();
  void HideIcon();
  void RestartCycle();

  lumora::TaskHandle cycle_;
  size_t index_ = 0;
  uint64_t version_ = 0;
};
