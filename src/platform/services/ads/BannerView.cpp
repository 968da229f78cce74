/*
 * Loads a banner creative through AdSdk and shows it as an overlay in screen pixels. LoadAd()
 * starts a fetch; its result replaces the creative, and UpdateOverlay() registers the view only
 * while it is visible and has a picture. Draw() records the screen size that HandlePointer() tests
 * against, and also drives the timed refresh. Destroy() is final: it clears the shared alive flag,
 * which callbacks check before they touch the view.
 */
#include "platform/services/ads/BannerView.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/runtime/Engine.h"
#include "platform/services/settings/Settings.h"

namespace lumora::ads {
namespace {

std::string NextTextureKey() {
  static std::uint64_t serial = 0;
  // A new number for each loaded picture keeps it from sharing a texture key with an earlier one.
  return "ad:banner:" + std::to_string(++serial);
}

}  // namespace

BannerView::BannerView(std::string unitId, AdSize size, AdPosition position)
    : unitId_(std::move(unitId)), size_(size), position_(position) {}

BannerView::~BannerView() {
  Destroy();
}

double BannerView::Now() const {
  Engine* engine = Engine::Current();
  return engine ? engine->UnscaledTime() : 0;
}

void BannerView::LoadAd(const AdRequest& request) {
  if (destroyed_) return;
  request_ = request;
  // An aborted fetch never calls back, so an older answer cannot overwrite a newer one.
  if (fetch_) fetch_->Abort();
  std::weak_ptr<bool> alive = alive_;
  fetch_ = AdSdk::FetchCreative(
      unitId_, "banner", request, [this, alive](std::optional<Creative> creative, AdError error) {
        auto a = alive.lock();
        if (!a || !*a) return;
        // Cleared before any event is raised, because Refresh() does nothing while a fetch is
        // stored.
        fetch_.reset();
        auto raise = [this, alive](std::function<void(BannerView&)> event) {
          // Checked again here because the event may run in a later frame, after Destroy().
          AdSdk::Raise([this, alive, event] {
            if (auto still = alive.lock(); still && *still) event(*this);
          });
        };
        // A failed load leaves the previous creative in place, so a failed refresh does not blank
        // the banner.
        if (!creative) {
          raise([error](BannerView& view) { view.OnBannerAdLoadFailed.Invoke(error); });
          return;
        }
        creative_ = std::move(*creative);
        textureKey_ = NextTextureKey();
        visibleSince_ = Now();
        UpdateOverlay();
        raise([](BannerView& view) { view.OnBannerAdLoaded.Invoke(); });
      });
}

void BannerView::Refresh() {
  if (destroyed_ || !request_ || fetch_) return;
  LoadAd(*request_);
}

void BannerView::Show() {
  if (destroyed_ || visible_) return;
  visible_ = true;
  visibleSince_ = Now();
  UpdateOverlay();
}

void BannerView::Hide() {
  visible_ = false;
  UpdateOverlay();
}

void BannerView::Destroy() {
  if (destroyed_) return;
  destroyed_ = true;
  *alive_ = false;
  if (fetch_) fetch_->Abort();
  fetch_.reset();
  visible_ = false;
  creative_.reset();
  render::Overlays::Shared().Remove(this);
}

void BannerView::UpdateOverlay() {
  if (visible_ && creative_ && !destroyed_) {
    if (!render::Overlays::Shared().Contains(this))
      render::Overlays::Shared().Add(this, render::OverlayLayer::Ads);
  } else {
    render::Overlays::Shared().Remove(this);
  }
}

render::RectF BannerView::ScreenRect(render::Vec2 screen) const {
  const float w = size_.width == AdSize::kFullWidth ? screen.x : static_cast<float>(size_.width);
  const float h = static_cast<float>(size_.height);
  // y grows upwards, so the top edge is screen.y - h. A 320x50 banner on a 1080x1920 screen starts
  // at x 380 when centred; TopRight puts it at (760, 1870).
  float x = (screen.x - w) / 2, y = 0;
  switch (position_) {
    case AdPosition::Top:
      y = screen.y - h;
      break;
    case AdPosition::Bottom:
      break;
    case AdPosition::TopLeft:
      x = 0;
      y = screen.y - h;
      break;
    case AdPosition::TopRight:
      x = screen.x - w;
      y = screen.y - h;
      break;
    case AdPosition::BottomLeft:
      x = 0;
      break;
    case AdPosition::BottomRight:
      x = screen.x - w;
      break;
    case AdPosition::Center:
      y = (screen.y - h) / 2;
      break;
  }
  return {x, y, w, h};
}

void BannerView::Draw(render::Renderer& renderer) {
  if (!creative_) return;
  screen_ = renderer.OutputSize();
  const render::RectF rect = ScreenRect(screen_);
  renderer.FillRect(rect, render::Color::White());
  auto texture = renderer.TextureFor(
      textureKey_, [&] { return creative_->image; }, true);
  if (texture) {
    const float tw = static_cast<float>(texture->Width()),
                th = static_cast<float>(texture->Height());
    // The smaller ratio fits the whole picture without distortion: 100x100 in a 320x50 banner
    // scales by 0.5 to 50x50, placed 135 pixels in, with the white fill on both sides.
    const float scale = std::min(rect.width / tw, rect.height / th);
    const float w = tw * scale, h = th * scale;
    renderer.DrawTexture(*texture, {0, 0, tw, th},
                         {rect.x + (rect.width - w) / 2, rect.y + (rect.height - h) / 2, w, h},
                         render::Color::White());
  }
  const double interval = Settings::Global().GetFloat(setting::kAdBannerRefreshInterval);
  // Runs only while the banner is drawn, and an interval of zero or less turns it off. Restarting
  // the clock first makes a failed refresh wait a full interval before the next try.
  if (interval > 0 && !fetch_ && Now() - visibleSince_ >= interval) {
    visibleSince_ = Now();
    Refresh();
  }
}

bool BannerView::HandlePointer(render::OverlayPointer kind, render::Vec2 position) {
  if (!visible_ || !creative_ || screen_.x <= 0) return false;
  if (!ScreenRect(screen_).Contains(position)) return false;
  // Only a release follows the link, but any pointer event inside the banner returns true, even
  // without a link.
  if (kind == render::OverlayPointer::Up && !creative_->clickUrl.empty())
    AdSdk::ClickThrough(creative_->clickUrl);
  return true;
}

}  // namespace lumora::ads
