// CaptionClearance: the sing-along words sit just above the filmstrip's place. Each frame
// it finds where the video's picture lies on the screen and how far up over it the
// filmstrip bar reaches where it rests, and has the player keep that share of the
// picture, and a little more, free under the words. What moves the panel's layout moves
// the words: a banner lifting the bar, a new window shape. The bar fading in and out, and
// a child sliding it up for a while to pick a video, do not: the words keep still under the
// seek row rather than jump with every tap. Main thread only.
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
  float barRestY = 0;                          // its anchored height where it rests
  lumora::Ref<VideoPlayerManager> player;

  // The share last given to the player; negative before the first.
  double Applied() const { return applied_; }

 protected:
  void OnLateUpdate() override;

 private:
  double applied_ = -1;
};

}  // namespace scenes
