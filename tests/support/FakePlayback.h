// FakePlayback: a media player for tests of what drives it. It records every call and
// reports whatever state the test sets; events come only when the test raises them, as a
// real player raises them from its poll.
#pragma once

#include <cmath>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/services/media/MediaPlayback.h"

namespace lumora::test {

class FakePlayback : public lumora::MediaPlayback {
 public:
  std::vector<std::string> calls;
  double time = 0;
  double duration = 0;
  bool open = false;
  bool playing = false;
  bool paused = false;
  bool muted = false;
  bool buffering = false;
  // Like a real player: a newly opened source has no time and no length until the test
  // gives them.
  bool forgetsOnOpen = false;

  void Raise(lumora::MediaEventType type,
             lumora::MediaErrorCode code = lumora::MediaErrorCode::None) {
    if (handler_) handler_(lumora::MediaEvent{type, code, {}});
  }
  bool HasHandler() const { return static_cast<bool>(handler_); }

  void Open(std::string_view source) override {
    calls.push_back("open " + std::string(source));
    open = true;
    paused = false;
    if (forgetsOnOpen) time = duration = 0;
  }
  void Play() override {
    calls.push_back("play");
    playing = open;
    paused = false;
  }
  void Pause() override {
    calls.push_back("pause");
    playing = false;
    paused = open;
  }
  void Stop() override {
    calls.push_back("stop");
    playing = false;
    paused = open;
  }
  void Close() override {
    calls.push_back("close");
    open = playing = paused = false;
  }
  void Seek(double seconds) override {
    calls.push_back("seek " + std::to_string(std::lround(seconds)));
  }
  void SeekToFrame(int64_t frame) override { calls.push_back("frame " + std::to_string(frame)); }
  bool IsOpen() const override { return open; }
  bool IsPlaying() const override { return playing; }
  bool IsPaused() const override { return paused; }
  bool IsBuffering() const override { return buffering; }
  double Time() const override { return time; }
  double Duration() const override { return duration; }
  void SetMuted(bool m) override { muted = m; }
  bool IsMuted() const override { return muted; }
  void SetVolume(double) override {}
  double Volume() const override { return 1; }
  void SetEventHandler(EventHandler handler) override { handler_ = std::move(handler); }
  std::shared_ptr<lumora::VideoSurface> Surface() const override { return surface; }
  std::shared_ptr<lumora::VideoSurface> surface;

 private:
  EventHandler handler_;
};

}  // namespace lumora::test
