// The video panel's layout with the real player: cached clips played by libmpv, pictured by
// the headless screenshot path, stepped with next, autoplay and back.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "art/VideoArt.h"
#include "cache/FileManager.h"
#include "platform/core/Log.h"
#include "platform/render/Image.h"
#include "platform/services/files/FileSystem.h"
#include "platform/services/media/MediaPlayer.h"
#include "scenes/VideoPanelView.h"
#include "scenes/VideoScene.h"
#include "storage/LocalDataManager.h"
#include "support/AppStorage.h"
#include "support/TempDir.h"
#include "support/UiFixture.h"
#include "support/VideoPanelHosts.h"
#include "ui/UIViewController.h"

namespace {

using lumora::Color;
using lumora::Node;
namespace fs = std::filesystem;
namespace render = lumora::render;
namespace ui = lumora::ui;

// Video colours pass through YUV: allow a few steps.
void ExpectColour(Color got, Color want, const std::string& where) {
  EXPECT_NEAR(got.r, want.r, 0.07) << where;
  EXPECT_NEAR(got.g, want.g, 0.07) << where;
  EXPECT_NEAR(got.b, want.b, 0.07) << where;
}

class VideoPanelPlaybackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    lumora::Log::SetEnabled(true);
    auto& save = LocalDataManager::Instance()->SaveData;
    save.AllowDownload = true;
    save.Autoplay = true;
    // Three cached videos of one group: the two-halves clip and two pattern clips.
    const char* files[] = {"halves_3s.mp4", "clip_2s.mp4", "halves_3s.mp4"};
    for (int i = 0; i < 3; ++i) {
      VideoData v;
      v.VideoName = "Song " + std::to_string(i + 1);
      v.VideoUrl = "http://127.0.0.1:9/v/song" + std::to_string(i) + ".mp4";
      const std::string path = FileManager::GetFilePath(v.VideoUrl);
      ASSERT_TRUE(lumora::files::CreateDirectories(fs::path(path).parent_path().string()));
      fs::copy_file(std::string(LUMORA_MEDIA_FIXTURES) + "/" + files[i], path);
      group_.push_back(v);
    }

    scenes::RegisterVideoArt(0);
    scenes::RegisterVideoTemplates(bench_.engine());
    controller_ = bench_.canvas()->AddComponent<UIViewController>();
    gallery_ = bench_.Rect("Gallery", nullptr, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0})
                   ->AddComponent<UIPanel>();
    controller_->Activate(gallery_, UIType::BaseView);
    view_ = scenes::BuildVideoPanelView(Node::Create("VideoPanel", bench_.canvas()));

    lumora::MediaPlayerOptions options;
    options.video = lumora::VideoOutput::Frames;
    options.networkTimeoutSeconds = 2;
    auto created = lumora::MediaPlayer::Create(options);
    ASSERT_TRUE(created) << created.message();
    media_ = created->get();
    media_->PollEachFrame(bench_.engine());
    player_ = Node::Create("VideoPlayer")->AddComponent<VideoPlayerManager>(std::move(*created));
    scenes::ConnectPlayer(view_, *player_);
    player_->SetPrepared([this] { ++firstFrames_; });

    view_.panel->Connect(std::make_unique<Host>(*this));
    bench_.Frame();
  }
  // Opens what the panel plays in the real player; a local copy by its cache path.
  struct Host final : lumora::test::QuietVideoPanelHost {
    explicit Host(VideoPanelPlaybackTest& t) : test(t) {}
    void PlayVideo(const std::string& path) override {
      test.opened_.push_back(path);
      test.player_->SetVideoPath(path);
    }
    void PlayOfflineVideo(const VideoData& v, const std::vector<VideoData>&) override {
      PlayVideo(FileManager::GetFilePath(v.VideoUrl));
    }
    VideoPanelPlaybackTest& test;
  };

  // Runs frames until `done` holds or ten seconds of real time have passed.
  bool RunUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < deadline)
      bench_.Frame();
    return done();
  }
  void OpenFromGallery(int index) {
    view_.panel->RefreshDownloadCache();
    const std::string path = FileManager::GetFilePath(group_[index].VideoUrl);
    view_.panel->StartTask(view_.panel->FillFilmstrip(path, group_, group_[index], "Songs"));
    bench_.Frame();
    bench_.engine().Advance(0.5);
    controller_->Activate(view_.panel, UIType::NormalView);
    bench_.engine().Advance(0.3);
  }
  render::Image Shot(const std::string& name) { return bench_.Shot(name); }
  static Color At(const render::Image& image, int x, int yUp) {
    return image.Get(x, image.height - 1 - yUp);
  }

  lumora::ScopedLogCapture logs_;
  lumora::test::AppStorage storage_;
  lumora::test::UiBench bench_;
  UIViewController* controller_ = nullptr;
  UIPanel* gallery_ = nullptr;
  scenes::VideoPanelView view_;
  lumora::MediaPlayer* media_ = nullptr;
  VideoPlayerManager* player_ = nullptr;
  std::vector<VideoData> group_;
  std::vector<std::string> opened_;
  int firstFrames_ = 0;
};

TEST_F(VideoPanelPlaybackTest, TheOpenedVideoFillsTheScreenFromItsStartUnderTheControls) {
  OpenFromGallery(0);
  ASSERT_TRUE(RunUntil([&] { return firstFrames_ > 0 && media_->Frame().width == 1920; }));
  ASSERT_TRUE(RunUntil([&] { return player_->IsVideoPlaying(); }));
  // It waited at its first frame behind the gallery, and plays from its start.
  EXPECT_LT(media_->Time(), 1.0);
  EXPECT_EQ(logs_->Count("Video on screen: " + opened_[0]), 1u);
  const auto shot = Shot("panel-playing.png");
  ExpectColour(At(shot, 480, 800), render::Rgb8(255, 0, 0), "left half of the video: red");
  ExpectColour(At(shot, 1500, 800), render::Rgb8(0, 0, 255), "right half of the video: blue");
  ExpectColour(At(shot, 960 + 320 + 50, 650), render::Rgb8(124, 77, 255), "next button over it");
  EXPECT_TRUE(view_.pauseIcon->ActiveSelf());
  EXPECT_FALSE(view_.playIcon->ActiveSelf());
  EXPECT_FALSE(view_.buffering->ActiveSelf());
  // The times beside the slider follow the video.
  EXPECT_EQ(view_.totalTime->GetText(), "00:03");

  // Space pauses; the mark turns to play.
  bench_.ui().Queue(ui::InputEvent::KeyEvent(ui::InputEvent::Type::KeyDown, ui::Key::Space));
  bench_.ui().Queue(ui::InputEvent::KeyEvent(ui::InputEvent::Type::KeyUp, ui::Key::Space));
  bench_.Frame();
  ASSERT_TRUE(RunUntil([&] { return !player_->IsVideoPlaying(); }));
  bench_.Frame();
  EXPECT_TRUE(view_.playIcon->ActiveSelf());
}

TEST_F(VideoPanelPlaybackTest, NextStepsToTheNextDownloadedVideoAndTheEndAutoplaysOrGoesBack) {
  OpenFromGallery(0);
  ASSERT_TRUE(RunUntil([&] { return player_->IsVideoPlaying(); }));
  bench_.Tap(ui::RectTransform::Find(view_.next->GetNode())->WorldRect().Center());
  EXPECT_EQ(opened_.back(), FileManager::GetFilePath(group_[1].VideoUrl));
  EXPECT_EQ(view_.panel->_currentVideoIndex, 1);

  // The two-second clip ends: autoplay on steps to the third video.
  ASSERT_TRUE(RunUntil([&] { return opened_.size() == 3; }));
  EXPECT_EQ(opened_.back(), FileManager::GetFilePath(group_[2].VideoUrl));
  EXPECT_EQ(view_.panel->_currentVideoIndex, 2);

  // With autoplay off the end of this one leaves the panel for the gallery.
  LocalDataManager::Instance()->SaveData.Autoplay = false;
  ASSERT_TRUE(RunUntil([&] { return !view_.panel->IsOnTop(); }));
  bench_.engine().Advance(1);
  EXPECT_TRUE(gallery_->IsVisible);
  EXPECT_FALSE(view_.panel->IsVisible);
  EXPECT_FALSE(player_->IsVideoPlaying());
  EXPECT_EQ(opened_.size(), 3u);
}

TEST_F(VideoPanelPlaybackTest, AVideoLeftMidwayOpensAgainAtItsPlaceAndOncePlayedOutFromZero) {
  // The second place holds a clip long enough to be left midway.
  const std::string url = group_[1].VideoUrl;
  fs::copy_file(std::string(LUMORA_MEDIA_FIXTURES) + "/clip_14s.mp4", FileManager::GetFilePath(url),
                fs::copy_options::overwrite_existing);
  OpenFromGallery(1);
  ASSERT_TRUE(RunUntil([&] { return player_->IsVideoPlaying() && media_->Duration() > 13; }));
  player_->Seek(11.5f / 14);
  ASSERT_TRUE(RunUntil([&] { return media_->Time() > 11.6; }));
  // Paused first, so that the place left does not depend on how fast this machine is.
  player_->Pause();
  ASSERT_TRUE(RunUntil([&] { return !player_->IsVideoPlaying(); }));
  const double left = media_->Time();
  bench_.Tap(ui::RectTransform::Find(view_.back->GetNode())->WorldRect().Center());
  ASSERT_TRUE(RunUntil([&] { return !view_.panel->IsOnTop(); }));
  const auto kept = view_.resume->Positions().Find(url);
  ASSERT_TRUE(kept);
  // A paused player may still report a frame or two it had decoded.
  EXPECT_NEAR(*kept, left, 0.5);
  bench_.engine().Advance(1);

  // Opened again, it plays on from its place, with the way back to the start.
  const int framesBefore = firstFrames_;
  OpenFromGallery(1);
  ASSERT_TRUE(RunUntil([&] { return firstFrames_ > framesBefore && player_->IsVideoPlaying(); }));
  EXPECT_GE(media_->Time(), *kept - 0.1);
  EXPECT_TRUE(view_.resume->IsResumed());
  EXPECT_TRUE(view_.fromStart->GetNode()->ActiveSelf());

  // Played out, autoplay steps on and the place is gone: the next open starts from 0.
  ASSERT_TRUE(RunUntil([&] { return opened_.size() == 3; }));
  EXPECT_FALSE(view_.resume->Positions().Find(url));
  LocalDataManager::Instance()->SaveData.Autoplay = false;
  bench_.Tap(ui::RectTransform::Find(view_.back->GetNode())->WorldRect().Center());
  ASSERT_TRUE(RunUntil([&] { return !view_.panel->IsOnTop(); }));
  bench_.engine().Advance(1);
  OpenFromGallery(1);
  ASSERT_TRUE(RunUntil([&] { return player_->IsVideoPlaying() && media_->Duration() > 13; }));
  EXPECT_LT(media_->Time(), 2.0);
  EXPECT_FALSE(view_.fromStart->GetNode()->ActiveSelf());
}

}  // namespace
