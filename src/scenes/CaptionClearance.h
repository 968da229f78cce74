// CaptionClearance: the sing-along words stay clear of the filmstrip. Each frame it finds
// where the video's picture lies on the screen and how far up over it the filmstrip bar
// reaches, and has the player keep that share of the picture, and a little more, free
// under the words. The bar fading in and out moves nothing (its place is the same); the bar
// sliding up and back, a banner lifting it and a new window shape move the words with it.
// Main thread only.
#pragma once

#include "platform/runtime/Component.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/VideoImage.h"
#include "playback/VideoPlayerManager.h"

namespace scenes {

class CaptionClearance : public lumora::Component {
 public:
  // Between the bar's top and the words' lowest line, as a share of the picture's height.
  static constexpr double kGap = 0.03;

  lumora::Ref<lumora::ui::VideoImage> video;
  lumora::Ref<lumora::ui::RectTransform> bar;  // the filmstrip bar that slides
  lumora::Ref<VideoPlayerManager> player;

  // The share last given to the player; negative before the first.
  double Applied() const { return applied_; }

 protected:
  void OnLateUpdate() override;

 private:
  double applied_ = -1;
};

}  // namespace scenes
