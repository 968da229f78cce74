// VideoPlayerDataManager: what the player knows about the plays of this run.
// Main thread only.
#pragma once

#include <cstdint>

class VideoPlayerDataManager {
 public:
  // Play requests of this run; raised after each interstitial request of a play returns.
  static inline std::int32_t videoPlayCount = 0;
};
