// The break screen: when the day's screen time is used up and no video is open, a calm
// night picture (the sun and the moon asleep) covers the whole video scene with a soft
// sound; taps under it reach nothing. It goes when the limit no longer holds (the next day,
// or a parent's grant). Its only control is a small parents' button: it asks a parent (the
// action passed in, the parent gate), then offers "15 more minutes" and "No limit today";
// nothing on the screen is text a child must read.
//
// The screen knows nothing of the counter or the player: it reaches them through its Host.
#pragma once

#include <functional>
#include <memory>

#include "audio/AudioController.h"
#include "platform/runtime/Component.h"
#include "platform/runtime/Node.h"

namespace lumora::ui {
class CanvasGroup;
}

namespace scenes {

// Above the video scene and below the parents' corner and the loading screen, so that a
// parent's gate or popup still draws over the break.
inline constexpr int kBreakSortingOrder = 45;

class BreakScreen : public lumora::Component {
 public:
  // What the break reaches of the scene: the screen-time count, the parent gate, the music.
  class Host {
   public:
    virtual ~Host() = default;
    // True while the break must show: the limit reached and no video open.
    virtual bool IsDue() = 0;
    // "Ask a parent, then do this": `onPassed` runs once a grown-up has passed the gate.
    virtual void AskParent(std::function<void()> onPassed) = 0;
    virtual void GrantMoreTime() = 0;
    virtual void LiftForToday() = 0;
    // Called every frame while the break shows (the music keeps quiet), and once when it goes.
    virtual void QuietMusic() = 0;
    virtual void ResumeMusic() = 0;
  };

  explicit BreakScreen(std::unique_ptr<Host> host) : host_(std::move(host)) {}

  static constexpr double kFadeInSeconds = 0.8;
  static constexpr double kFadeOutSeconds = 0.4;
  // The sleepers breathe: a slow swell of the picture and back.
  static constexpr double kBreathSeconds = 2.5;

  lumora::Ref<lumora::Node> screen;  // the cover, inactive while hidden
  lumora::Ref<lumora::ui::CanvasGroup> fade;
  lumora::Ref<lumora::Node> picture;
  lumora::Ref<lumora::Node> choices;  // the parent's choices, after the gate
  lumora::Ref<AudioController> sounds;

  bool IsShown() const { return shown_; }
  // The parents' button: the gate, then the choices.
  void AskParent();
  void GrantMoreTime();
  void LiftForToday();
  void CloseChoices();

 protected:
  void OnUpdate() override;

 private:
  void Show();
  void Hide();

  std::unique_ptr<Host> host_;
  bool shown_ = false;
};

// Builds the break screen on a canvas of its own, hidden; the component polls its host.
BreakScreen* BuildBreakScreen(std::unique_ptr<BreakScreen::Host> host);

}  // namespace scenes
