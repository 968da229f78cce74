// IPlayer: the video player as the playback coordinator and the seek bar see it. One
// implementation, VideoPlayerManager; tests and controls hold it by this interface.
// Main thread only. Handlers added here are kept for the player's life and never removed,
// so a handler that serves an object captures a Ref to it.
#pragma once

#include <functional>
#include <string>

class IPlayer {
 public:
  using Action = std::function<void()>;

  virtual ~IPlayer() = default;

  // Opens and starts the video at this local path or address.
  virtual void SetVideoPath(const std::string& caller) = 0;
  // Plays or resumes.
  virtual void Play() = 0;
  virtual void Pause() = 0;
  // Stops and goes back to the first frame.
  virtual void Stop() = 0;
  virtual bool IsVideoPlaying() = 0;
  // Adds a handler for the finished-playing event.
  virtual void SetMediaEndReached(Action onEndReached) = 0;
  // Adds a handler for the started event.
  virtual void SetPlayerStartedAction(Action onPrepared) = 0;
  // Adds a handler for the first-frame-ready event.
  virtual void SetPrepared(Action onPrepared) = 0;
  // Seeks to this fraction of the duration.
  virtual void Seek(float sliderPos) = 0;
  // Closes the open video.
  virtual void EmptyPath() = 0;
  // The position and the duration as "MM:SS".
  virtual std::string CurrentTime() = 0;
  virtual std::string GetTotalSeconds() = 0;
  // The position as a fraction of the duration; 0 while the duration is unknown.
  virtual double GetSliderValue() = 0;
};
