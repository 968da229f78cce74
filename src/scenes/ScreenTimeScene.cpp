/*
 * Joins the screen-time count to the video scene and to the break screen. One watcher is shared by
 * the player, the coordinator and the break's host, so a refused play and a due break rest on the
 * same count. The host turns the break screen's requests into calls on that watcher, the parent
 * gate and the background music.
 */
#include "scenes/ScreenTimeScene.h"

#include <functional>
#include <memory>
#include <utility>

#include "audio/BackgroundMusicManager.h"
#include "parents/BreakScreen.h"
#include "platform/runtime/Engine.h"
#include "playback/ScreenTimeWatcher.h"
#include "playback/VideoPlayerDataManager.h"
#include "playback/VideoPlayerManager.h"

namespace scenes {
namespace {

using lumora::Node;
using lumora::Ref;

BackgroundMusicManager* Music() {
  return lumora::Engine::Get().FindComponent<BackgroundMusicManager>();
}

// The break over the video scene: the scene's count, its parent gate and its music.
class SceneBreakHost final : public BreakScreen::Host {
 public:
  // The type is written scenes::AskParent because the method AskParent hides the plain name inside
  // this class.
  SceneBreakHost(Ref<ScreenTimeWatcher> counter, Ref<VideoPlayerDataManager> coordinator,
                 scenes::AskParent askParent)
      : counter_(std::move(counter)),
        coordinator_(std::move(coordinator)),
        askParent_(std::move(askParent)) {}

  // A limit reached during a video does not make the break due until the video panel has closed.
  // Without a watcher it is never due; without a coordinator no video counts as open.
  bool IsDue() override {
    return counter_ && counter_->IsLimitReached() &&
           !(coordinator_ && coordinator_->IsVideoPanelOpened());
  }
  // With no gate set, onPassed is dropped rather than run, so a missing gate never counts as a
  // passed one.
  void AskParent(std::function<void()> onPassed) override {
    if (askParent_) askParent_(std::move(onPassed));
  }
  void GrantMoreTime() override {
    if (counter_) counter_->Time().GrantMoreTime();
  }
  void LiftForToday() override {
    if (counter_) counter_->Time().LiftForToday();
  }
  // The video panel brings the music back as it leaves; the break keeps it quiet.
  void QuietMusic() override {
    BackgroundMusicManager* music = Music();
    // Music that is not playing is left alone, so repeated calls stop it only once.
    if (music && music->audioSource && music->audioSource->IsPlaying()) music->StopAudio();
  }
  void ResumeMusic() override {
    if (BackgroundMusicManager* music = Music()) music->PlayAudio();
  }

 private:
  Ref<ScreenTimeWatcher> counter_;
  Ref<VideoPlayerDataManager> coordinator_;
  scenes::AskParent askParent_;
};

}  // namespace

void ConnectScreenTime(VideoPlayerDataManager& coordinator, VideoPlayerManager& player,
                       AskParent askParent) {
  auto* watcher = Node::Create("ScreenTime")->AddComponent<ScreenTimeWatcher>();
  watcher->player = &player;
  Ref<ScreenTimeWatcher> counter(watcher);
  // A refused play leaves the coordinator's video panel.
  coordinator.screenTime = watcher;
  player.screenTime = watcher;

  // The break screen takes ownership of the host, which keeps its own references to the watcher
  // and the coordinator after this function returns.
  BuildBreakScreen(std::make_unique<SceneBreakHost>(
      counter, Ref<VideoPlayerDataManager>(&coordinator), std::move(askParent)));
}

}  // namespace scenes
