// The gallery of a large catalogue: only the blocks near the view hold items and pictures,
// scrolling far and back brings pictures back from the cache, and an icon's jump to a far
// group shows that group. The video scene on the virtual clock against the loopback server.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "browsing/GalleryPanel.h"
#include "browsing/GroupIconsClickHandler.h"
#include "browsing/SubCategoryScrollView.h"
#include "catalogue/VideoJsonManager.h"
#include "platform/ui/Toggle.h"
#include "playback/ThumbnailHelper.h"
#include "support/VideoSceneBench.h"
#include "ui/NodePaths.h"
#include "ui/PictureBudget.h"
#include "ui/UIRemoteImage.h"

namespace {

using lumora::Node;
using lumora::test::VideoSceneBench;
namespace ui = lumora::ui;

constexpr const char* kContent = node_paths::kGalleryContentPath;
constexpr int kGroups = 200;
constexpr int kVideos = 6;
constexpr int kFar = 150;

class GalleryAtScale : public ::testing::Test {
 protected:
  void SetUp() override {
    bench_.SetCatalogue(bench_.MakeCatalogue(std::vector<int>(kGroups, kVideos)));
    ASSERT_TRUE(bench_.LoadVideoScene(60));
  }

  Node* Block(int g) {
    return bench_.ui().ResolvePath(std::string(kContent) + "/Group_" + std::to_string(g));
  }
  // The item thumbnails of group g that show a picture, by video index.
  std::set<int> WithPictures(int g) {
    std::set<int> out;
    Node* block = Block(g);
    for (int v = 0; block && v < kVideos; ++v) {
      Node* item = block->Find("Videos/Video_" + std::to_string(v));
      auto* image = item ? item->GetComponentInChildren<UIRemoteImage>(true) : nullptr;
      if (image && image->downloadedTex) out.insert(v);
    }
    return out;
  }
  // Every group whose item thumbnails hold a picture.
  std::set<int> GroupsWithPictures() {
    std::set<int> out;
    for (int g = 0; g < kGroups; ++g) {
      if (!WithPictures(g).empty()) out.insert(g);
    }
    return out;
  }
  std::string Thumb(int g, int v) {
    return "/g" + std::to_string(g) + "/v" + std::to_string(v) + ".png";
  }
  // What a tap on the group's icon does: its toggle goes on.
  void Jump(int g) {
    SubCategoryScrollView* bar = SubCategoryScrollView::Instance.Get();
    ASSERT_NE(bar, nullptr);
    ASSERT_LT(static_cast<size_t>(g), bar->rhymes.size());
    auto* handler = bar->rhymes[static_cast<size_t>(g)]->GetComponent<GroupIconsClickHandler>();
    ASSERT_NE(handler, nullptr);
    handler->toggle->SetIsOn(true);
  }
  bool InView(int g) {
    auto* view = ui::RectTransform::Find(bench_.ui().ResolvePath(node_paths::kGalleryPath));
    Node* block = Block(g);
    if (!view || !block) return false;
    return ui::RectTransform::Of(block)->WorldRect().Overlaps(view->WorldRect());
  }

  VideoSceneBench bench_;
};

TEST_F(GalleryAtScale, OnlyBlocksNearTheViewHoldItemsAndPictures) {
  const GalleryPanel* gallery = GalleryPanel::Instance.Get();
  ASSERT_TRUE(bench_.RunUntil([&] { return !WithPictures(0).empty(); }, 30));
  bench_.Run(2);
  // Every block is there with a place for each of its videos, built or not.
  Node* content = bench_.ui().ResolvePath(kContent);
  ASSERT_EQ(content->ChildCount(), static_cast<size_t>(kGroups));
  for (int g : {0, 1, 100, kGroups - 1}) {
    SCOPED_TRACE(g);
    Node* videos = Block(g)->Find("Videos");
    ASSERT_EQ(videos->ChildCount(), static_cast<size_t>(kVideos));
    EXPECT_EQ(videos->Child(kVideos - 1)->Name(), "Video_" + std::to_string(kVideos - 1));
  }
  EXPECT_TRUE(gallery->Cells().IsBuilt(0));
  EXPECT_FALSE(gallery->Cells().IsBuilt(100));
  EXPECT_LE(gallery->Cells().BuiltCount(), 4u);
  EXPECT_EQ(Block(100)->Find("Videos/Video_0")->GetComponent<ThumbnailHelper>(), nullptr)
      << "a far block holds stand-ins, not items";
  for (int g : GroupsWithPictures()) {
    EXPECT_TRUE(gallery->Cells().IsBuilt(static_cast<size_t>(g))) << g;
    EXPECT_LE(g, 3);
  }
  // Pictures were fetched only for what came near the view.
  int fetched = 0;
  for (int g = 0; g < kGroups; ++g) {
    for (int v = 0; v < kVideos; ++v)
      fetched += bench_.server().RequestCount(Thumb(g, v));
  }
  EXPECT_GT(fetched, 0);
  EXPECT_LE(fetched, 4 * kVideos);
}

TEST_F(GalleryAtScale, AFarJumpShowsItsGroupAndComingBackTakesPicturesFromTheCache) {
  ASSERT_TRUE(bench_.RunUntil([&] { return !WithPictures(0).empty(); }, 30));
  bench_.Run(2);
  const std::set<int> first = WithPictures(0);

  Jump(kFar);
  const auto& snaps = VideoJsonManager::Instance->AllScrollerValue;
  ASSERT_GT(snaps.size(), static_cast<size_t>(kFar));
  auto* content = ui::RectTransform::Find(bench_.ui().ResolvePath(kContent));
  bench_.engine().RunFrame();
  EXPECT_FLOAT_EQ(content->AnchoredPosition().x, snaps[kFar]);
  EXPECT_TRUE(InView(kFar));
  ASSERT_TRUE(bench_.RunUntil([&] { return !WithPictures(kFar).empty(); }, 30))
      << "the group jumped to shows its pictures";
  ASSERT_TRUE(bench_.RunUntil([&] { return WithPictures(0).empty(); }, 30))
      << "the first group let its pictures go";
  EXPECT_FALSE(GalleryPanel::Instance->Cells().IsBuilt(0));

  Jump(0);
  ASSERT_TRUE(bench_.RunUntil([&] { return WithPictures(0) == first; }, 30));
  for (int v : first) {
    EXPECT_EQ(bench_.server().RequestCount(Thumb(0, v)), 1)
        << "video " << v << " came back from the cache, not the network";
  }
  EXPECT_LE(PictureBudget::Shared().HeldBytes(), PictureBudget::Limit());
}

}  // namespace

namespace {

// The items of group 0's block that are real (not stand-ins), by video index.
std::vector<int> RealItems(VideoSceneBench& bench) {
  std::vector<int> out;
  Node* videos = bench.ui().ResolvePath(std::string(kContent) + "/Group_0/Videos");
  if (!videos) return out;
  int j = 0;
  for (const auto& child : videos->Children()) {
    if (child->IsDestroying()) continue;
    if (child->GetComponent<ThumbnailHelper>()) out.push_back(j);
    ++j;
  }
  return out;
}

TEST(GalleryLargeGroup, OnlyTheItemsNearTheViewAreRealAndTheyFollowIt) {
  constexpr int kMany = 600;
  VideoSceneBench bench;
  bench.SetCatalogue(bench.MakeCatalogue({kMany}));
  ASSERT_TRUE(bench.LoadVideoScene(60));
  bench.Run(0.5);
  Node* videos = bench.ui().ResolvePath(std::string(kContent) + "/Group_0/Videos");
  ASSERT_NE(videos, nullptr);
  ASSERT_EQ(videos->ChildCount(), static_cast<size_t>(kMany)) << "a place for every video";
  std::vector<int> real = RealItems(bench);
  ASSERT_FALSE(real.empty());
  EXPECT_EQ(real.front(), 0);
  EXPECT_LT(real.size(), 120u) << "more than a few screens of items";
  // One run of items, in order.
  EXPECT_EQ(real.back() - real.front() + 1, static_cast<int>(real.size()));

  // Scrolled to the group's end: the window has followed, the start went back to stand-ins.
  auto* content = ui::RectTransform::Find(bench.ui().ResolvePath(kContent));
  auto* view = ui::RectTransform::Find(bench.ui().ResolvePath(node_paths::kGalleryPath));
  ASSERT_TRUE(content && view);
  const float width = ui::RectTransform::Of(videos)->WorldRect().XMax() - content->WorldRect().x -
                      view->WorldRect().width;
  content->SetAnchoredPosition({-width, content->AnchoredPosition().y});
  bench.Run(0.5);
  real = RealItems(bench);
  ASSERT_FALSE(real.empty());
  EXPECT_EQ(real.back(), kMany - 1);
  EXPECT_GT(real.front(), 0);
  EXPECT_LT(real.size(), 120u);
  const auto* last =
      videos->Find("Video_" + std::to_string(kMany - 1))->GetComponent<ThumbnailHelper>();
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->GetVideoData().VideoName, "Video 0-" + std::to_string(kMany - 1));
  EXPECT_EQ(last->GroupVideos().size(), static_cast<size_t>(kMany));
}

}  // namespace
