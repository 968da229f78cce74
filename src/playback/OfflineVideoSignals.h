// OfflineVideoSignals: what a group download tells the video items about each of its
// videos, so that an item's badge follows a download it did not start. Raised by
// OfflineGroups, and by the player when a play error deletes a cached copy; the items subscribe by
// (object, member function). A video is named by its catalogue address (VideoUrl). Main thread
// only.
#pragma once

#include <string>

#include "platform/runtime/Event.h"

struct OfflineVideoSignals {
  // The video's share of a running group download, in whole percent; raised when it moves.
  static inline lumora::Event<const std::string&, float> OnVideoProgress;
  // The group download is over for the video: stored (true) or not (failed, cancelled).
  static inline lumora::Event<const std::string&, bool> OnVideoDone;
  // A play error deleted the cache's copy at this path (plain or "file://"): the video it
  // held is no longer on the device.
  static inline lumora::Event<const std::string&> OnCopyDeleted;
};
