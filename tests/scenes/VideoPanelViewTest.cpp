/*
 * Builds the video panel over a plain coloured gallery on a UI test bench and judges it by
 * screenshot pixels, node rectangles and the URLs it asks to play. The fixture wires the panel to
 * a host that only records plays, so no clip is decoded and the picture area stays black. Tests
 * open the panel through one helper, then press, drag or wait. Animations move as the bench's
 * engine is advanced, so a check placed before its advance would see a half-finished state.
 */
#include "art/VideoArt.h"
#include "scenes/VideoPanelView.h"
#include "scenes/VideoScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/render/BuiltinImages.h"
#include "platform/render/Image.h"
#include "platform/ui/UiSystem.h"
#include "storage/LocalDataManager.h"
#include "support/AppStorage.h"
#include "support/TempDir.h"
#include "support/UiFixture.h"
#include "support/VideoPanelHosts.h"
#include "ui/UIViewController.h"

namespace {

using lumora::Color;
using lumora::Node;
using lumora::Vec2;
namespace ui = lumora::ui;
namespace render = lumora::render;

// The same count gives the same list, so a test can call it again to get the URL it expects. Names
// count from 1 and URLs from 0: Songs(6)[2] is "Song 3" with clip2.mp4.
std::vector<VideoData> Songs(int count) {
  std::vector<VideoData> videos;
  for (int i = 0; i < count; ++i) {
    VideoData v;
    v.VideoName = "Song " + std::to_string(i + 1);
    v.VideoUrl = "http://127.0.0.1:9/v/clip" + std::to_string(i) + ".mp4";
    videos.push_back(v);
  }
  return videos;
}

class VideoPanelViewTest : public ::testing::Test {
 protected:
  // Records the plays; an item shows its video's name.
  struct Host final : lumora::test::QuietVideoPanelHost {
    // The panel owns the host, so the plays go into the fixture's list by reference, where the
    // tests can read them.
    explicit Host(std::vector<std::string>& p) : plays(p) {}
    void PlayVideo(const std::string& url) override { plays.push_back(url); }
    void BindItem(Node* item, const FilmstripItemBinding& b) override {
      item->Find("Title")->GetComponent<ui::Text>()->SetText(b.video.VideoName);
    }
    std::vector<std::string>& plays;
  };

  // Art and templates are registered before the view is built from them. The gallery is activated
  // as the base view first, so that the panel later opens over it and Back has somewhere to return
  // to.
  void SetUp() override {
    LocalDataManager::Instance()->SaveData.AllowDownload = false;
    scenes::RegisterVideoArt(0);
    scenes::RegisterVideoTemplates(bench_.engine());
    controller_ = bench_.canvas()->AddComponent<UIViewController>();
    Node* galleryNode =
        bench_.Rect("Gallery", nullptr, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    auto* paint = galleryNode->AddComponent<ui::Image>();
    paint->sprite = ui::Sprite::Builtin("white");
    // A yellow far from the panel's black backdrop, so that one pixel tells which of the two is
    // showing.
    paint->color = render::Rgb8(250, 200, 60);
    gallery_ = galleryNode->AddComponent<UIPanel>();
    controller_->Activate(gallery_, UIType::BaseView);
    view_ = scenes::BuildVideoPanelView(Node::Create("VideoPanel", bench_.canvas()));
    view_.panel->Connect(std::make_unique<Host>(plays_));
    bench_.Frame();
  }

  // Follows the order of a gallery tap: the filmstrip fills while the panel is still hidden, the
  // panel is activated half a second later, and 0.6 s more lets it appear. The index must be below
  // 6.
  void Open(int index) {
    const auto songs = Songs(6);
    view_.panel->StartTask(
        view_.panel->FillFilmstrip(songs[index].VideoUrl, songs, songs[index], "Songs"));
    bench_.Frame();
    bench_.engine().Advance(0.5);
    controller_->Activate(view_.panel, UIType::NormalView);
    bench_.engine().Advance(0.6);
  }

  render::Image Shot(const std::string& name) { return bench_.Shot(name); }
  // Points use the canvas's y, which grows upwards, while image rows count down from the top: in a
  // 1080 px high shot, y = 800 reads row 279. Canvas units must equal pixels for this to hold.
  static Color At(const render::Image& image, Vec2 p) {
    return image.Get(static_cast<int>(p.x), image.height - 1 - static_cast<int>(p.y));
  }
  // Channels run from 0 to 1, so 0.05 allows about 12 steps of 255. Alpha is not compared.
  static void ExpectNear(Color got, Color want, const char* what) {
    EXPECT_NEAR(got.r, want.r, 0.05f) << what;
    EXPECT_NEAR(got.g, want.g, 0.05f) << what;
    EXPECT_NEAR(got.b, want.b, 0.05f) << what;
  }
  Vec2 Centre(lumora::Component* c) const {
    return ui::RectTransform::Find(c->GetNode())->WorldRect().Center();
  }

  lumora::test::AppStorage storage_;
  lumora::test::UiBench bench_;
  UIViewController* controller_ = nullptr;
  UIPanel* gallery_ = nullptr;
  scenes::VideoPanelView view_;
  std::vector<std::string> plays_;
};

TEST_F(VideoPanelViewTest, OpenThePanelCoversTheGalleryWithItsControlsAndFilmstrip) {
  Open(2);
  bench_.engine().Advance(0.3);
  const auto shot = Shot("video-panel.png");
  ASSERT_EQ(shot.width, 1920);
  ExpectNear(At(shot, {960, 800}), render::Rgb8(0, 0, 0), "the video's black backdrop");
  // The samples sit off each button's centre, to hit its coloured face and not the icon in the
  // middle.
  ExpectNear(At(shot, {115 - 40, 1080 - 115}), render::Rgb8(255, 112, 67), "back button");
  ExpectNear(At(shot, {960 + 60, 650}), render::Rgb8(67, 189, 92), "play/pause button");
  ExpectNear(At(shot, {960 - 320 - 50, 650}), render::Rgb8(124, 77, 255), "previous button");
  ExpectNear(At(shot, {960 + 320 + 50, 650}), render::Rgb8(124, 77, 255), "next button");
  // Every target a child presses is at least 120 px across.
  for (lumora::Component* c : std::vector<lumora::Component*>{
           view_.back, view_.previous, view_.next, view_.playPause, view_.seekSlider}) {
    auto size = ui::RectTransform::Find(c->GetNode())->WorldRect().Size();
    EXPECT_GE(std::min(size.x, size.y), 120.f) << c->GetNode()->Name();
  }
  // The filmstrip rests at the bottom, its items' tops in view, the current one marked.
  const auto& items = view_.filmstripList->GetContents();
  ASSERT_EQ(items.size(), 6u);
  // The playing video's card has a coloured rim (the item's child at position 1).
  const auto card = ui::RectTransform::Find(items[2]->GetNode())->WorldRect();
  EXPECT_GT(card.YMax(), 200.f) << "the card's top is in view";
  // The rim shows outside the card's own rectangle, hence 6 px left of it. With the top above 200,
  // a point 60 px lower is still on screen.
  ExpectNear(At(shot, {card.x - 6, card.YMax() - 60}), render::Rgb8(6, 164, 238), "current rim");
  const auto other = ui::RectTransform::Find(items[1]->GetNode())->WorldRect();
  ExpectNear(At(shot, {other.x - 6, other.YMax() - 60}), render::Rgb8(255, 255, 255), "other rim");
  // Comparing the whole list also fails if opening the panel plays the video twice.
  EXPECT_EQ(plays_, std::vector<std::string>{Songs(6)[2].VideoUrl});
}

TEST_F(VideoPanelViewTest, APressedButtonSquashesOnScreenAndFromTheStartHasItsOwnShape) {
  Open(2);
  bench_.engine().Advance(0.3);
  // This is the play/pause button's rectangle, taken at rest, so the sampled point stays put while
  // the button shrinks.
  const auto next = ui::RectTransform::Find(view_.playPause->GetNode())->WorldRect();
  // Just inside the round button's right edge at rest, just outside it while pressed.
  const Vec2 edge{next.XMax() - 4, next.Center().y};
  const Color face = render::Rgb8(67, 189, 92);
  ExpectNear(At(Shot("play-rest.png"), edge), face, "at rest");
  bench_.Press(next.Center());
  bench_.engine().Advance(0.1);
  const Color pressed = At(Shot("play-pressed.png"), edge);
  // The face has red 0.26 and blue 0.36, so black showing in its place differs by about 0.62, well
  // past the limit.
  EXPECT_GT(std::fabs(pressed.r - face.r) + std::fabs(pressed.b - face.b), 0.3f)
      << "the pressed button has drawn in from its edge";
  bench_.Release(next.Center());
  bench_.engine().Advance(0.3);
  ExpectNear(At(Shot("play-released.png"), edge), face, "back after the release");

  // A circular arrow: ink on its ring, none in its middle, unlike Previous's triangle.
  auto restart = render::BuiltinImages::Shared().Find("video_panel_restart");
  ASSERT_TRUE(restart);
  // Index 3 is the alpha channel, from 0 to 255.
  EXPECT_LT(restart->At(64, 64)[3], 5) << "open in the middle";
  EXPECT_GT(restart->At(64, 64 + 40)[3], 250) << "the ring below the middle";
  EXPECT_GT(restart->At(64 - 40, 64)[3], 250) << "the ring left of the middle";
}

TEST_F(VideoPanelViewTest, AChildTapsNextSwipesTheFilmstripUpAndGoesBack) {
  Open(0);
  bench_.engine().Advance(0.3);
  bench_.Tap(Centre(view_.next));
  EXPECT_EQ(plays_.back(), Songs(6)[1].VideoUrl);
  bench_.engine().Advance(0.8);

  auto* container = ui::RectTransform::Find(view_.filmStrip->filmStripContainer.Get());
  // Read after the step to the next video has settled, because closing the filmstrip must bring it
  // back to exactly this height.
  const float rest = container->AnchoredPosition().y;
  bench_.Drag({960, 260}, {960, 900}, 6);
  bench_.engine().Advance(0.6);
  EXPECT_EQ(container->AnchoredPosition().y, static_cast<float>(view_.filmStrip->showPos));
  EXPECT_TRUE(view_.filmStrip->closeButton->ActiveInHierarchy());
  Shot("video-panel-filmstrip-up.png");

  bench_.Tap(Centre(view_.close));
  bench_.engine().Advance(0.6);
  EXPECT_EQ(container->AnchoredPosition().y, rest);

  // The bars have hidden by now; a move of the pointer brings the controls back.
  bench_.engine().Advance(6);
  // Without this the next check would prove nothing, as controls that never hid would pass it too.
  ASSERT_FALSE(view_.controls->IsShownOrPending());
  bench_.MoveTo({700, 700});
  bench_.engine().Advance(0.3);
  EXPECT_TRUE(view_.controls->IsShownOrPending());

  bench_.Tap(Centre(view_.back));
  bench_.engine().Advance(1);
  EXPECT_TRUE(gallery_->IsVisible);
  EXPECT_FALSE(view_.panel->IsVisible);
  const auto shot = Shot("video-panel-closed.png");
  // The flags above only say which panel counts as visible; this pixel shows that the gallery is
  // really drawn.
  ExpectNear(At(shot, {960, 540}), render::Rgb8(250, 200, 60), "the gallery is back");
}

}  // namespace

namespace {

// The host here binds only titles, so the test switches both badges on itself and compares their
// tops with the mask's, above which they would be cut off.
TEST_F(VideoPanelViewTest, TheFilmstripLeavesRoomForTheBadgesOverItsCards) {
  Open(2);
  bench_.engine().Advance(0.5);
  const ui::RectF mask = ui::RectTransform::Find(view_.filmstripList->GetNode())->WorldRect();
  for (const auto& item : view_.filmstripList->GetContents()) {
    for (const char* part : {"Fav", "New"}) {
      SCOPED_TRACE(item->GetNode()->Name() + "/" + part);
      Node* badge = item->GetNode()->Find(part);
      ASSERT_NE(badge, nullptr);
      // The scene's binding shows the heart; the badge shows for new videos.
      badge->SetActive(true);
      EXPECT_LE(ui::RectTransform::Find(badge)->WorldRect().YMax(), mask.YMax())
          << "under the top of the filmstrip's mask";
    }
  }
}

}  // namespace
