// ButtonClickAudio: gives one button its own click sound, played on a source of the
// button's node that is enabled only while the sound plays.
#pragma once

#include <memory>

#include "platform/runtime/Component.h"
#include "platform/services/audio/AudioSourceComponent.h"
#include "platform/ui/Button.h"

class ButtonClickAudio : public lumora::Component {
 public:
  static constexpr const char* CLOSE_BTN = "Close";
  static constexpr const char* VIDEO_SCENE = "Video";

  std::shared_ptr<lumora::AudioClip> clipToBePlayed;
  lumora::Ref<lumora::AudioSourceComponent> audioSource;
  lumora::Ref<lumora::ui::Button> button;

  // The media player a "Close" button of the video scene stops; the playback folder (above
  // this one) implements it.
  class PlayerStop {
   public:
    virtual ~PlayerStop() = default;
    virtual void StopMediaPlayer() = 0;
  };

  // Gives a close button the scene's player to stop.
  void Connect(std::unique_ptr<PlayerStop> player) { player_ = std::move(player); }
  // On the "Close" button of the video scene: stops the player it was given (nothing when
  // none was).
  void StopAudioOnBackBtnClicked();

 protected:
  void OnFirstActive() override;

 private:
  static constexpr const char* kDisableCall = "DisableSource";
  void OnClick();

  std::unique_ptr<PlayerStop> player_;
};
