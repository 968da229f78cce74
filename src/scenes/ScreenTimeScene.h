// The video scene's screen-time limit: the watcher that counts the player's playing, the
// coordinator's and the player's refusal to start another video once the limit is reached
// (the one playing goes on to its end), and the break screen over the scene.
#pragma once

#include <functional>

class VideoPlayerDataManager;
class VideoPlayerManager;

namespace scenes {

// "Ask a parent, then do this."
using AskParent = std::function<void(std::function<void()> onPassed)>;

void ConnectScreenTime(VideoPlayerDataManager& coordinator, VideoPlayerManager& player,
                       AskParent askParent);

}  // namespace scenes
