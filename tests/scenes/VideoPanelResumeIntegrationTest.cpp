// Resuming in the video panel as a child meets it: the panel, its controls and the player
// wired as the scene wires them, over a scripted media player, on the virtual clock. The
// from-the-start button is checked in screenshots.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "art/VideoArt.h"
#include "cache/FileManager.h"
#include "platform/render/Image.h"
#include "scenes/VideoPanelView.h"
#include "scenes/VideoScene.h"
#include "storage/LocalDataManager.h"
#include "support/AppStorage.h"
#include "support/FakePlayback.h"
#include "support/Pixels.h"
#include "support/UiFixture.h"
#include "support/VideoPanelHosts.h"
#include "ui/UIViewController.h"

namespace {

using lumora::Node;
using lumora::Vec2;
using lumora::test::ExpectColor;
using lumora::test::PixelAt;
namespace render = lumora::render;
namespace ui = lumora::ui;

constexpr Vec2 kFromStartFace{960 - 560, 650 + 65};  // the button's disc, above its icon
constexpr Vec2 kFromStartBar{960 - 560 - 30, 650};   // the icon's upright bar

class VideoPanelResumeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LocalDataManager::Instance()->SaveData.AllowDownload = false;
    LocalDataManager::Instance()->SaveData.Autoplay = false;
    for (int i = 0; i < 3; ++i) {
      VideoData v;
      v.VideoName = "Song " + std::to_string(i + 1);
      v.VideoUrl = "http://127.0.0.1:9/videos/song" + std::to_string(i) + ".mp4";
      group_.push_back(v);
    }
    scenes::RegisterVideoArt(0);
    scenes::RegisterVideoTemplates(bench_.engine());
    controller_ = bench_.canvas()->AddComponent<UIViewController>();
    gallery_ = bench_.Rect("Gallery", nullptr, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0})
                   ->AddComponent<UIPanel>();
    controller_->Activate(gallery_, UIType::BaseView);
    view_ = scenes::BuildVideoPanelView(Node::Create("VideoPanel", bench_.canvas()));

    auto media = std::make_unique<lumora::test::FakePlayback>();
    media->forgetsOnOpen = true;
    fake_ = media.get();
    player_ = Node::Create("VideoPlayer")->AddComponent<VideoPlayerManager>(std::move(media));
    scenes::ConnectPlayer(view_, *player_);
    view_.panel->Connect(std::make_unique<Host>(*this));
    bench_.Frame();
  }

  // Opens what the panel plays in the player.
  struct Host final : lumora::test::QuietVideoPanelHost {
    explicit Host(VideoPanelResumeTest& t) : test(t) {}
    void PlayVideo(const std::string& source) override { test.player_->SetVideoPath(source); }
    VideoPanelResumeTest& test;
  };

  // A gallery tap: the video opens behind the gallery, learns its length, and the panel
  // shows half a second later.
  void OpenFromGallery(int index, const std::string& source, double duration) {
    view_.panel->StartTask(view_.panel->FillFilmstrip(source, group_, group_[index], "Songs"));
    bench_.Frame();
    fake_->duration = duration;
    bench_.engine().Advance(0.5);
    controller_->Activate(view_.panel, UIType::NormalView);
    bench_.engine().Advance(0.6);
  }
  void TapOn(lumora::Component* c) {
    bench_.Tap(ui::RectTransform::Find(c->GetNode())->WorldRect().Center());
    bench_.Frame();
  }
  // The seeks sent since the last open, in whole seconds.
  std::vector<std::string> SeeksSinceOpen() const {
    std::vector<std::string> seeks;
    for (const std::string& call : fake_->calls) {
      if (call.rfind("open ", 0) == 0) seeks.clear();
      if (call.rfind("seek ", 0) == 0) seeks.push_back(call.substr(5));
    }
    return seeks;
  }
  std::optional<double> Kept(int index) {
    return view_.resume->Positions().Find(group_[index].VideoUrl);
  }

  lumora::test::AppStorage storage_;
  lumora::test::UiBench bench_;
  UIViewController* controller_ = nullptr;
  UIPanel* gallery_ = nullptr;
  scenes::VideoPanelView view_;
  lumora::test::FakePlayback* fake_ = nullptr;
  VideoPlayerManager* player_ = nullptr;
  std::vector<VideoData> group_;
};

TEST_F(VideoPanelResumeTest, AStreamLeftMidwayPlaysOnFromThereAsItsDownloadedCopy) {
  OpenFromGallery(0, group_[0].VideoUrl, 120);
  EXPECT_FALSE(view_.fromStart->GetNode()->ActiveSelf()) << "a first watch starts from 0";
  fake_->time = 40;
  TapOn(view_.back);
  bench_.engine().Advance(1);
  ASSERT_TRUE(gallery_->IsVisible);
  EXPECT_EQ(Kept(0), 40);

  // Downloaded since, it opens from the cache; held behind the gallery and released when
  // the panel shows, it is sent to 40 s both times and never back to 0.
  OpenFromGallery(0, FileManager::GetFilePath(group_[0].VideoUrl), 120);
  EXPECT_EQ(SeeksSinceOpen(), (std::vector<std::string>{"40", "40"}));
  EXPECT_TRUE(fake_->playing);
  EXPECT_TRUE(view_.resume->IsResumed());

  const auto shot = bench_.Shot("resumed-from-start-button.png");
  ExpectColor(PixelAt(shot, kFromStartFace.x, kFromStartFace.y), render::Rgb8(0, 172, 193),
              "the from-the-start button");
  ExpectColor(PixelAt(shot, kFromStartBar.x, kFromStartBar.y), render::Rgb8(255, 255, 255),
              "its bar-and-arrow mark");
  ExpectColor(PixelAt(shot, 960 - 320 - 50, 650), render::Rgb8(124, 77, 255),
              "previous, beside it");
  const auto size = ui::RectTransform::Find(view_.fromStart->GetNode())->WorldRect().Size();
  EXPECT_GE(std::min(size.x, size.y), 120.f) << "big enough for a child's finger";

  // The child taps it: the video plays from 0, and the button goes.
  player_->Pause();
  TapOn(view_.fromStart);
  EXPECT_EQ(SeeksSinceOpen().back(), "0");
  EXPECT_TRUE(fake_->playing);
  EXPECT_FALSE(view_.fromStart->GetNode()->ActiveSelf());
  EXPECT_FALSE(Kept(0));
  const auto after = bench_.Shot("from-start-pressed.png");
  ExpectColor(PixelAt(after, kFromStartFace.x, kFromStartFace.y), render::Rgb8(0, 0, 0),
              "the video's backdrop where the button was");
}

TEST_F(VideoPanelResumeTest, NextLeavesTheVideoWithItsPlaceAndTheNextStartsFromZero) {
  OpenFromGallery(0, group_[0].VideoUrl, 120);
  fake_->time = 75;
  TapOn(view_.next);
  EXPECT_EQ(view_.panel->_currentVideoIndex, 1);
  EXPECT_EQ(Kept(0), 75);
  fake_->duration = 60;
  bench_.engine().Advance(1);  // the bars come back after the step
  EXPECT_TRUE(SeeksSinceOpen().empty());
  EXPECT_FALSE(view_.fromStart->GetNode()->ActiveSelf());

  // Previous brings the first back at 75 s, with its button.
  fake_->time = 5;
  TapOn(view_.previous);
  fake_->duration = 120;
  bench_.engine().Advance(0.6);
  EXPECT_EQ(SeeksSinceOpen(), std::vector<std::string>{"75"});
  EXPECT_TRUE(view_.fromStart->GetNode()->ActiveSelf());
  EXPECT_FALSE(Kept(1)) << "the second was left 5 s in";
}

}  // namespace
