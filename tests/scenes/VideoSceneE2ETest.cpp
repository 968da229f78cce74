// The video scene in the app itself: runs on the sample library, headless on the
// virtual clock, driven by input scripts; what they leave is read from the tree dump and
// from screenshots (looked at by eye while writing these, checked here at known points).
#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "platform/render/Image.h"
#include "scenes/VideoScene.h"
#include "support/Process.h"
#include "support/SampleLibraryRun.h"
#include "ui/NodePaths.h"

namespace lumora {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

using test::SampleLibraryRun;

// The first node named `name` at or below `node`.
const json* Find(const json& node, const std::string& name) {
  if (node.value("name", "") == name) return &node;
  if (!node.contains("children")) return nullptr;
  for (const auto& child : node["children"]) {
    if (const json* found = Find(child, name)) return found;
  }
  return nullptr;
}

class VideoSceneRun : public ::testing::Test, protected SampleLibraryRun {
 protected:
  VideoSceneRun()
      : SampleLibraryRun(
            "video-e2e-" +
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())) {}
  void SetUp() override { ASSERT_TRUE(ok()); }

  // Runs the app with `script` (lines "SECONDS COMMAND ARGS"); false when it failed.
  bool Run(const std::string& script, std::vector<std::string> extra = {}) {
    auto result = SampleLibraryRun::Run(script, 60, extra);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return result.exitCode == 0;
  }
  json Tree(const std::string& name) const { return Dump(name); }
  std::string Path(const std::string& name) const { return Dir() + name; }
};

const std::string kGroup0 = std::string(node_paths::kGalleryContentPath) + "/Group_0";

// One run: the build, a tap that downloads, then an icon's jump while the download goes on.
TEST_F(VideoSceneRun, TheGalleryFillsATapDownloadsAndAnIconJumpsToItsGroup) {
  const std::string item = std::string(kGroup0) + "/Videos/Video_0";
  ASSERT_TRUE(Run("12 dump " + Path("built.json") + "\n" + "12.1 tap " + item + "\n" +
                  std::string("12.5 tap ") + node_paths::kIconsPath + "/Holder/Icon_2\n" +
                  "13 dump " + Path("jumped.json") + "\n" + "20 dump " + Path("done.json") +
                  "\n20.1 quit\n"));
  const json built = Tree("built.json");
  const json* content = At(built, node_paths::kGalleryContentPath);
  ASSERT_NE(content, nullptr);
  ASSERT_EQ((*content)["children"].size(), 4u);
  for (const auto& block : (*content)["children"]) {
    const json* videos = Find(block, "Videos");
    ASSERT_NE(videos, nullptr);
    EXPECT_EQ((*videos)["children"].size(), 5u);
  }
  const json* gallery = At(built, node_paths::kGalleryPath);
  EXPECT_FALSE((*gallery)["building"].get<bool>());
  // The loading screen is put away once the gallery has settled.
  const json* loader = At(built, "UISceneLoaderContainer/UISceneLoader");
  ASSERT_NE(loader, nullptr);
  EXPECT_EQ((*loader)["opacity"], 0);

  const json jumped = Tree("jumped.json");
  const json* bar = At(jumped, node_paths::kIconsPath);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ((*bar)["selectedIcon"], 2);
  const auto snaps = (*At(jumped, node_paths::kGalleryPath))["snapValues"];
  ASSERT_EQ(snaps.size(), 5u);
  EXPECT_FLOAT_EQ((*bar)["galleryX"].get<float>(), snaps[2].get<float>());

  const json done = Tree("done.json");
  const json* after = At(done, item);
  ASSERT_NE(after, nullptr);
  EXPECT_TRUE((*after)["downloaded"].get<bool>());
  EXPECT_FALSE((*after)["downloading"].get<bool>());
  EXPECT_TRUE((*At(done, item + "/Status/Play"))["active"].get<bool>());
  EXPECT_FALSE((*At(done, item + "/Status/Download"))["active"].get<bool>());
  // Its neighbour was not touched.
  EXPECT_FALSE((*At(done, std::string(kGroup0) + "/Videos/Video_1"))["downloaded"].get<bool>());
}

TEST_F(VideoSceneRun, FavouritesMarkedInTheHeartViewAreThereAfterARestart) {
  const std::string list = node_paths::kVideoGridListPath;
  ASSERT_TRUE(Run(std::string("12 tap ") + node_paths::kHeartPath + "\n" +
                  std::string("12.5 tap ") + node_paths::kVideoGridTabsPath +
                  "/All\n"
                  "13 tap " +
                  list +
                  "/2/Fav\n"
                  "13.5 dump " +
                  Path("marked.json") + "\n13.6 quit\n"));
  const json markedTree = Tree("marked.json");
  const json* marked = At(markedTree, list + "/2");
  ASSERT_NE(marked, nullptr);
  ASSERT_TRUE((*marked)["favourite"].get<bool>());
  const std::string video = (*marked)["video"];

  ASSERT_TRUE(Run(std::string("12 tap ") + node_paths::kHeartPath +
                  "\n"
                  "13 dump " +
                  Path("again.json") +
                  "\n"
                  "13.1 screenshot " +
                  Path("heart.png") + "\n13.2 quit\n"));
  const json again = Tree("again.json");
  const json* content = At(again, list);
  ASSERT_NE(content, nullptr);
  ASSERT_EQ((*content)["children"].size(), 1u);
  EXPECT_EQ((*content)["children"][0]["video"], video);
  EXPECT_TRUE((*content)["children"][0]["favourite"].get<bool>());
  EXPECT_FALSE(
      (*At(again, std::string(node_paths::kVideoGridPath) + "/Empty"))["active"].get<bool>());
  // In the gallery the same video is marked too.
  int marks = 0;
  std::function<void(const json&)> count = [&](const json& node) {
    if (node.value("video", "") == video && node.value("favourite", false)) ++marks;
    if (node.contains("children")) {
      for (const auto& child : node["children"])
        count(child);
    }
  };
  count(*At(again, node_paths::kGalleryContentPath));
  EXPECT_EQ(marks, 1);
}

// --- Screens of several shapes ---

struct Screen {
  int width, height;
};

class VideoSceneScreens : public VideoSceneRun, public ::testing::WithParamInterface<Screen> {};

render::Color Pixel(const render::Image& image, float xRef, float yFromTopRef, float scale,
                    bool fromRight = false) {
  const int x = static_cast<int>(fromRight ? image.width - xRef * scale : xRef * scale);
  const int y = static_cast<int>(yFromTopRef * scale);
  return image.Get(x, y);
}

bool Near(render::Color c, render::Color want, float tolerance = 0.08f) {
  return std::fabs(c.r - want.r) < tolerance && std::fabs(c.g - want.g) < tolerance &&
         std::fabs(c.b - want.b) < tolerance;
}

TEST_P(VideoSceneScreens, TheGalleryHoldsItsLayoutAtEveryShape) {
  const Screen s = GetParam();
  ASSERT_TRUE(Run("14 screenshot " + Path("gallery.png") + "\n14.1 quit\n",
                  {"--set", "WINDOW_WIDTH=" + std::to_string(s.width), "--set",
                   "WINDOW_HEIGHT=" + std::to_string(s.height)}));
  auto shot = render::LoadImageFile(Path("gallery.png"));
  ASSERT_TRUE(shot) << shot.message();
  ASSERT_EQ(shot->width, s.width);
  ASSERT_EQ(shot->height, s.height);
  // The whole 1920 x 1080 reference fits; the gallery's blocks grow with the height left
  // under the 200 px top bar, up to 1.4 times, about the middle of that room.
  const float scale = std::min(s.width / 1920.f, s.height / 1080.f);
  const float room = s.height / scale - 200;
  const float grow = std::clamp(room / 1000, 1.f, 1.4f);
  auto gallery = [&](float xRef, float yFromTopRef) {
    return Pixel(*shot, xRef * grow, 200 + room / 2 + (yFromTopRef - 640) * grow, scale);
  };
  // The heart button's glyph, right of the icon bar.
  EXPECT_TRUE(Near(Pixel(*shot, 270, 100, scale, true), render::Rgb8(255, 64, 129)));
  // Its white circle, just inside its edge.
  EXPECT_TRUE(Near(Pixel(*shot, 270, 44, scale, true), render::Rgb8(255, 255, 255)));
  // The first block's background in its left padding, one of the block colours.
  const render::Color block = gallery(20, 640);
  const render::Color colours[] = {render::Rgb8(255, 138, 101), render::Rgb8(244, 143, 177),
                                   render::Rgb8(129, 212, 120), render::Rgb8(186, 135, 238)};
  bool known = false;
  for (const auto& c : colours)
    known = known || Near(block, c);
  EXPECT_TRUE(known) << block.r << " " << block.g << " " << block.b;
  // The first item's card, right of the group picture (40 + 220 + 36 + 518 + 36): its white
  // margin left of the thumbnail, half way down the card.
  EXPECT_TRUE(Near(gallery(850 + 9, 296 + 165), render::Rgb8(255, 255, 255)));
  // The first icon is highlighted: its yellow ring, left of the icon's middle.
  EXPECT_TRUE(Near(Pixel(*shot, ::scenes::kIconBarLeft + 30 + 75 - 90, 100, scale),
                   render::Rgb8(255, 213, 79), 0.15f));
}

INSTANTIATE_TEST_SUITE_P(Shapes, VideoSceneScreens,
                         ::testing::Values(Screen{1280, 720}, Screen{1024, 768},
                                           Screen{2560, 1080}),
                         [](const auto& info) {
                           return std::to_string(info.param.width) + "x" +
                                  std::to_string(info.param.height);
                         });

}  // namespace
}  // namespace lumora
