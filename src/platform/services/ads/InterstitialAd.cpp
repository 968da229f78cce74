/*
 * Turns a fetched creative into a single-use ad and runs its time on screen. Show() takes the one
 * full-screen slot, makes the ad hold itself alive and adds it to the overlays; from then on
 * drawing and pointer or back-key input drive it until Close() or Destroy() undoes all three. The
 * slot count and the ad's showing flag must change together. Handlers may run inside the raising
 * call, so state is settled before an event is raised.
 */
#include "platform/services/ads/InterstitialAd.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/render/BuiltinImages.h"
#include "platform/render/FontLibrary.h"
#include "platform/runtime/Engine.h"

namespace lumora::ads {
namespace {

int gShowing = 0;  // full-screen ads showing now
// Weak, so it never prolongs an ad's life. Closing leaves it set, which is why BackPressed also
// checks showing_.
std::weak_ptr<InterstitialAd> gShown;  // the one showing now

double Now() {
  Engine* engine = Engine::Current();
  return engine ? engine->UnscaledTime() : 0;
}

// The serial gives each ad its own key, such as "ad:interstitial:1" then "ad:interstitial:2", so
// two ads never share a texture entry.
std::string NextTextureKey(const char* kind) {
  static std::uint64_t serial = 0;
  return std::string("ad:") + kind + ":" + std::to_string(++serial);
}

// The largest rectangle of the picture's aspect that fits `area`, centred in it.
render::RectF Fit(int width, int height, const render::RectF& area) {
  // Avoids dividing by zero below.
  if (width <= 0 || height <= 0) return area;
  // The smaller ratio wins: a 320x480 picture on 1920x1080 gives min(6, 2.25) = 2.25, so 720x1080
  // placed at x = 600.
  const float scale = std::min(area.width / width, area.height / height);
  const float w = width * scale, h = height * scale;
  return {area.x + (area.width - w) / 2, area.y + (area.height - h) / 2, w, h};
}

}  // namespace

void InterstitialAd::Load(const std::string& unitId, const AdRequest& request,
                          LoadCallback callback) {
  AdSdk::FetchCreative(
      unitId, "interstitial", request,
      [unitId, callback](std::optional<Creative> creative, AdError error) {
        if (!callback) return;
        if (!creative) {
          AdSdk::Raise([callback, error] { callback(nullptr, error); });
          return;
        }
        // The raised event holds the ad until the callback has run; after that it lives only if
        // the callback kept a copy.
        std::shared_ptr<InterstitialAd> ad(new InterstitialAd(unitId, std::move(*creative)));
        AdSdk::Raise([callback, ad] { callback(ad, std::nullopt); });
      });
}

InterstitialAd::InterstitialAd(std::string unitId, Creative creative)
    : unitId_(std::move(unitId)),
      creative_(std::move(creative)),
      textureKey_(NextTextureKey("interstitial")) {}

InterstitialAd::~InterstitialAd() {
  if (showing_) --gShowing;
}

// shown_ is never cleared, so an ad that has been closed cannot be shown again.
bool InterstitialAd::CanShowAd() const {
  return !destroyed_ && !shown_ && !creative_.image.Empty();
}

// Holds the ad weakly while the event waits, so an event is dropped if the ad has gone or been
// destroyed by the time it runs. The lock then keeps the ad alive through the handler.
void InterstitialAd::RaiseEvent(std::function<void(InterstitialAd&)> event) {
  std::weak_ptr<InterstitialAd> weak = weak_from_this();
  AdSdk::Raise([weak, event = std::move(event)] {
    auto ad = weak.lock();
    if (ad && !ad->destroyed_) event(*ad);
  });
}

void InterstitialAd::Show() {
  if (!CanShowAd() || gShowing > 0) {
    AdError error = !CanShowAd()
                        ? AdError{AdErrorCode::NotReady,
                                  destroyed_ ? "the ad was destroyed" : "the ad was shown already"}
                        : AdError{AdErrorCode::AlreadyShowing, "another full-screen ad is showing"};
    RaiseEvent([error](InterstitialAd& ad) { ad.OnAdFullScreenContentFailed.Invoke(error); });
    return;
  }
  shown_ = true;
  showing_ = true;
  ++gShowing;
  shownAt_ = Now();
  // Needs the ad to be owned by a shared_ptr already, as Load arranges.
  keepAlive_ = shared_from_this();
  gShown = keepAlive_;
  render::Overlays::Shared().Add(this, render::OverlayLayer::Ads);
  RaiseEvent([](InterstitialAd& ad) { ad.OnAdFullScreenContentOpened.Invoke(); });
}

void InterstitialAd::Close() {
  if (!showing_) return;
  // Cleared before the event is raised, so a handler that calls Close() again returns at once and
  // the count drops only once.
  showing_ = false;
  --gShowing;
  render::Overlays::Shared().Remove(this);
  RaiseEvent([](InterstitialAd& ad) { ad.OnAdFullScreenContentClosed.Invoke(); });
  // Comes last because it may release the final reference; no member may be touched after it.
  // Callers inside this class hold their own reference across the call.
  keepAlive_.reset();
}

// Unlike Close(), raises no closed event. It also works on an ad that was never shown, and frees
// the picture.
void InterstitialAd::Destroy() {
  if (showing_) {
    showing_ = false;
    --gShowing;
  }
  render::Overlays::Shared().Remove(this);
  destroyed_ = true;
  creative_.image = {};
  keepAlive_.reset();
}

render::RectF InterstitialAd::CloseButtonRect(render::Vec2 screen) {
  // An eighth of the height: the app's round buttons are 120 to 150 of its 1080 reference.
  const float side = std::max(64.f, 0.125f * std::min(screen.x, screen.y));
  // On 1920x1080 the side is 135 and the margin 33.75, which puts the corner at (1751.25, 911.25).
  // The 64-pixel floor applies once the shorter side is under 512.
  const float margin = side / 4;
  return {screen.x - side - margin, screen.y - side - margin, side, side};
}

int InterstitialAd::CloseCountdown() const {
  const double left = kCloseCountdownSeconds - (Now() - shownAt_);
  // Rounded up, so 0 appears only when the full time has passed: 0.1 seconds left still counts as
  // 1.
  return left > 0 ? static_cast<int>(std::ceil(left)) : 0;
}

bool InterstitialAd::BackPressed() {
  auto ad = gShown.lock();
  if (!ad || !ad->showing_) return false;
  if (ad->CloseCountdown() == 0) ad->Close();
  // A press during the countdown is used up as well, without closing the ad.
  return true;
}

void InterstitialAd::Draw(render::Renderer& renderer) {
  // Keeps the ad alive while it draws, whatever a handler does.
  auto self = shared_from_this();
  // Kept for HandlePointer, which needs the same size to find the button where it was drawn.
  screen_ = renderer.OutputSize();
  const render::RectF full{0, 0, screen_.x, screen_.y};
  renderer.FillRect(full, render::Color::Black());
  auto texture = renderer.TextureFor(
      textureKey_, [&] { return creative_.image; }, true);
  if (texture) {
    renderer.DrawTexture(
        *texture,
        {0, 0, static_cast<float>(texture->Width()), static_cast<float>(texture->Height())},
        Fit(texture->Width(), texture->Height(), full), render::Color::White());
  }
  const render::RectF close = CloseButtonRect(screen_);
  // A round white-rimmed button; it shows the seconds left, then the cross.
  auto disc = renderer.TextureFor("builtin:circle", [] {
    auto image = render::BuiltinImages::Shared().Find("circle");
    return image ? *image : render::Image{};
  });
  if (disc) {
    const render::RectF whole{0, 0, static_cast<float>(disc->Width()),
                              static_cast<float>(disc->Height())};
    const float rim = close.width * 0.06f;
    renderer.DrawTexture(*disc, whole, close, render::Color::White());
    // The smaller red disc over the white one leaves the rim visible.
    renderer.DrawTexture(*disc, whole,
                         {close.x + rim, close.y + rim, close.width - 2 * rim, close.height - 2 * rim},
                         render::Rgb8(229, 57, 53));
  } else {
    renderer.FillRect(close, render::Rgb8(30, 30, 30, 230));
  }
  const int seconds = CloseCountdown();
  const std::string label = seconds > 0 ? std::to_string(seconds) : "X";
  const int glyph = static_cast<int>(close.height * 0.55f);
  // Label and size are both in the key, so a new second or a resized screen gets its own texture.
  auto x = renderer.TextureFor("ad:close:" + label + ":" + std::to_string(glyph), [&] {
    return render::FontLibrary::Shared().Rasterize(label, glyph, render::FontStyle::Bold);
  });
  if (x) {
    const float w = static_cast<float>(x->Width()), h = static_cast<float>(x->Height());
    renderer.DrawTexture(*x, {0, 0, w, h},
                         {close.x + (close.width - w) / 2, close.y + (close.height - h) / 2, w, h},
                         render::Color::White());
  }
  if (!impressionRecorded_) {
    impressionRecorded_ = true;
    RaiseEvent([](InterstitialAd& ad) { ad.OnAdImpressionRecorded.Invoke(); });
  }
}

bool InterstitialAd::HandlePointer(render::OverlayPointer kind, render::Vec2 position) {
  if (!showing_) return false;
  // Before the first draw the size is zero and the button falls at negative coordinates, out of
  // reach of a tap on the screen.
  const render::Vec2 screen = screen_.x > 0 ? screen_ : render::Vec2{0, 0};
  const bool onClose = CloseButtonRect(screen).Contains(position);
  // Remembered so that the button acts only when the press both began and ended on it.
  if (kind == render::OverlayPointer::Down) pressedOnClose_ = onClose;
  if (kind == render::OverlayPointer::Up) {
    // Close() drops the ad's hold on itself, and members are still used afterwards.
    auto self = shared_from_this();
    if (onClose && pressedOnClose_) {
      if (CloseCountdown() == 0) Close();
    } else if (!onClose && !creative_.clickUrl.empty()) {
      // The ad makes way, so that whatever the click-through shows (the parent gate) is
      // seen and answered; the address goes on afterwards.
      const std::string url = creative_.clickUrl;
      Close();
      AdSdk::ClickThrough(url);
    }
    pressedOnClose_ = false;
  }
  return true;  // full screen: nothing below sees the pointer
}

}  // namespace lumora::ads
