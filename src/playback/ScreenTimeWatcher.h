// ScreenTimeWatcher: counts the video scene's watching time into the day's ScreenTime and
// says when the limit is reached. Watching is the player playing: not paused, not
// buffering, not held at a first frame; the gallery never counts. Each frame adds the
// frame's unscaled length, so the virtual clock drives it in tests; the day comes from the
// app's clock (LocalDateTime::Now), which a test may replace.
//
// Once the limit is reached the video that is playing may finish but not be lengthened: a
// seek back, a replay, or another video (a resume) playing after that moment stops it and
// leaves the video panel, as the end of a video does.
//
// A scene singleton: the scene makes it and gives it the player; the settings row and the
// break screen find it through Instance(). The count is written to the store while it
// grows, when watching stops, when the app is paused and when the scene ends.
// Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "common/GenericSingleton.h"
#include "playback/ScreenTime.h"
#include "playback/VideoPlayerManager.h"

class ScreenTimeWatcher : public GenericSingleton<ScreenTimeWatcher> {
 public:
  // The player whose playing counts; none counts nothing.
  lumora::Ref<VideoPlayerManager> player;
  // The app's clock; the local day of its reading is the day counted.
  std::function<LocalDateTime()> clock = &LocalDateTime::Now;

  // The limit and the day's count, read from the shared preference store on first use and
  // moved to today.
  ScreenTime& Time();
  bool IsLimitReached() { return Time().IsLimitReached(); }
  // Whether a new video may start: not once the limit is reached.
  bool MayStartVideo() { return !IsLimitReached(); }
  bool IsWatching() const;

  void DumpFields(nlohmann::json& node) const override;

 protected:
  void OnUpdate() override;
  void OnAppPause(bool paused) override;
  void OnAppQuit() override;
  void OnDestroyed() override;

 private:
  // Stops what plays past the limit; true when it did.
  bool EndLengthenedVideo();

  std::unique_ptr<ScreenTime> time_;
  bool wasWatching_ = false;
  // While the limit is reached: the video that was playing then and the furthest point it
  // reached since (negative: none was playing).
  bool limitSeen_ = false;
  std::string limitVideo_;
  double furthest_ = -1;
};
