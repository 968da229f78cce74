// VideoPanelSignals: what the video panel shares with the screens around it, kept low so
// that the gallery, the parent area and the items read it without knowing the panel.
// isVideoPanelOpened is true while a video is open (set when a video starts, cleared by
// the panel when it closes); OnSwitchOnThumbnailsBtns is raised by the panel when the
// items must renew their state. Main thread only; reset with each video scene.
#pragma once

#include "platform/runtime/Event.h"

struct VideoPanelSignals {
  static inline bool isVideoPanelOpened = false;
  static inline lumora::Event<> OnSwitchOnThumbnailsBtns;
};
