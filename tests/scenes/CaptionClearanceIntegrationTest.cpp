// The sing-along words and the filmstrip, with the real player on a black clip: the words
// are the only white in the frame, so their lowest line is read from the pixels. They sit
// just above the filmstrip bar's place, keep still while it fades in and out or slides up
// for a while, rise with it when a banner lifts it, and keep to the bottom of a picture
// that the bar does not reach.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/services/media/MediaPlayer.h"
#include "platform/ui/RectTransform.h"
#include "scenes/VideoPanelView.h"
#include "support/AppStorage.h"
#include "support/UiFixture.h"
#include "ui/UIViewController.h"

namespace {

using lumora::Node;
namespace ui = lumora::ui;

struct Shape {
  const char* name;
  float width, height;
  bool barOverPicture;  // whether the filmstrip reaches up over the video's picture
};

class WordsAboveTheFilmstrip : public ::testing::TestWithParam<Shape> {
 protected:
  WordsAboveTheFilmstrip()
      : bench_(std::make_unique<lumora::render::NullRenderer>(
            lumora::render::Vec2{GetParam().width, GetParam().height})) {}

  void SetUp() override {
    view_ = scenes::BuildVideoPanelView(Node::Create("VideoPanel", bench_.canvas()));
    lumora::MediaPlayerOptions options;
    options.video = lumora::VideoOutput::Frames;
    auto created = lumora::MediaPlayer::Create(options);
    ASSERT_TRUE(created) << created.message();
    media_ = created->get();
    media_->PollEachFrame(bench_.engine());
    player_ = Node::Create("VideoPlayer")->AddComponent<VideoPlayerManager>(std::move(*created));
    scenes::ConnectPlayer(view_, *player_);
    // Open as a view over a base one, as the gallery opens it.
    auto* controller = bench_.canvas()->AddComponent<UIViewController>();
    auto* base = bench_.Rect("Gallery", nullptr, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0})
                     ->AddComponent<UIPanel>();
    controller->Activate(base, UIType::BaseView);
    bench_.Frame();
    controller->Activate(view_.panel, UIType::NormalView);
    bench_.engine().Advance(0.5);
    // The words of the clip's cue, 1.5 s to 3.5 s; the picture held inside it.
    media_->SetCaptions(std::string(LUMORA_MEDIA_FIXTURES) + "/words.vtt");
    media_->Open(std::string(LUMORA_MEDIA_FIXTURES) + "/black_4s.mp4");
    ASSERT_TRUE(RunUntil([&] { return media_->Frame().serial > 0; }));
    media_->Pause();
    media_->Seek(2.0);
    ASSERT_TRUE(RunUntil([&] { return WordsBottom() > 0; })) << "no words in the frame";
    // The player plays on once its first frame is ready; held again inside the cue.
    media_->Pause();
    bench_.Frame(5);
    ASSERT_TRUE(media_->IsPaused());
    ASSERT_LT(media_->Time(), 3.3);
  }

  // Frames at a pace that leaves the player's thread real time: each one is 1/60 s of the
  // virtual clock, and the filmstrip slides back by itself after 9 s of it.
  bool RunUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      bench_.Frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
  }
  // Lets a slide end (0.5 s) and the player draw the paused picture with the words' new
  // place: frames until one more has come, within 5 s of the virtual clock (the filmstrip
  // slides back by itself after 9).
  void Settle() {
    const uint64_t serial = media_->Frame().serial;
    bench_.engine().Advance(0.6);
    for (int i = 0; i < 260; ++i) {
      if (i >= 20 && media_->Frame().serial != serial) break;
      bench_.Frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
  }

  // The words' lowest white line, as a share of the frame's height up from its bottom; 0
  // when the frame has none.
  double WordsBottom() const {
    const lumora::VideoFrame& frame = media_->Frame();
    for (int y = frame.height - 1; y >= 0; --y) {
      const uint8_t* row = frame.pixels.data() + static_cast<size_t>(y) * frame.stride;
      int white = 0;
      for (int x = 0; x < frame.width; ++x) {
        const uint8_t* p = row + x * 4;
        if (p[0] > 200 && p[1] > 200 && p[2] > 200) ++white;
      }
      if (white >= 3) return static_cast<double>(frame.height - 1 - y) / frame.height;
    }
    return 0;
  }
  // The filmstrip bar's top over the picture, as the same share (negative below it).
  double BarTop() {
    bench_.ui().ForceUpdateCanvases();
    const lumora::VideoFrame& frame = media_->Frame();
    const auto picture =
        ui::VideoImage::Letterbox(ui::RectTransform::Of(view_.video->GetNode())->WorldRect(),
                                  frame.width, frame.height, view_.video->alignment);
    const auto bar = ui::RectTransform::Of(view_.filmStrip->filmStripContainer.Get())->WorldRect();
    return (bar.YMax() - picture.y) / picture.height;
  }

  lumora::test::AppStorage storage_;
  lumora::test::UiBench bench_;
  scenes::VideoPanelView view_;
  lumora::MediaPlayer* media_ = nullptr;
  VideoPlayerManager* player_ = nullptr;
};

TEST_P(WordsAboveTheFilmstrip, SitAboveItsPlaceAndMoveOnlyWithTheLayout) {
  Settle();
  const double atRest = WordsBottom();
  const double barAtRest = BarTop();
  if (GetParam().barOverPicture) {
    EXPECT_GT(atRest, barAtRest) << "the words are above the bar";
    EXPECT_LT(atRest, barAtRest + 0.1) << "and close above it";
  } else {
    ASSERT_LT(barAtRest, 0);
    EXPECT_LT(atRest, 0.1) << "a picture the bar does not reach has its words at the bottom";
  }

  // The bar fades in and out, or slides up for a while: the words keep still.
  const double applied = view_.captions->Applied();
  view_.filmStrip->SetControlBar(true);
  bench_.engine().Advance(1.0);
  view_.filmStrip->OnShowFilmStripDrag();
  Settle();
  ASSERT_GT(BarTop(), barAtRest) << "the bar is up";
  EXPECT_DOUBLE_EQ(view_.captions->Applied(), applied);
  EXPECT_NEAR(WordsBottom(), atRest, 0.005);
  view_.filmStrip->OnHideFilmStrip();
  Settle();

  // A banner lifts the bar and the controls: the words rise with them.
  constexpr float kBanner = 160;
  view_.clearance->bannerHeight = [] { return kBanner; };
  Settle();
  const double barLifted = BarTop();
  ASSERT_GT(barLifted, barAtRest + 0.02) << "the banner lifts the bar";
  const double lifted = WordsBottom();
  if (barLifted > 0) {
    EXPECT_GT(lifted, barLifted) << "above the lifted bar";
    EXPECT_LT(lifted, barLifted + 0.1);
  } else {
    EXPECT_NEAR(lifted, atRest, 0.015) << "the lifted bar still does not reach the picture";
  }

  // And back down with the banner gone.
  view_.clearance->bannerHeight = [] { return 0.f; };
  Settle();
  EXPECT_NEAR(WordsBottom(), atRest, 0.015) << "within the player's step of a percent";
}

INSTANTIATE_TEST_SUITE_P(Screens, WordsAboveTheFilmstrip,
                         ::testing::Values(Shape{"Landscape", 1920, 1080, true},
                                           Shape{"Portrait", 1080, 1920, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
