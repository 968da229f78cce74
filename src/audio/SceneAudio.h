// The app's sound wiring, for the scene builders: the sound list every screen plays from,
// and the start of the background music.
#pragma once

#include <memory>

#include "audio/AudioComponentData.h"

class BackgroundMusicManager;

namespace scenes {

// The sound list of the app's screens, with the clips of the current sound library
// (entries without a clip when there is none): "OnClick", "OnArrow",
// "OnNoInternetConnection", "Rhymes", "drag" (quieter), "OnDownload" and "OnBreakTime".
std::shared_ptr<AudioComponentData> AppSoundList();

// The music manager of the run on its own persistent node, made on first call with the
// library's background loop, and the music started (for the video scene's start).
BackgroundMusicManager* StartBackgroundMusic();

}  // namespace scenes
