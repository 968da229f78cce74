// InterstitialAd: a full-screen ad. Load() fetches a creative for a unit id; the ad it
// hands over can be shown once: it covers the screen above every canvas (the ads overlay
// layer), takes every pointer event while it shows and closes from the round close button in
// the top-right corner (at least as big as the app's round buttons), which counts down
// kCloseCountdownSeconds before it closes; the back key closes it too, once the countdown
// is over (BackPressed). A tap on the picture closes it too and hands its click address to
// AdSdk::ClickThrough (so the parent gate the app puts there is not hidden by the ad).
//
// Events: impression recorded (the first frame drawn), full-screen content opened (on
// Show), closed (the close button, or Close()), and failed (Show() when the ad cannot be
// shown, with an error). They are raised as AdSdk says (see AdSdk.h).
//
// Thread: main only. Ownership: shared; the load callback gets the ad, the overlay
// registry holds it only while it shows. Destroy() hides it and silences every event.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/render/Overlays.h"
#include "platform/runtime/Event.h"
#include "platform/services/ads/AdSdk.h"

namespace lumora::ads {

class InterstitialAd : public render::Overlay, public std::enable_shared_from_this<InterstitialAd> {
 public:
  using LoadCallback = std::function<void(std::shared_ptr<InterstitialAd>, std::optional<AdError>)>;
  // `callback` runs once with the ad, or with none and an error.
  static void Load(const std::string& unitId, const AdRequest& request, LoadCallback callback);

  ~InterstitialAd() override;

  const std::string& UnitId() const { return unitId_; }
  bool CanShowAd() const;
  void Show();
  void Close();
  void Destroy();
  bool IsShowing() const { return showing_; }

  Event<> OnAdImpressionRecorded;
  Event<> OnAdFullScreenContentOpened;
  Event<> OnAdFullScreenContentClosed;
  Event<const AdError&> OnAdFullScreenContentFailed;

  static constexpr double kCloseCountdownSeconds = 3;

  // Where the close button is on a screen of `screen` size (bottom-left origin).
  static render::RectF CloseButtonRect(render::Vec2 screen);
  // The whole seconds left before the close button closes the ad; 0 once it does.
  int CloseCountdown() const;
  // The device back key while a full-screen ad shows: true when one shows (the press is
  // the ad's: it closes once its countdown is over), false when none does.
  static bool BackPressed();

  void Draw(render::Renderer& renderer) override;
  bool HandlePointer(render::OverlayPointer kind, render::Vec2 position) override;

 private:
  InterstitialAd(std::string unitId, Creative creative);
  void RaiseEvent(std::function<void(InterstitialAd&)> event);

  std::string unitId_;
  Creative creative_;
  std::string textureKey_;
  bool shown_ = false;
  bool showing_ = false;
  bool impressionRecorded_ = false;
  bool destroyed_ = false;
  render::Vec2 screen_{};
  bool pressedOnClose_ = false;
  double shownAt_ = 0;  // unscaled engine time of Show()
  // Held while showing: an ad on screen stays until it is closed, whoever else lets go.
  std::shared_ptr<InterstitialAd> keepAlive_;
};

}  // namespace lumora::ads
