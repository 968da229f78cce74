// Plain values of the ad layer: errors, requests, the SDK-wide request configuration,
// banner sizes and positions. Thread: any (plain values).
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace lumora::ads {

enum class AdErrorCode {
  Internal = 0,
  InvalidRequest = 1,
  NetworkError = 2,
  NoFill = 3,
  NotInitialized = 4,
  NotReady = 5,
  AlreadyShowing = 6,
};

struct AdError {
  AdErrorCode code = AdErrorCode::Internal;
  std::string message;
  // "Code: 3, Message: No fill"
  std::string ToString() const {
    return "Code: " + std::to_string(static_cast<int>(code)) + ", Message: " + message;
  }
};

enum class ChildDirectedTreatment { Unspecified, Yes, No };
enum class MaxAdContentRating { Unspecified, G, PG, T, MA };
const char* MaxAdContentRatingName(MaxAdContentRating rating);

struct RequestConfiguration {
  ChildDirectedTreatment childDirectedTreatment = ChildDirectedTreatment::Unspecified;
  MaxAdContentRating maxAdContentRating = MaxAdContentRating::Unspecified;
};

// A request: string extras, sent with every load in the order they were added. A later
// extra of the same name replaces the earlier value.
class AdRequest {
 public:
  AdRequest& AddExtra(std::string name, std::string value);
  const std::vector<std::pair<std::string, std::string>>& Extras() const { return extras_; }

 private:
  std::vector<std::pair<std::string, std::string>> extras_;
};

struct AdSize {
  static constexpr int kFullWidth = -1;

  int width = 320;  // pixels, or kFullWidth for the width of the screen
  int height = 50;

  static AdSize Banner() { return {320, 50}; }
  // The anchored adaptive size for the screen's current orientation at `width` pixels
  // (kFullWidth: the screen's width): as tall as a 320x50 banner scaled to that width, at
  // most 15 % of the screen's height and at least 32 pixels.
  static AdSize CurrentOrientationAnchoredAdaptive(int width);
};

enum class AdPosition { Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight, Center };

}  // namespace lumora::ads
