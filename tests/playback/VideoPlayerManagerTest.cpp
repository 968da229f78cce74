// The player wrapper's own logic, through IPlayer, over a scripted media player.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cache/FileManager.h"
#include "platform/services/files/FileSystem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Graphic.h"
#include "playback/ScreenTimeWatcher.h"
#include "playback/VideoPlayerManager.h"
#include "storage/LocalDataManager.h"
#include "support/AppStorage.h"
#include "support/FakePlayback.h"
#include "support/UiFixture.h"

namespace {

using lumora::MediaErrorCode;
using lumora::MediaEvent;
using lumora::MediaEventType;
using lumora::Node;

using lumora::test::FakePlayback;

// A video panel that counts how often it is left.
class CountingPanel : public UIPanel {
 public:
  int backs = 0;
  // Counts and does not call the base class, so the player's request to leave is seen without a
  // view stack.
  void PressBack() override { ++backs; }
};

// A wrapper over a fake, with the scene's objects set on it.
class PlayerFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // The wrapper takes ownership of the fake, and fake_ keeps a plain pointer to it for scripting
    // its state and reading its calls. It is valid for as long as the wrapper keeps its player.
    auto fake = std::make_unique<FakePlayback>();
    fake_ = fake.get();
    Node* node = Node::Create("VideoPlayer");
    player_ = node->AddComponent<VideoPlayerManager>(std::move(fake));

    Node* sliderNode = bench_.Box("Slider", nullptr, {0, -400}, {1000, 40});
    sliderNode->AddComponent<lumora::ui::Image>();
    slider_ = sliderNode->AddComponent<lumora::ui::Slider>();
    pauseNode_ = bench_.Box("Pause", nullptr, {0, 0}, {100, 100});
    pauseNode_->AddComponent<lumora::ui::Image>();
    pauseNode_->AddComponent<lumora::ui::Button>();
    buffer_ = bench_.Box("Buffering", nullptr, {600, 0}, {50, 50});
    // Starts hidden, so a test that finds it active knows that opening a video showed it.
    buffer_->SetActive(false);
    panel_ = bench_.Box("VideoPanel", nullptr, {0, 300}, {200, 200})->AddComponent<CountingPanel>();

    // These have to be set before the frame below, since the controls are bound during it.
    player_->slider = slider_;
    player_->pauseButton = pauseNode_;
    player_->bufferPanel = buffer_;
    player_->videoPanel = panel_;
    bench_.Frame();  // first active: the player's events and the controls are bound
  }

  // Most calls go through the interface, as they would from code that knows nothing of the
  // wrapper's own members.
  IPlayer& player() { return *player_; }
  LocalSaveData& save() { return LocalDataManager::Instance()->SaveData; }

  lumora::test::AppStorage storage_;
  lumora::test::UiBench bench_;
  FakePlayback* fake_ = nullptr;
  VideoPlayerManager* player_ = nullptr;
  lumora::ui::Slider* slider_ = nullptr;
  Node* pauseNode_ = nullptr;
  Node* buffer_ = nullptr;
  CountingPanel* panel_ = nullptr;
  const std::string stream_ = "http://127.0.0.1:9/videos/a.mp4";
};

TEST(VideoPlayerManagerTime, FormatsMinutesAndSecondsOfTheTimeRoundedToTheMillisecond) {
  struct Case {
    double seconds;
    const char* text;
  };
  const Case cases[] = {
      {0, "00:00"},
      {59.9994, "00:59"},
      {59.9996, "01:00"},
      {3725, "02:05"},
      {61.5, "01:01"},
      {3599.9999, "00:00"},  // the hour is not shown
      {-3, "00:00"},
      {std::nan(""), "00:00"},
      {std::numeric_limits<double>::infinity(), "00:00"},
      {7200.4, "00:00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(VideoPlayerManager::GetTimeFromSeconds(c.seconds), c.text);
  }
}

TEST_F(PlayerFixture, SeekGoesToAFractionOfAKnownDurationOnly) {
  player().SetVideoPath(stream_);
  fake_->calls.clear();
  player().Seek(0.5f);
  EXPECT_TRUE(fake_->calls.empty()) << "no seek before the duration is known";
  EXPECT_EQ(player().GetSliderValue(), 0);
  EXPECT_EQ(player().GetTotalSeconds(), "00:00");

  // With 120 s known, 0.5 seeks to 60, 3 is limited to the end at 120, and NaN seeks nowhere,
  // which leaves two calls for three seeks. The slider value is the time over the duration, 30 /
  // 120 = 0.25.
  fake_->duration = 120;
  fake_->time = 30;
  player().Seek(0.5f);
  player().Seek(3.f);
  player().Seek(std::nanf(""));
  EXPECT_EQ(fake_->calls, (std::vector<std::string>{"seek 60", "seek 120"}));
  EXPECT_DOUBLE_EQ(player().GetSliderValue(), 0.25);
  EXPECT_EQ(player().CurrentTime(), "00:30");
  EXPECT_EQ(player().GetTotalSeconds(), "02:00");
}

TEST_F(PlayerFixture, OpeningStartsAtOnceAndFansThePlayersEventsOut) {
  std::vector<std::string> seen;
  player().SetPlayerStartedAction([&] { seen.push_back("started"); });
  player().SetPrepared([&] { seen.push_back("prepared"); });
  player().SetMediaEndReached([&] { seen.push_back("end"); });
  int cues = 0;
  player_->OnPlayStarting.Add([&] { ++cues; });
  save().Autoplay = true;  // the end steps on and leaves nothing
  // Set away from zero, so that the zero found after the first frame proves a reset.
  slider_->SetValueWithoutNotify(0.7f);

  player().SetVideoPath(stream_);
  EXPECT_EQ(fake_->calls, (std::vector<std::string>{"open " + stream_, "play"}));
  EXPECT_EQ(player_->mediaURL, stream_);
  EXPECT_EQ(cues, 1) << "starting playback stops the download cue";
  EXPECT_TRUE(buffer_->ActiveSelf()) << "buffering shows until the first frame";
  EXPECT_TRUE(pauseNode_->ActiveSelf());
  EXPECT_TRUE(player().IsVideoPlaying());

  fake_->Raise(MediaEventType::Started);
  fake_->Raise(MediaEventType::FirstFrameReady);
  EXPECT_FALSE(buffer_->ActiveSelf());
  EXPECT_FLOAT_EQ(slider_->Value(), 0);
  fake_->Raise(MediaEventType::FinishedPlaying);
  // The first "started" comes from SetVideoPath itself and the second from the player's Started
  // event, so a listener has to bear being called twice for one video.
  EXPECT_EQ(seen, (std::vector<std::string>{"started", "started", "prepared", "end"}));

  // An error hides the buffering too.
  player().SetVideoPath(stream_);
  // The buffering sign is checked again before the error, because the first frame of the previous
  // opening had hidden it.
  EXPECT_TRUE(buffer_->ActiveSelf());
  fake_->Raise(MediaEventType::Error, MediaErrorCode::LoadingFailed);
  EXPECT_FALSE(buffer_->ActiveSelf());
}

TEST_F(PlayerFixture, TheEndStepsOnWithAutoplayAndOtherwiseLeavesAShownPanel) {
  struct Case {
    const char* name;
    bool autoplay;
    bool panelShown;
    std::vector<int> steps;
    int backs;
    bool mayAutoplay = true;
  };
  const Case cases[] = {
      {"autoplay: the next video", true, true, {1}, 0},
      {"no autoplay: back out of the panel", false, true, {}, 1},
      {"no autoplay, panel hidden: nothing to leave", false, false, {}, 0},
      {"autoplay held back (screen time is up): back out", true, true, {}, 1, false},
  };
  // A day whose quarter of an hour has been watched.
  auto* timeIsUp = Node::Create("ScreenTime")->AddComponent<ScreenTimeWatcher>();
  ASSERT_TRUE(timeIsUp->Time().SetLimitMinutes(15));
  timeIsUp->Time().AddWatched(15 * 60);
  ASSERT_TRUE(timeIsUp->IsLimitReached());
  std::vector<int> steps;
  player_->OnJumpToVideoBy.Add([&](int step) { steps.push_back(step); });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    steps.clear();
    panel_->backs = 0;
    panel_->IsPanelActive = c.panelShown;
    player_->screenTime = c.mayAutoplay ? nullptr : timeIsUp;
    save().Autoplay = !c.autoplay;
    player().SetVideoPath(stream_);
    save().Autoplay = c.autoplay;  // read when the video ends, not when it starts
    fake_->Raise(MediaEventType::FinishedPlaying);
    EXPECT_EQ(steps, c.steps);
    EXPECT_EQ(panel_->backs, c.backs);
  }
}

// The press lands at a quarter of the slider and the release at three quarters, 75 of 100 seconds.
// The positions passed on the way cause no seek, and the video plays on because the release ends
// the pause.
TEST_F(PlayerFixture, SliderPausesWhileHeldAndSeeksOnceOnRelease) {
  player().SetVideoPath(stream_);
  fake_->duration = 100;
  fake_->calls.clear();
  // The slider spans x 460..1460 at y 140.
  bench_.Press({460 + 250, 140});
  bench_.MoveTo({460 + 500, 140});
  bench_.MoveTo({460 + 750, 140});
  bench_.Release({460 + 750, 140});
  EXPECT_EQ(fake_->calls, (std::vector<std::string>{"pause", "seek 75", "play"}));
}

TEST_F(PlayerFixture, PauseButtonTogglesAndStaysWhilePaused) {
  player().SetVideoPath(stream_);
  fake_->calls.clear();
  // The middle of the canvas, where the pause button was placed at {0, 0}.
  bench_.Tap({960, 540});
  EXPECT_EQ(fake_->calls, (std::vector<std::string>{"pause"}));
  EXPECT_TRUE(pauseNode_->ActiveSelf()) << "a hidden button could never resume";
  bench_.Tap({960, 540});
  EXPECT_EQ(fake_->calls, (std::vector<std::string>{"pause", "play"}));

  // Stopping both hides the button and makes it inactive to taps, unlike a pause, which has to
  // leave it usable.
  player().Stop();
  EXPECT_FALSE(pauseNode_->ActiveSelf());
  EXPECT_FALSE(pauseNode_->GetComponent<lumora::ui::Button>()->interactable);
  player().EmptyPath();
  EXPECT_EQ(fake_->calls.back(), "close");
}

// The setting is read each time playback starts: by the opening here, and again by Play, which
// needs no new opening to pick up the change.
TEST_F(PlayerFixture, SoundFollowsTheSoundLayerWhenPlayStarts) {
  save().AudioLayerToggle[EAudioLayer::Sound] = false;
  player().SetVideoPath(stream_);
  EXPECT_TRUE(fake_->muted);
  save().AudioLayerToggle[EAudioLayer::Sound] = true;
  player().Play();
  EXPECT_FALSE(fake_->muted);
}

TEST_F(PlayerFixture, ResetTimeVariablesZeroesTheSliderAndTheTimes) {
  Node* current = bench_.Box("Current", nullptr, {-700, -400}, {100, 40});
  Node* total = bench_.Box("Total", nullptr, {700, -400}, {100, 40});
  player_->currentTimeText = current->AddComponent<lumora::ui::Text>();
  player_->totalTimeText = total->AddComponent<lumora::ui::Text>();
  player_->currentTimeText->SetText("01:23");
  player_->totalTimeText->SetText("04:56");
  slider_->SetValueWithoutNotify(0.4f);
  int resets = 0;
  player_->OnTimeReset.Add([&] { ++resets; });

  player_->ResetTimeVariables();
  EXPECT_FLOAT_EQ(slider_->Value(), 0);
  EXPECT_EQ(player_->currentTimeText->GetText(), "00:00");
  EXPECT_EQ(player_->totalTimeText->GetText(), "00:00");
  EXPECT_EQ(resets, 1);

  // An autoplay switch (or any step) opens the next video: no time of the last one shows.
  player_->currentTimeText->SetText("02:10");
  player_->totalTimeText->SetText("02:30");
  player().SetVideoPath(stream_);
  EXPECT_EQ(player_->currentTimeText->GetText(), "00:00");
  EXPECT_EQ(player_->totalTimeText->GetText(), "00:00");
  EXPECT_EQ(resets, 2);
}

TEST_F(PlayerFixture, PlaysOnlyStreamsAndCachedVideosAndDeletesOnlyTheCachesOwnCopy) {
  const std::string cached = FileManager::GetFilePath("http://127.0.0.1:9/videos/b.mp4");
  ASSERT_TRUE(lumora::files::CreateDirectories(cached.substr(0, cached.rfind('/'))));
  ASSERT_TRUE(lumora::files::WriteFileAtomic(cached, "broken"));
  const std::string outside = storage_.DataDir() + "/precious.mp4";
  ASSERT_TRUE(lumora::files::WriteFileAtomic(outside, "keep me"));

  struct Case {
    std::string source;
    bool opens;
  };
  const Case cases[] = {
      {stream_, true},
      {"HTTPS://127.0.0.1:9/v.mp4", true},
      {cached, true},
      {"file://" + cached, true},
      {outside, false},
      {"file://" + outside, false},
      {cached.substr(0, cached.rfind('/')) + "/../../precious.mp4", false},
      {"ftp://127.0.0.1/v.mp4", false},
      {"videos/a.mp4", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    fake_->calls.clear();
    player().SetVideoPath(c.source);
    const bool opened = !fake_->calls.empty() && fake_->calls[0] == "open " + c.source;
    EXPECT_EQ(opened, c.opens);
    if (!c.opens) {
      EXPECT_FALSE(player().IsVideoPlaying());
      // Whatever fails now, no file is touched.
      fake_->Raise(MediaEventType::Error, MediaErrorCode::LoadingFailed);
      EXPECT_TRUE(lumora::files::Exists(outside));
      EXPECT_TRUE(lumora::files::Exists(cached));
    }
  }

  std::vector<std::string> deleted;
  player_->OnCopyDeleted.Add([&](const std::string& path) { deleted.push_back(path); });
  player().SetVideoPath(stream_);
  fake_->Raise(MediaEventType::Error, MediaErrorCode::EndedEarly);
  EXPECT_TRUE(lumora::files::Exists(cached)) << "a stream error deletes nothing";
  EXPECT_TRUE(deleted.empty());
  player().SetVideoPath("file://" + cached);
  fake_->Raise(MediaEventType::Error, MediaErrorCode::EndedEarly);
  EXPECT_FALSE(lumora::files::Exists(cached)) << "a broken cached copy is deleted";
  // The items hear of it, so that the video's no longer reads as on the device.
  EXPECT_EQ(deleted, std::vector<std::string>{"file://" + cached});
}

TEST_F(PlayerFixture, ShowsTheFramesOfItsPlayerInAVideoImage) {
  auto* image =
      bench_.Box("Picture", nullptr, {0, 0}, {640, 360})->AddComponent<lumora::ui::VideoImage>();
  auto surface = std::make_shared<lumora::VideoSurface>();
  fake_->surface = surface;
  player_->ShowVideoIn(*image);
  EXPECT_EQ(image->Surface(), surface);
}

// The calls in the middle have no expectations of their own: getting through them without a crash
// is the result. Afterwards the times and the slider value read as zero, as they do for an unknown
// duration.
TEST(VideoPlayerManagerNull, WithoutAPlayerEveryOperationIsHarmless) {
  lumora::test::AppStorage storage;
  lumora::test::UiBench bench;
  auto* player =
      Node::Create("VideoPlayer")
          ->AddComponent<VideoPlayerManager>(std::make_unique<lumora::NullMediaPlayback>());
  bench.Frame();
  IPlayer& p = *player;
  p.SetVideoPath("http://127.0.0.1:9/a.mp4");
  p.Play();
  p.Pause();
  p.Seek(0.5f);
  p.Stop();
  p.EmptyPath();
  EXPECT_FALSE(p.IsVideoPlaying());
  EXPECT_EQ(p.CurrentTime(), "00:00");
  EXPECT_EQ(p.GetTotalSeconds(), "00:00");
  EXPECT_EQ(p.GetSliderValue(), 0);
}

// A second wrapper made while the first lives does not replace it, and it does not move up when
// the first is destroyed either: the instance is then null until a new wrapper is made and takes
// the place.
TEST(VideoPlayerManagerInstance, TheFirstStaysUntilItIsGone) {
  lumora::test::AppStorage storage;
  lumora::test::UiBench bench;
  auto make = [] {
    return Node::Create("VideoPlayer")
        ->AddComponent<VideoPlayerManager>(std::make_unique<lumora::NullMediaPlayback>());
  };
  VideoPlayerManager* first = make();
  VideoPlayerManager* second = make();
  EXPECT_EQ(VideoPlayerManager::Instance(), first);
  first->GetNode()->Destroy();
  // The instance is checked after a frame has run, so that the destruction has been carried out.
  bench.Frame();
  EXPECT_EQ(VideoPlayerManager::Instance(), nullptr);
  VideoPlayerManager* third = make();
  EXPECT_EQ(VideoPlayerManager::Instance(), third);
  (void)second;
}

}  // namespace
