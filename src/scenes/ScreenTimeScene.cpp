#include "scenes/ScreenTimeScene.h"

#include <utility>

#include "audio/BackgroundMusicManager.h"
#include "parents/BreakScreen.h"
#include "platform/runtime/Engine.h"
#include "playback/ScreenTimeWatcher.h"
#include "playback/VideoPanelSignals.h"
#include "playback/VideoPlayerDataManager.h"
#include "playback/VideoPlayerManager.h"

namespace scenes {
namespace {

using lumora::Node;
using lumora::Ref;

BackgroundMusicManager* Music() {
  return lumora::Engine::Get().FindComponent<BackgroundMusicManager>();
}

}  // namespace

void ConnectScreenTime(VideoPlayerDataManager& coordinator, VideoPlayerManager& player,
                       AskParent askParent) {
  auto* watcher = Node::Create("ScreenTime")->AddComponent<ScreenTimeWatcher>();
  watcher->player = &player;
  Ref<ScreenTimeWatcher> counter(watcher);
  // A refused play leaves the coordinator's video panel.
  coordinator.screenTime = watcher;
  player.screenTime = watcher;

  BreakScreenHooks hooks;
  hooks.isDue = [counter] {
    return counter && counter->IsLimitReached() && !VideoPanelSignals::isVideoPanelOpened;
  };
  hooks.askParent = std::move(askParent);
  hooks.grantMoreTime = [counter] {
    if (counter) counter->Time().GrantMoreTime();
  };
  hooks.liftForToday = [counter] {
    if (counter) counter->Time().LiftForToday();
  };
  // The video panel brings the music back as it leaves; the break keeps it quiet.
  hooks.quietMusic = [] {
    BackgroundMusicManager* music = Music();
    if (music && music->audioSource && music->audioSource->IsPlaying()) music->StopAudio();
  };
  hooks.resumeMusic = [] {
    if (BackgroundMusicManager* music = Music()) music->PlayAudio();
  };
  BuildBreakScreen(std::move(hooks));
}

}  // namespace scenes
