// Remote images against the loopback server: when they fetch, what a failure leaves, and
// what scrolling away or reconnecting does.
#include <gtest/gtest.h>

#include <string>

#include "cache/FileManager.h"
#include "platform/core/Log.h"
#include "platform/services/files/FileSystem.h"
#include "platform/services/settings/Settings.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "support/VideoSceneBench.h"
#include "ui/PictureBudget.h"
#include "ui/UIRemoteImage.h"

namespace {

using lumora::Node;
using lumora::Vec2;
using lumora::test::VideoSceneBench;
namespace ui = lumora::ui;

constexpr Vec2 kOnScreen{400, 300};
// The screen is 1920 wide, so this is more than one further screen width beyond its right edge.
constexpr Vec2 kOffScreen{5000, 300};

// Builds a canvas whose images load from the bench's local server and take their online state from
// connectivity_, which a test raises by hand. Requests() then tells a network fetch from a cache
// hit: a picture that appears while the count stands still came from disk.
class RemoteImage : public ::testing::Test {
 protected:
  RemoteImage() {
    lumora::Log::SetEnabled(true);
    canvas_ = Node::Create("Canvas");
    canvas_->AddComponent<ui::Canvas>();
    canvas_->AddComponent<ui::CanvasScaler>();
    canvas_->AddComponent<RemoteImageConnectivity>()->source = [this] {
      return UIRemoteImage::ConnectivityFeed{&connectivity_, nullptr, false};
    };
  }

  // The graphic must suit the component: UIRemoteImageTest draws a sprite into an Image, the plain
  // one a texture into a RawImage. It goes on the node before the component that draws into it.
  template <typename T = UIRemoteImage>
  T* Image(Vec2 at, const std::string& path) {
    Node* node = Node::Create("Image", canvas_);
    ui::RectTransform::Of(node)->SetGeometry({{0, 0}, {0, 0}, {0.5f, 0.5f}, at, {200, 200}});
    if constexpr (std::is_same_v<T, UIRemoteImageTest>) {
      node->AddComponent<ui::Image>();
    } else {
      node->AddComponent<ui::RawImage>();
    }
    T* image = node->AddComponent<T>();
    // An empty path leaves SetUrl uncalled, so a test can make that call itself; loaded_ does not
    // count such images.
    if (!path.empty())
      image->SetUrl(
          Url(path), [this] { ++loaded_; }, false);
    return image;
  }
  std::string Url(const std::string& path) { return bench_.server().Url(path); }
  static void Move(UIRemoteImage* image, Vec2 at) {
    ui::RectTransform::Of(image->GetNode())->SetAnchoredPosition(at);
  }
  int Requests(const std::string& path) { return bench_.server().RequestCount(path); }

  lumora::ScopedLogCapture logs_;
  // Before the bench: the images leave it as the bench goes.
  lumora::Event<bool> connectivity_;
  VideoSceneBench bench_;
  Node* canvas_ = nullptr;
  int loaded_ = 0;
};

TEST_F(RemoteImage, AnImageSeenForLessThanTheDelayNeverDownloads) {
  bench_.server().SetBody("/a.png", VideoSceneBench::Png(40, 40));
  UIRemoteImage* image = Image(kOnScreen, "/a.png");
  bench_.Run(1.0);
  EXPECT_TRUE(image->IsVisible);
  // Leaves after 1.0 s in view, before the delay is over. The two seconds that follow give a timer
  // that ignored visibility room to fire.
  Move(image, kOffScreen);
  bench_.Run(2.0);
  EXPECT_FALSE(image->IsVisible);
  EXPECT_EQ(Requests("/a.png"), 0);
  EXPECT_EQ(image->downloadedTex, nullptr);
}

TEST_F(RemoteImage, AVisibleImageLoadsAfterTheDelayOnceAndASmallPictureIsLogged) {
  // 15 x 16 pixels: 960 bytes of raw data.
  bench_.server().SetBody("/small.png", VideoSceneBench::Png(15, 16));
  UIRemoteImage* image = Image(kOnScreen, "/small.png");
  // Still no request after 1.3 s in view, so the delay is longer than that.
  bench_.Run(1.3);
  EXPECT_EQ(Requests("/small.png"), 0);
  ASSERT_TRUE(bench_.RunUntil([&] { return image->downloadedTex != nullptr; }));
  EXPECT_EQ(loaded_, 1);
  EXPECT_EQ(image->DynamicImage()->Pixels(), image->downloadedTex);
  EXPECT_TRUE(logs_->Contains("Texture Size too small"));
  // An explicit LoadImage and a trip out of view and back are both occasions for a second fetch;
  // neither may raise the count above 1.
  image->LoadImage();
  Move(image, kOffScreen);
  bench_.Run(0.5);
  Move(image, kOnScreen);
  bench_.Run(2);
  EXPECT_EQ(Requests("/small.png"), 1) << "a loaded picture is never fetched again";
}

TEST_F(RemoteImage, APictureThatDoesNotDecodeIsRemovedAndFetchedAgainNextTime) {
  bench_.server().SetBody("/broken.png", "this is not a picture");
  UIRemoteImage* image = Image(kOnScreen, "/broken.png");
  image->LoadImage();
  // Waits for the fetch to end and not for a texture, since none will come from these bytes.
  ASSERT_TRUE(bench_.RunUntil([&] { return !image->IsFetching(); }));
  EXPECT_EQ(image->downloadedTex, nullptr);
  EXPECT_TRUE(logs_->Contains("Fail to download : " + Url("/broken.png")));
  // The download itself succeeded, so the file has to be deleted after the failed decode. Left in
  // the cache, it would be decoded again by the next LoadImage and the good picture below would
  // never be requested.
  EXPECT_FALSE(FileManager::IsFileDownloaded(Url("/broken.png")));
  bench_.server().SetBody("/broken.png", VideoSceneBench::Png(40, 40));
  image->LoadImage();
  ASSERT_TRUE(bench_.RunUntil([&] { return image->downloadedTex != nullptr; }));
  EXPECT_EQ(Requests("/broken.png"), 2);
}

TEST_F(RemoteImage, ComingBackOnlineReloadsWhatFailedAndNothingLoaded) {
  bench_.server().SetBody("/ok.png", VideoSceneBench::Png(40, 40));
  // The body is there as well, but the 500 hides it until ClearFaults.
  bench_.server().SetFaults("/later.png", lumora::test::RouteFaults{.status = 500});
  bench_.server().SetBody("/later.png", VideoSceneBench::Png(40, 40));
  UIRemoteImage* ok = Image(kOnScreen, "/ok.png");
  UIRemoteImage* later = Image({700, 300}, "/later.png");
  // Shares its address with the failing image, so only being out of view sets it apart.
  UIRemoteImage* away = Image(kOffScreen, "/later.png");
  ok->LoadImage();
  later->LoadImage();
  ASSERT_TRUE(bench_.RunUntil([&] { return ok->downloadedTex && !later->IsFetching(); }));
  bench_.Run(0.2);
  EXPECT_EQ(later->downloadedTex, nullptr);
  bench_.server().ClearFaults("/later.png");
  // Going offline first makes the next call a return to online. That return retries the image that
  // failed, with no LoadImage from the test.
  connectivity_.Invoke(false);
  connectivity_.Invoke(true);
  ASSERT_TRUE(bench_.RunUntil([&] { return later->downloadedTex != nullptr; }));
  EXPECT_EQ(Requests("/ok.png"), 1);
  EXPECT_EQ(away->downloadedTex, nullptr) << "an image out of view waits until it is seen";
}

TEST_F(RemoteImage, AnEmptyAddressNeverFetchesAndANewOneClearsThePicture) {
  UIRemoteImage* image = Image(kOnScreen, "");
  image->SetUrl("", nullptr, false);
  image->LoadImage();
  bench_.Run(2);
  // Counts requests for any path, so a fetch of some address made from the empty string would show
  // up too.
  EXPECT_EQ(bench_.server().TotalRequests(), 0);
  EXPECT_FALSE(image->IsFetching());

  bench_.server().SetBody("/one.png", VideoSceneBench::Png(40, 40));
  // The two sizes differ so that the width at the end tells which picture is shown.
  bench_.server().SetBody("/two.png", VideoSceneBench::Png(30, 30));
  image->SetUrl(Url("/one.png"), nullptr, false);
  image->LoadImage();
  ASSERT_TRUE(bench_.RunUntil([&] { return image->downloadedTex != nullptr; }));
  image->SetUrl(Url("/two.png"), nullptr, false);
  // The old picture goes as soon as the address changes, before anything is fetched; otherwise it
  // would stand under the new address until the download ended.
  EXPECT_EQ(image->downloadedTex, nullptr);
  EXPECT_EQ(image->DynamicImage()->Pixels(), nullptr);
  image->LoadImage();
  ASSERT_TRUE(bench_.RunUntil([&] { return image->downloadedTex != nullptr; }));
  EXPECT_EQ(image->downloadedTex->width, 30);
}

TEST_F(RemoteImage, ScrollingOneImageAwayLeavesTheDownloadItSharesToTheOther) {
  bench_.server().SetBody("/shared.png", VideoSceneBench::Png(200, 200));
  // Slow on purpose: at 1500 bytes a second the 0.4 s up to the check below carry about 600 bytes,
  // so the first image leaves while the download is running.
  bench_.server().SetFaults("/shared.png", lumora::test::RouteFaults{.bytesPerSecond = 1500});
  UIRemoteImage* first = Image(kOnScreen, "/shared.png");
  UIRemoteImage* second = Image({700, 300}, "/shared.png");
  first->LoadImage();
  second->LoadImage();
  bench_.Run(0.1);
  ASSERT_TRUE(FileManager::IsDownloadInitiated({Url("/shared.png")}));
  Move(first, kOffScreen);
  bench_.Run(0.3);
  EXPECT_FALSE(first->IsFetching());
  // The longer limit makes room for the throttled transfer.
  ASSERT_TRUE(bench_.RunUntil([&] { return second->downloadedTex != nullptr; }, 20));
  // The file is complete by now, yet the image that left takes nothing from it while out of view.
  EXPECT_EQ(first->downloadedTex, nullptr);
  EXPECT_EQ(Requests("/shared.png"), 1);

  // Alone, an image that leaves cancels its download.
  bench_.server().SetBody("/alone.png", VideoSceneBench::Png(200, 200));
  bench_.server().SetFaults("/alone.png", lumora::test::RouteFaults{.bytesPerSecond = 1500});
  UIRemoteImage* alone = Image(kOnScreen, "/alone.png");
  alone->LoadImage();
  bench_.Run(0.1);
  Move(alone, kOffScreen);
  bench_.Run(0.3);
  EXPECT_FALSE(FileManager::IsDownloadInitiated({Url("/alone.png")}));
  // The part that had arrived must not pass for a cached picture, or a later load would try to
  // decode half a file.
  EXPECT_FALSE(FileManager::IsFileDownloaded(Url("/alone.png")));
}

TEST_F(RemoteImage, ACachedPictureShowsAsSoonAsItIsSeen) {
  const std::string url = Url("/cached.png");
  // Writing a file at the path the cache derives from the address stands in for an earlier
  // download. The server gets no body for it, so the picture can come only from disk.
  const std::string path = FileManager::GetFilePath(url);
  ASSERT_TRUE(lumora::files::CreateDirectories(path.substr(0, path.rfind('/'))));
  ASSERT_TRUE(lumora::files::WriteFileAtomic(path, VideoSceneBench::Png(40, 40)));
  UIRemoteImage* image = Image(kOnScreen, "/cached.png");
  bench_.Run(0.3);
  // Well before the delay of a network fetch it is shown, or being decoded off the main thread.
  EXPECT_TRUE(image->downloadedTex || image->IsFetching());
  ASSERT_TRUE(bench_.RunUntil([&] { return image->downloadedTex != nullptr; }));
  EXPECT_EQ(bench_.server().TotalRequests(), 0);
}

TEST_F(RemoteImage, TheSpriteVariantDrawsIntoItsImage) {
  bench_.server().SetBody("/sprite.png", VideoSceneBench::Png(40, 40));
  // Created without an address because this class is given its own through a SetUrl call without a
  // callback.
  auto* image = Image<UIRemoteImageTest>(kOnScreen, "");
  image->SetUrl(Url("/sprite.png"), false);
  image->LoadImage();
  ASSERT_TRUE(bench_.RunUntil([&] { return image->downloadedTex != nullptr; }));
  ASSERT_NE(image->SpriteImage()->sprite, nullptr);
  EXPECT_EQ(image->SpriteImage()->sprite->Size().x, 40);
}

TEST_F(RemoteImage, APictureFarFromTheScreenIsLetGoAndComesBackFromTheCache) {
  bench_.server().SetBody("/far.png", VideoSceneBench::Png(40, 40));
  UIRemoteImage* image = Image(kOnScreen, "/far.png");
  image->LoadImage();
  ASSERT_TRUE(bench_.RunUntil([&] { return image->downloadedTex != nullptr; }));
  // Taken while the picture is loaded, so letting it go must lower the total by exactly 40 x 40 x
  // 4 = 6400 bytes.
  const size_t held = PictureBudget::Shared().HeldBytes();
  // Just off the screen, within a screen of it: kept.
  Move(image, {2300, 300});
  // Centred at 2300 and 200 wide, the image starts at 2200, 280 pixels past the right edge.
  bench_.Run(1);
  EXPECT_NE(image->downloadedTex, nullptr);
  // Two screens away: let go, texture and all.
  Move(image, {1920 * 2 + 600, 300});
  // Now its left edge is at 4340, 2420 pixels past the right edge and so more than one screen
  // width away.
  ASSERT_TRUE(bench_.RunUntil([&] { return image->IsReleased(); }));
  EXPECT_EQ(image->downloadedTex, nullptr);
  EXPECT_EQ(image->DynamicImage()->Pixels(), nullptr);
  EXPECT_EQ(PictureBudget::Shared().HeldBytes(), held - 40 * 40 * 4);
  Move(image, kOnScreen);
  ASSERT_TRUE(bench_.RunUntil([&] { return image->downloadedTex != nullptr; }));
  EXPECT_EQ(Requests("/far.png"), 1);
}

TEST_F(RemoteImage, OverTheBudgetTheLeastRecentlyDrawnPictureGoesFirst) {
  // 300 x 300 pictures are 360,000 bytes each: two fit in one megabyte, three do not.
  lumora::ScopedSettingOverride budget(std::string(lumora::setting::kImageTextureBudgetMb),
                                       std::int64_t{1});
  // Clipped to the screen, so that what lies beside it is not drawn.
  canvas_->AddComponent<ui::RectMask>();
  for (const char* path : {"/drawn.png", "/beside.png", "/third.png"})
    bench_.server().SetBody(path, VideoSceneBench::Png(300, 300));
  UIRemoteImage* drawn = Image(kOnScreen, "/drawn.png");
  // Starts at 2100, 180 pixels past the edge: masked and not drawn, but near enough that distance
  // alone would not release it. Only the budget can.
  UIRemoteImage* beside = Image({2200, 300}, "/beside.png");
  drawn->LoadImage();
  beside->LoadImage();
  ASSERT_TRUE(bench_.RunUntil([&] { return drawn->downloadedTex && beside->downloadedTex; }));
  // These frames draw the first image and not the one beside it, which makes the latter the least
  // recently drawn.
  bench_.Run(0.2);
  UIRemoteImage* third = Image({900, 300}, "/third.png");
  third->LoadImage();
  // The third picture brings the sum to 1,080,000 bytes, over the limit, so one of the others has
  // to go.
  ASSERT_TRUE(bench_.RunUntil([&] { return third->downloadedTex != nullptr; }));
  EXPECT_TRUE(beside->IsReleased());
  EXPECT_NE(drawn->downloadedTex, nullptr);
  EXPECT_LE(PictureBudget::Shared().HeldBytes(), PictureBudget::Limit());

  // Seen again, it comes back from the cache, and the budget still holds.
  Move(beside, {1400, 300});
  // All three are in view now and still do not fit together, so bringing this one back must cost
  // another its texture. The test leaves open which.
  ASSERT_TRUE(bench_.RunUntil([&] { return beside->downloadedTex != nullptr; }));
  EXPECT_EQ(Requests("/beside.png"), 1);
  EXPECT_LE(PictureBudget::Shared().HeldBytes(), PictureBudget::Limit());
}

}  // namespace
