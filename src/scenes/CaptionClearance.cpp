#include "scenes/CaptionClearance.h"

#include <algorithm>
#include <cmath>

namespace scenes {
namespace {

// A change smaller than this (half the player's step of a percent) moves nothing.
constexpr double kSmallestChange = 0.005;

}  // namespace

void CaptionClearance::OnLateUpdate() {
  if (!video || !bar || !player || !player->mediaPlayer) return;
  const auto& surface = video->Surface();
  if (!surface || surface->frame.serial == 0) return;
  const auto* box = lumora::ui::RectTransform::Of(video->GetNode());
  const lumora::render::RectF picture = lumora::ui::VideoImage::Letterbox(
      box->WorldRect(), surface->frame.width, surface->frame.height, video->alignment);
  if (picture.height <= 0) return;
  // World rectangles grow upwards: the bar at rest covers the picture from its bottom edge
  // up to the bar's top there.
  const lumora::Node* parent = bar->GetNode()->Parent();
  const float scale = parent ? parent->LossyScale().y : 1;
  const float slid = (bar->AnchoredPosition().y - barRestY) * scale;
  const double restTop = bar->WorldRect().YMax() - slid;
  const double covered = std::max(0.0, restTop - picture.y);
  const double share =
      std::min(covered / picture.height + kGap, lumora::MediaPlayback::kMaxCaptionsClearance);
  if (applied_ >= 0 && std::abs(share - applied_) < kSmallestChange) return;
  applied_ = share;
  player->mediaPlayer->SetCaptionsClearance(share);
}

}  // namespace scenes
