/*
 * Drives a seek bar with a pointer and a scripted player, and checks which of the two moves the
 * slider at each moment. At sets the player's time and runs a frame, after which the slider shows
 * that time as a fraction of the 120 s video. While a finger holds the slider it stops following;
 * the release seeks once and plays, and following returns two seconds later or at the next
 * first-frame event. The fake records the calls it gets, so a test clears that list before the
 * gesture it wants to count.
 */
#include "playback/SeekBarController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/ui/Graphic.h"
#include "storage/LocalDataManager.h"
#include "support/AppStorage.h"
#include "support/FakePlayback.h"
#include "support/UiFixture.h"

namespace {

using lumora::MediaEventType;
using lumora::Node;
using lumora::Vec2;
namespace ui = lumora::ui;

// The player over a scripted media player, a 1000-wide slider across the screen's middle
// and the seek bar on it, as the video panel has them.
class SeekBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto fake = std::make_unique<lumora::test::FakePlayback>();
    fake_ = fake.get();
    Node* playerNode = Node::Create("VideoPlayer");
    player_ = playerNode->AddComponent<VideoPlayerManager>(std::move(fake));
    Node* sliderNode = bench_.Box("Slider", nullptr, {0, 0}, {1000, 120});
    sliderNode->AddComponent<ui::Image>();
    slider_ = sliderNode->AddComponent<ui::Slider>();
    seek_ = sliderNode->AddComponent<SeekBarController>();
    seek_->videoPlayerDataManager = player_;
    seek_->playerListenerObject = playerNode;
    seek_->currentTimeText = bench_.Box("Now", nullptr, {-600, 0}, {150, 60})->AddComponent<ui::Text>();
    seek_->totalTimeText = bench_.Box("Total", nullptr, {600, 0}, {150, 60})->AddComponent<ui::Text>();
    // Binds the slider to the player as well as to the seek bar, so a release could be answered
    // twice; the drag test checks that just one seek comes of it.
    player_->slider = slider_;
    bench_.Frame();

    player_->SetVideoPath("http://127.0.0.1:9/v/clip.mp4");
    fake_->duration = 120;
    At(30);
  }
  // The video plays at `seconds`.
  void At(double seconds) {
    fake_->time = seconds;
    fake_->playing = true;
    bench_.Frame();
  }
  // Screen x of a fraction of the slider.
  static float X(float fraction) { return 960 - 500 + 1000 * fraction; }
  int Seeks() const {
    return static_cast<int>(std::count_if(fake_->calls.begin(), fake_->calls.end(),
                                          [](const std::string& c) { return c.starts_with("seek"); }));
  }

  lumora::test::AppStorage storage_;
  lumora::test::UiBench bench_;
  lumora::test::FakePlayback* fake_ = nullptr;
  VideoPlayerManager* player_ = nullptr;
  ui::Slider* slider_ = nullptr;
  SeekBarController* seek_ = nullptr;
};

TEST_F(SeekBarTest, TheSliderAndTimesFollowThePlayingVideo) {
  EXPECT_FLOAT_EQ(slider_->Value(), 0.25f);
  EXPECT_EQ(seek_->currentTimeText->GetText(), "00:30");
  EXPECT_EQ(seek_->totalTimeText->GetText(), "02:00");
  At(90);
  EXPECT_FLOAT_EQ(slider_->Value(), 0.75f);
  EXPECT_EQ(seek_->currentTimeText->GetText(), "01:30");
  // A paused video leaves the slider where it is.
  fake_->playing = false;
  fake_->time = 100;
  bench_.Frame();
  EXPECT_FLOAT_EQ(slider_->Value(), 0.75f);
}

TEST_F(SeekBarTest, ADraggedSliderStaysWithTheFingerAndTheReleaseSeeksOnce) {
  struct Case {
    const char* name;
    bool earlierReleaseJustBefore;  // its re-follow is still pending when the press begins
    bool firstFrameAfterRelease;
    double followsAgainAfter;
  };
  const Case cases[] = {
      {"a start event while held", false, false, 2.0},
      {"a re-follow pending from an earlier release", true, false, 2.0},
      {"a first frame after the release", false, true, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    At(30);
    if (c.earlierReleaseJustBefore) bench_.Tap({X(0.1f), 540});
    // Cleared after the earlier tap, whose own release also seeks, so that only the drag's calls
    // are counted below.
    fake_->calls.clear();
    bench_.Press({X(0.6f), 540});
    bench_.MoveTo({X(0.8f), 540});
    EXPECT_NEAR(slider_->Value(), 0.8f, 1e-3);
    EXPECT_TRUE(seek_->IsHeld());
    // The stream goes on reporting its own time, and raises an event, while the finger holds.
    fake_->Raise(MediaEventType::Started);
    At(31);
    // Longer than the two seconds a release waits, so a re-follow left over from the tap would
    // fire during this hold if the press did not cancel it.
    bench_.engine().Advance(2.5);
    At(32);
    EXPECT_NEAR(slider_->Value(), 0.8f, 1e-3) << "the slider does not follow during a drag";
    EXPECT_FALSE(seek_->isSliderAllowed);

    bench_.Release({X(0.8f), 540});
    EXPECT_EQ(Seeks(), 1);
    // The release at 0.8 of 120 s asks for second 96.
    EXPECT_NE(std::find(fake_->calls.begin(), fake_->calls.end(), "seek 96"), fake_->calls.end());
    EXPECT_EQ(fake_->calls.back(), "play");
    if (c.firstFrameAfterRelease) fake_->Raise(MediaEventType::FirstFrameReady);

    At(97);
    if (c.followsAgainAfter == 0) {
      EXPECT_NEAR(slider_->Value(), 97.f / 120, 1e-3) << "the first frame lets it follow";
    } else {
      // Following would give 97 / 120 = 0.808, which is outside the tolerance around 0.8 and would
      // fail here.
      EXPECT_NEAR(slider_->Value(), 0.8f, 1e-3) << "held for a moment after the release";
      // Stops 0.15 s short of the two seconds; the second Advance covers the rest.
      bench_.engine().Advance(c.followsAgainAfter - 0.15);
      At(98);
      EXPECT_NEAR(slider_->Value(), 0.8f, 1e-3);
      bench_.engine().Advance(0.15);
    }
    At(99);
    EXPECT_NEAR(slider_->Value(), 99.f / 120, 1e-3) << "follows the video again";
  }
}

TEST_F(SeekBarTest, WithoutThePlayersOwnSliderTheReleaseSeeksThroughThePlayer) {
  player_->slider.Reset();  // the player does not bind this slider: the seek bar seeks
  fake_->calls.clear();
  lumora::ui::PointerEventData e;
  // The event carries no position, so the target comes from the slider's value, which must be set
  // before the release: 0.5 * 120 = 60.
  slider_->SetValue(0.5f);
  seek_->OnPointerDown(e);
  seek_->OnPointerUp(e);
  EXPECT_EQ(fake_->calls, (std::vector<std::string>{"seek 60", "play"}));
}

}  // namespace
