// FilmStripController: the filmstrip bar under the video. It fades in and out on the same
// requests as the control bar, slides up when the user swipes up (and stays up 9 s, or
// until a swipe down), and slides back down. While hidden it takes no taps, so they reach
// the video behind it.
//
// Swipes are read from the primary pointer ("Fire1": the left button or the first touch),
// so a mouse, a finger and scripted swipes behave alike; they count only while the video
// panel is visible, and only when long and quick enough on the screen (`swipeJudge`, in
// millimetres): a tap that wobbles does not move the bar.
//
// NOTE: the rest position of the container (`OldPos`) is its anchored position when the
// bar first becomes active, and the slides move the anchored height, so the bar returns to
// its place whatever the screen size.
#pragma once

#include <memory>

#include "platform/runtime/Component.h"
#include "platform/runtime/Math.h"
#include "platform/runtime/Tween.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Swipe.h"
#include "ui/UIPanel.h"

class FilmStripController : public lumora::Component {
 public:
  static constexpr float kFadeSeconds = 0.5f;
  static constexpr float kSlideSeconds = 0.5f;
  static constexpr float kSwipeUpPixels = 10;

  std::shared_ptr<lumora::Sequence> controlsSeq;
  lumora::Ref<lumora::ui::CanvasGroup> _canvasGroup;
  float _activeDuration = 5.5f;
  int showPos = 0;
  int IphonePos = 450;
  lumora::Ref<lumora::ui::RectTransform> _rectPanel;
  lumora::Ref<lumora::Node> closeButton;
  lumora::Ref<lumora::Node> filmStripContainer;
  lumora::Ref<lumora::Node> fimStripContainerContent;
  lumora::Ref<lumora::Node> BG_Black_Image;
  lumora::Ref<lumora::ui::Image> filmStripScroll;
  lumora::Ref<UIPanel> videoPanel;
  lumora::Vec2 OldPos;
  lumora::Vec2 firstPressPos, secondPressPos, currentSwipe, currentNonNormalizedSwipe;
  lumora::ui::SwipeJudge swipeJudge;

  void SetControlBar(bool active);
  void SetControlBarUp(bool active);
  void OnShowFilmStripDrag();
  void OnHideFilmStrip();

  // The reaction to a finished swipe from `from` to `to` (screen pixels).
  void OnSwipe(lumora::Vec2 from, lumora::Vec2 to);

 protected:
  void OnFirstActive() override;
  void OnUpdate() override;

 private:
  lumora::ui::CanvasGroup* Group();
  lumora::ui::RectTransform* Container();
  void TakeTaps(bool take);
  std::shared_ptr<lumora::Tween> FadeTo(float alpha);
  void Play(std::shared_ptr<lumora::Sequence> sequence);
  static void SetImageEnabled(lumora::Node* node, bool enabled);
  static void SetTouchTarget(lumora::Node* node, bool target);

  bool pressed_ = false;
  double pressTime_ = 0;
};
