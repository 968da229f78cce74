// VideoResume: starts a video where the child left it. It watches the player: a video left
// (back to the gallery, a step to another video, the app quitting or going to the
// background) more than 10 s in and before 90 % of it keeps its place; one played to its end
// forgets it. A video opened again seeks to its place once its duration is known, and the
// control bar's from-the-start button shows for as long as the video was resumed.
//
// A component on the player's node, made by the scene with its Host and set to Watch the
// player before the first video opens. The places are kept in the profile's
// GameConstants::RESUME_POSITIONS_FILE (ProfileFile) of the data directory. Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/runtime/Component.h"
#include "platform/runtime/Event.h"
#include "playback/ResumePositions.h"
#include "playback/VideoPlayerManager.h"

class VideoResume : public lumora::Component {
 public:
  // Which catalogue video the player opened: the video panel knows its videos.
  class Host {
   public:
    virtual ~Host() = default;
    // The catalogue URL of what the player opened (a cached copy or a stream); "" when it
    // is not a catalogue video, which is then not kept.
    virtual std::string VideoUrlOf(const std::string& source) const = 0;
  };

  explicit VideoResume(std::unique_ptr<Host> host) : host_(std::move(host)) {}

  // The from-the-start button shows (true) or goes (false).
  lumora::Event<bool> OnResumedChanged;

  // Follows `player`'s opens, leaves and ends from now on.
  void Watch(VideoPlayerManager& player);
  // Replaces the places (tests).
  void UsePositions(ResumePositions positions) { positions_ = std::move(positions); }
  ResumePositions& Positions() { return positions_; }

  // The open video started at its kept place, and the child has not gone back to its start.
  bool IsResumed() const { return resumed_; }
  // Puts the open video at its start (the kept place, or 0) again: a video held at its first
  // frame behind the gallery is released from there.
  void SeekToStart();
  // The from-the-start button: the video plays from 0 and its place is forgotten.
  void StartFromBeginning();

  void DumpFields(nlohmann::json& node) const override;

 protected:
  void OnCreated() override;
  void OnUpdate() override;
  void OnAppPause(bool paused) override;
  void OnAppQuit() override;
  void OnDisabled() override;
  void OnDestroyed() override;

 private:
  enum class Tracking { Keep, Stop };

  void OnOpened();
  void OnLeaving(VideoPlayerManager::VideoLeave how);
  // Keeps or forgets the open video's place as it stands now.
  void Record(Tracking tracking);
  void ApplyPendingSeek();
  void SetResumed(bool resumed);
  lumora::MediaPlayback* Media() const;

  std::unique_ptr<Host> host_;
  lumora::Ref<VideoPlayerManager> player_;
  ResumePositions positions_;
  // The catalogue URL of the open video; empty when nothing is followed.
  std::string openUrl_;
  // The kept place, until the duration is known and the player has been sent there.
  std::optional<double> pendingSeek_;
  double startSeconds_ = 0;
  bool resumed_ = false;
};
