// BannerView: a banner for a unit id, a size and a position on the screen. LoadAd()
// fetches a creative and raises OnBannerAdLoaded, or OnBannerAdLoadFailed with an error.
// A view is visible from its creation (so a loaded banner appears at once) until Hide();
// Show() brings it back. While it is visible and loaded it draws in the ads overlay layer
// and hands its click address to AdSdk::ClickThrough when tapped; every AD_BANNER_REFRESH_INTERVAL seconds of
// being visible (0: never) it loads a new creative with the last request, raising
// OnBannerAdLoaded again. Refresh() does the same at once.
//
// Events are raised as AdSdk says (see AdSdk.h). Thread: main only. Ownership: the caller
// owns the view; Destroy() (or destruction) stops its fetch, hides it and silences it.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/render/Overlays.h"
#include "platform/runtime/Event.h"
#include "platform/services/ads/AdSdk.h"

namespace lumora::ads {

class BannerView : public render::Overlay {
 public:
  BannerView(std::string unitId, AdSize size, AdPosition position);
  ~BannerView() override;
  BannerView(const BannerView&) = delete;
  BannerView& operator=(const BannerView&) = delete;

  void LoadAd(const AdRequest& request);
  void Refresh();
  void Show();
  void Hide();
  void Destroy();

  const std::string& UnitId() const { return unitId_; }
  bool IsVisible() const { return visible_; }
  bool IsLoaded() const { return creative_.has_value(); }
  AdSize Size() const { return size_; }
  AdPosition Position() const { return position_; }
  // Where the banner is on a screen of `screen` size (bottom-left origin).
  render::RectF ScreenRect(render::Vec2 screen) const;

  Event<> OnBannerAdLoaded;
  Event<const AdError&> OnBannerAdLoadFailed;

  void Draw(render::Renderer& renderer) override;
  bool HandlePointer(render::OverlayPointer kind, render::Vec2 position) override;

 private:
  void UpdateOverlay();
  double Now() const;

  std::string unitId_;
  AdSize size_;
  AdPosition position_;
  std::optional<AdRequest> request_;
  std::optional<Creative> creative_;
  std::string textureKey_;
  std::shared_ptr<AdSdk::Fetch> fetch_;
  bool visible_ = true;
  bool destroyed_ = false;
  double visibleSince_ = 0;  // engine time from which the refresh interval counts
  render::Vec2 screen_{};
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace lumora::ads
