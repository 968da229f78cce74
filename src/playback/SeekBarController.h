// SeekBarController: keeps the seek slider and its two times in step with the playing
// video and turns a drag of the slider into a seek. It sits on the slider's node and
// receives its press and release. While the slider is held it never follows the video,
// whatever the player reports; released, the video seeks to the slider's fraction and
// plays, and the slider follows again after 2 s, or at the next started or first-frame
// event.
//
// NOTE: one release seeks once. When the player keeps this very slider (it binds its own
// press and release: pause, then seek and play), the seek is the player's; otherwise this
// controller seeks and plays.
#pragma once

#include "platform/runtime/Component.h"
#include "platform/runtime/Node.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/PointerEvents.h"
#include "platform/ui/Slider.h"
#include "playback/IPlayer.h"
#include "playback/VideoPlayerManager.h"

class SeekBarController : public lumora::Component,
                          public lumora::ui::PointerDownHandler,
                          public lumora::ui::PointerUpHandler {
 public:
  static constexpr double kFollowAgainSeconds = 2;

  lumora::Ref<VideoPlayerManager> videoPlayerDataManager;
  // Found on `playerListenerObject` when first active.
  IPlayer* player = nullptr;
  lumora::Ref<lumora::Node> playerListenerObject;
  bool isSliderAllowed = true;
  // Optional: the times beside the slider.
  lumora::Ref<lumora::ui::Text> currentTimeText;
  lumora::Ref<lumora::ui::Text> totalTimeText;

  void OnPointerDown(lumora::ui::PointerEventData& e) override;
  void OnPointerUp(lumora::ui::PointerEventData& e) override;
  void ResetBool();

  bool IsHeld() const { return held_; }

 protected:
  void OnFirstActive() override;
  void OnEnabled() override;
  void OnUpdate() override;

 private:
  lumora::Task FollowAgainLater();
  // The player, while the object that carries it lives.
  IPlayer* Player() const;
  lumora::ui::Slider* OwnSlider() const;
  static void Show(lumora::ui::Text* text, const std::string& value);

  bool held_ = false;
  lumora::TaskHandle followAgain_;
};
