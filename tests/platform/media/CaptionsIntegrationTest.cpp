// Captions drawn into the frame by libmpv, on a black clip whose only cue runs from 1.5 s
// to 3.5 s: white pixels in the lower part of the picture are the words, and there must be
// none before the cue, none without captions and none in the upper half.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "platform/services/media/MediaPlayer.h"

namespace lumora {
namespace {

using Clock = std::chrono::steady_clock;

std::string Fixture(const std::string& name) {
  return std::string(LUMORA_MEDIA_FIXTURES) + "/" + name;
}

struct WhitePixels {
  int lower = 0;  // in the lower 40 % of the frame, where captions sit
  int upper = 0;  // in the upper half
};

WhitePixels CountWhite(const VideoFrame& frame) {
  WhitePixels count;
  for (int y = 0; y < frame.height; ++y) {
    const uint8_t* row = frame.pixels.data() + static_cast<size_t>(y) * frame.stride;
    for (int x = 0; x < frame.width; ++x) {
      const uint8_t* p = row + x * 4;  // B, G, R, unused
      if (p[0] < 200 || p[1] < 200 || p[2] < 200) continue;
      if (y >= frame.height * 6 / 10) ++count.lower;
      if (y < frame.height / 2) ++count.upper;
    }
  }
  return count;
}

class CaptionedClip {
 public:
  explicit CaptionedClip(const std::string& captions) {
    MediaPlayerOptions options;
    options.video = VideoOutput::Frames;
    options.networkTimeoutSeconds = 2;
    auto created = MediaPlayer::Create(options);
    EXPECT_TRUE(created.ok()) << (created.ok() ? "" : created.message());
    if (!created.ok()) return;
    player_ = std::move(created.value());
    player_->Surface()->SetBox(640, 360);
    player_->SetEventHandler([this](const MediaEvent& e) {
      if (e.type == MediaEventType::FirstFrameReady) firstFrame_ = true;
    });
    player_->SetCaptions(captions);
    player_->Open(Fixture("black_4s.mp4"));
    EXPECT_TRUE(RunUntil([&] { return firstFrame_; }, 10));
    player_->Pause();
  }

  bool RunUntil(const std::function<bool()>& done, double seconds) {
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    player_->Poll();
    while (!done()) {
      if (Clock::now() >= deadline) return false;
      player_->WaitForActivity(0.02);
      player_->Poll();
    }
    return true;
  }
  // The most white pixels seen in the frames drawn within `seconds` after a seek to `at`
  // (the frame from before the seek does not count).
  WhitePixels At(double at, double seconds) {
    const uint64_t before = player_->Frame().serial;
    player_->Seek(at);
    EXPECT_TRUE(RunUntil([&] { return !player_->IsSeeking() && player_->Frame().serial > before; }, 5));
    WhitePixels most;
    RunUntil(
        [&] {
          const WhitePixels now = CountWhite(player_->Frame());
          most.lower = std::max(most.lower, now.lower);
          most.upper = std::max(most.upper, now.upper);
          return false;
        },
        seconds);
    return most;
  }
  MediaPlayer& Player() { return *player_; }

 private:
  std::unique_ptr<MediaPlayer> player_;
  bool firstFrame_ = false;
};

TEST(Captions, ShowInTheLowerPartOfTheFrameDuringTheirCueOnly) {
  CaptionedClip clip(Fixture("words.vtt"));
  EXPECT_TRUE(clip.Player().HasCaptions());
  const WhitePixels before = clip.At(0.5, 0.6);
  EXPECT_EQ(before.lower, 0) << "no words before the cue";
  const WhitePixels during = clip.At(2.0, 1.0);
  EXPECT_GT(during.lower, 300) << "the cue's words are drawn near the bottom";
  EXPECT_EQ(during.upper, 0) << "and only there";
  const WhitePixels after = clip.At(3.8, 0.6);
  EXPECT_EQ(after.lower, 0) << "no words after the cue";
}

TEST(Captions, AClipWithoutThemOrWithAnUnreadableFileShowsNoWords) {
  for (const std::string& captions :
       {std::string(), Fixture("no-such-captions.vtt"), std::string("relative/words.vtt")}) {
    SCOPED_TRACE(captions);
    CaptionedClip clip(captions);
    EXPECT_FALSE(clip.Player().HasCaptions());
    EXPECT_EQ(clip.At(2.0, 0.6).lower, 0);
    EXPECT_GT(clip.Player().Frame().serial, 0u) << "the video plays as before";
  }
}

}  // namespace
}  // namespace lumora
