// Every screen of the app on every window shape, from a phone held upright to a 21:9
// monitor: the demo library on loopback, headless, on the virtual clock. From the tree
// dumps alone (each node's rectangle and whether it takes input), every control a child or a
// parent can reach lies wholly on the screen and under no other control, and each screen's
// own controls are there to be reached.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/render/Geometry.h"
#include "platform/services/prefs/PreferenceStore.h"
#include "promotion/ParentGate.h"
#include "playback/ScreenTime.h"
#include "storage/GameConstants.h"
#include "support/SampleLibraryRun.h"
#include "ui/NodePaths.h"

namespace {

using lumora::PreferenceStore;
using lumora::render::RectF;
using nlohmann::json;

// Turns the app's tree dumps into flat lists of the controls that take input and judges those
// lists as plain geometry. Collect walks a dump, LayoutFaults looks for controls off the screen or
// over one another, and Check applies both to one screen. Each run starts the app in a window of a
// given size and plays a timed script that writes the dumps; they are read only after the app has
// quit. Further tests turn the window while the app is running and measure how the gallery's cards
// are arranged when upright.
const std::string kItems = std::string(node_paths::kGalleryContentPath) + "/Group_0/Videos/";
constexpr const char* kPanel = node_paths::kVideoPanelPath;
constexpr const char* kGrid = node_paths::kVideoGridPath;
constexpr const char* kSettings = node_paths::kSettingsCardPath;
constexpr const char* kGate = node_paths::kParentGateCardPath;
constexpr const char* kOffline = node_paths::kOfflineCardPath;
constexpr const char* kBreak = node_paths::kBreakScreenPath;

struct Control {
  std::string path;
  RectF visible;  // its rectangle inside the masks that clip it
};

// The dump lists x, y, width and height in window pixels, with y growing downwards: the top bar of
// a 1920 wide window is [0, 0, 1920, 200].
RectF RectOf(const json& node) {
  const json& r = node["rect"];
  return {r[0].get<float>(), r[1].get<float>(), r[2].get<float>(), r[3].get<float>()};
}

// The const operator[] has no fallback for a missing key, so the node must carry "components";
// Collect asks only nodes that have a rectangle.
bool HasComponent(const json& node, const char* type) {
  const json& list = node["components"];
  return std::find(list.begin(), list.end(), type) != list.end();
}

// Walks depth first and builds each path from the names on the way down. The clip is passed by
// value, so a mask narrows its own subtree and leaves its siblings alone. With a mask spanning x 0
// to 100, a button from 80 to 140 is recorded as 80 to 100, so content scrolled out of a list is
// not taken for a control off the screen.
void Collect(const json& node, const std::string& parent, std::optional<RectF> clip,
             std::vector<Control>& out) {
  // Ends the walk for the whole subtree; a node without the field counts as inactive.
  if (!node.value("activeInHierarchy", false)) return;
  const std::string path = parent.empty() ? node["name"].get<std::string>()
                                          : parent + "/" + node["name"].get<std::string>();
  if (node.contains("rect")) {
    const RectF r = RectOf(node);
    // Recorded before the node's own mask is applied, so a control that is itself a mask is cut
    // only by the masks above it.
    if (node.value("interactable", false)) out.push_back({path, clip ? r.Intersect(*clip) : r});
    // Nested masks add up: what is left for the children is the part common to all of them.
    if (HasComponent(node, "RectMask")) clip = clip ? r.Intersect(*clip) : r;
  }
  for (const json& child : node["children"])
    Collect(child, path, clip, out);
}

// The controls that take input now, each with where it can be touched.
std::vector<Control> Controls(const json& dump) {
  std::vector<Control> out;
  for (const json& root : dump["roots"])
    Collect(root, "", std::nullopt, out);
  return out;
}

// True only for a real descendant, not for the path itself. The slash keeps siblings with a common
// beginning apart: "List/Row_1/Button" is within "List/Row_1", "List/Row_10" is not. The size test
// comes first and keeps the index in range.
bool Within(const std::string& path, const std::string& ancestor) {
  return path.size() > ancestor.size() && path.compare(0, ancestor.size(), ancestor) == 0 &&
         path[ancestor.size()] == '/';
}

// Every fault of the layout, one line each: a control off the screen, two that overlap.
std::vector<std::string> LayoutFaults(const std::vector<Control>& controls, float width,
                                      float height) {
  constexpr float kSlack = 0.5f;  // rounding of the dump's pixels
  std::vector<std::string> faults;
  for (const Control& c : controls) {
    const RectF& r = c.visible;
    if (r.x < -kSlack || r.y < -kSlack || r.XMax() > width + kSlack || r.YMax() > height + kSlack) {
      faults.push_back(c.path + " leaves the screen: [" + std::to_string(r.x) + ", " +
                       std::to_string(r.y) + ", " + std::to_string(r.width) + ", " +
                       std::to_string(r.height) + "]");
    }
  }
  for (size_t i = 0; i < controls.size(); ++i) {
    // Starts after i, so each pair is compared once and no control with itself.
    for (size_t j = i + 1; j < controls.size(); ++j) {
      const Control& a = controls[i];
      const Control& b = controls[j];
      if (Within(a.path, b.path) || Within(b.path, a.path)) continue;  // a part of the other
      const RectF both = a.visible.Intersect(b.visible);
      // The shared area must be more than a pixel both ways, so neighbours that touch, or share
      // 0.6 of a pixel through rounding, are no fault.
      if (both.width > 1 && both.height > 1) faults.push_back(a.path + " overlaps " + b.path);
    }
  }
  return faults;
}

// Compares the whole path and says only that the node is active and takes input; where it lies is
// for LayoutFaults to judge.
bool Reachable(const std::vector<Control>& controls, const std::string& path) {
  return std::any_of(controls.begin(), controls.end(),
                     [&](const Control& c) { return c.path == path; });
}

struct Shape {
  const char* name;
  int width, height;
};

const Shape kShapes[] = {
    {"9:21 phone upright", 1080, 2520},
    {"9:16 phone upright", 720, 1280},
    {"3:4 tablet upright", 1536, 2048},
    {"4:3 at the smallest size", 800, 600},
    {"4:3", 1024, 768},
    {"16:10", 1280, 800},
    {"16:9 at 4K", 3840, 2160},
    {"21:9", 2560, 1080},
};

struct Screen {
  const char* name;
  const char* dump;
  std::string shows;                  // the node that must be on screen
  std::vector<std::string> controls;  // and some of its controls, reachable
};

// The dump names must match those the browsing script writes. The order here is free, because the
// list is gone through after the run has ended.
std::vector<Screen> BrowsingScreens() {
  const std::string strip = std::string(kPanel) + "/FilmStrip/Container";
  const std::string bar = std::string(kPanel) + "/Controls/Bar";
  return {
      {"gallery",
       "gallery.json",
       node_paths::kGalleryPath,
       {std::string(kItems) + "Video_0", node_paths::kHeartPath, node_paths::kSettingsButtonPath}},
      // At rest the filmstrip shows its top edge under the video: what peeks out is on the
      // screen, and none of it below the edge.
      {"playing, the filmstrip at rest",
       "resting.json",
       strip,
       {bar + "/BackButton", bar + "/PlayPauseButton", bar + "/NextButton",
        bar + "/SeekRow/Slider"}},
      {"playing with the filmstrip",
       "playing.json",
       strip,
       {bar + "/BackButton", bar + "/PlayPauseButton", bar + "/NextButton", bar + "/SeekRow/Slider",
        strip + "/CloseButton"}},
      {"favourites grid",
       "favourites.json",
       kGrid,
       {std::string(kGrid) + "/Bar/Tabs/New", std::string(kGrid) + "/Bar/Tabs/All",
        std::string(kGrid) + "/Bar/Close"}},
      {"settings card",
       "settings-card.json",
       kSettings,
       {std::string(kSettings) + "/RateUsButton", std::string(kSettings) + "/CloseButton",
        std::string(kSettings) + "/OfflineButton"}},
      {"parent gate",
       "gate.json",
       kGate,
       {std::string(kGate) + "/Task/Answers/Answer_0",
        std::string(kGate) + "/Task/Answers/Answer_1",
        std::string(kGate) + "/Task/Answers/Answer_2",
        std::string(kGate) + "/Task/Answers/Answer_3", std::string(kGate) + "/CloseButton"}},
      {"offline page",
       "offline.json",
       kOffline,
       {std::string(kOffline) + "/CloseButton",
        std::string(kOffline) + "/List/Content/Row_0/DownloadButton"}},
  };
}

// Given both to the app and to the test's own ParentGate, so that both draw the same questions and
// the test can work out the right answer. The two must stay equal.
constexpr std::uint32_t kGateSeed = 7;

class ShapeRun : public ::testing::Test, protected lumora::test::SampleLibraryRun {
 protected:
  ShapeRun() : SampleLibraryRun("shapes-e2e") {}
  using SampleLibraryRun::Run;

  // Also passes the gate's seed, so whichever test opens the gate gets predictable questions.
  static std::vector<std::string> Size(const Shape& s) {  // a window of the shape
    return {"--set", "WINDOW_WIDTH=" + std::to_string(s.width), "--set",
            "WINDOW_HEIGHT=" + std::to_string(s.height), "--set",
            "PARENT_GATE_SEED=" + std::to_string(kGateSeed)};
  }
  // A failed ASSERT leaves only this function, so the caller goes on to the next screen; faults
  // are added one by one, so a single run reports them all.
  void Check(const Shape& shape, const Screen& screen) {
    SCOPED_TRACE(screen.name);
    const json dump = Dump(screen.dump);
    ASSERT_FALSE(dump.is_discarded()) << "no dump " << screen.dump;
    // Comes before the geometry: if the screen never opened, the layout of whatever was showing
    // instead would be judged in its place.
    ASSERT_TRUE(Shown(dump, screen.shows)) << screen.shows;
    const auto controls = Controls(dump);
    for (const std::string& path : screen.controls)
      EXPECT_TRUE(Reachable(controls, path)) << path << " cannot be reached";
    for (const std::string& fault : LayoutFaults(controls, shape.width, shape.height))
      ADD_FAILURE() << fault;
  }
};

// One app run per shape, so that each test stays short on a small machine.
class ScreenShapes : public ShapeRun, public ::testing::WithParamInterface<Shape> {};

// One run of the app visits all the browsing screens, and each step of the script relies on the
// one before: the favourites grid has to be closed before the settings button is held, and the
// gate before the next button on the settings card is tapped. A new step must keep both the order
// and the pauses between them.
TEST_P(ScreenShapes, EveryControlOfEveryScreenIsOnTheScreenAndUnderNoOtherControl) {
  ASSERT_TRUE(ok());
  const Shape& shape = GetParam();
  const std::string dir = Dir();
  const std::string bar = std::string(kPanel) + "/Controls/Bar";
  // The second question of the gate opens the offline page.
  ParentGate gate(kGateSeed);
  // Asked twice because the script opens the gate twice: RateUsButton brings the first question,
  // which is closed unanswered, and OfflineButton the second. Another gate visit earlier in the
  // script would need another Ask here.
  gate.Ask(0);
  gate.Ask(0);
  const std::string right =
      std::string(kGate) + "/Task/Answers/Answer_" + std::to_string(gate.Current().correctIndex);
  // The first tap downloads the clip, the second plays it.
  const std::string script = "7 dump " + dir + "gallery.json\n" +     //
                             "7.5 tap " + kItems + "Video_0\n" +      //
                             "10 tap " + kItems + "Video_0\n" +       //
                             "11.4 dump " + dir + "resting.json\n" +  //
                             "11.5 swipe 500 300 500 800 0.3\n" +     // the filmstrip slides up
                             "12.5 dump " + dir + "playing.json\n" +  //
                             "13 tap " + bar + "/BackButton\n" +      //
                             std::string("14 tap ") + node_paths::kHeartPath + "\n" +  //
                             "15 tap " + kGrid + "/Bar/Tabs/Favourites\n" +            //
                             "16 dump " + dir + "favourites.json\n" +                  //
                             "16.5 tap " + kGrid + "/Bar/Close\n" +                    //
                             std::string("17.5 hold ") + node_paths::kSettingsButtonPath +
                             " 2.2\n" +                                     //
                             "20.5 dump " + dir + "settings-card.json\n" +  //
                             "21 tap " + kSettings + "/RateUsButton\n" +    //
                             "21.6 dump " + dir + "gate.json\n" +           //
                             "22 tap " + kGate + "/CloseButton\n" +         //
                             "23 tap " + kSettings + "/OfflineButton\n" +   //
                             "23.5 tap " + right + "\n" +                   //
                             "24.5 dump " + dir + "offline.json\n" +        //
                             "25 quit\n";
  const auto result = Run(script, 40, Size(shape));
  // Checked before any dump is read, since a run that failed may not have written them.
  ASSERT_EQ(result.exitCode, 0) << result.err;
  for (const Screen& screen : BrowsingScreens())
    Check(shape, screen);
}

// Has its own run because the break screen covers the gallery, so the browsing script could not go
// on behind it.
TEST_P(ScreenShapes, TheBreakScreenFits) {
  ASSERT_TRUE(ok());
  const Shape& shape = GetParam();
  // Today's screen time is used up before the start: the break comes at once.
  WithStore([](PreferenceStore& store) {
    // The limit is in minutes and the watched time below in seconds: 15 minutes against 15 * 60 =
    // 900 seconds, so the limit is exactly reached.
    ASSERT_TRUE(store.SetInt(GameConstants::SCREEN_TIME_LIMIT, 15));
    // Stored as today, so that the watched seconds count for the day the app starts on.
    ASSERT_TRUE(store.SetInt(GameConstants::SCREEN_TIME_DAY, LocalDayOf(LocalDateTime::Now())));
    ASSERT_TRUE(store.SetFloat(GameConstants::SCREEN_TIME_WATCHED, 15 * 60));
  });
  const Screen screen{
      "break screen", "break.json", kBreak, {std::string(kBreak) + "/ParentsButton"}};
  const auto result = Run("8 dump " + Dir() + "break.json\n8.1 quit\n", 15, Size(shape));
  ASSERT_EQ(result.exitCode, 0) << result.err;
  Check(shape, screen);
}

// Names come from the size, such as "1080x2520", since GoogleTest allows no spaces or colons in
// them and the shapes' own names have both. They must also be unique, so no two shapes may share a
// size.
INSTANTIATE_TEST_SUITE_P(Shapes, ScreenShapes, ::testing::ValuesIn(kShapes), [](const auto& info) {
  return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
});

// Keeps one app running through several window sizes: 1920 by 1080, upright, back again, upright
// once more to start the video, and 2048 by 1536 while it plays. The dumps follow a turn by 0.1 or
// 0.2 seconds, so a layout that settled only later would show up as a failure.
TEST_F(ShapeRun, ARotationReLaysOutAtOnceAndKeepsTheChildsPlaceAndTheVideo) {
  ASSERT_TRUE(ok());
  const std::string dir = Dir();
  const std::string items =
      std::string(node_paths::kGalleryContentPath) + "/Group_2/Videos/Video_0";
  const auto result =
      Run(std::string("7 tap ") + node_paths::kIconsPath +
              "/Holder/Icon_2\n"  // the third group
              "8.5 dump " +
              dir + "landscape.json\n" + "9 window size 1080 2340\n" + "9.1 dump " + dir +
              "portrait.json\n" + "9.2 window size 1920 1080\n" + "9.3 dump " + dir +
              "back.json\n" + "9.4 window size 1080 2340\n" + "9.5 tap " + items +
              "\n" +  // downloads
              "12 tap " + items + "\n" +                       // plays
              // Up, the filmstrip shows whole (at rest it peeks from the bottom).
              "13.2 swipe 500 300 500 800 0.3\n" + "14 dump " + dir + "playing.json\n" +
              "14.1 window size 2048 1536\n" + "14.3 dump " + dir + "turned.json\n" + "14.5 quit\n",
          30, Size({"16:9", 1920, 1080}));
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const json landscape = Dump("landscape.json"), portrait = Dump("portrait.json");
  const json playing = Dump("playing.json"), turned = Dump("turned.json");
  ASSERT_FALSE(turned.is_discarded()) << result.err;

  const char* icons = node_paths::kIconsPath;
  const json back = Dump("back.json");
  ASSERT_FALSE(back.is_discarded()) << result.err;
  // Each block takes the shape of the screen it is on, and the third group stays in view.
  const std::string group = std::string(node_paths::kGalleryContentPath) + "/Group_2";
  // Holds pointers, so the dumps are not copied. The landscape shape is checked a second time
  // after the turn back, which shows that nothing of the upright layout stays behind.
  for (const auto& [name, dump, width, height] :
       {std::tuple{"landscape", &landscape, 1920, 1080}, {"portrait", &portrait, 1080, 2340},
        {"landscape again", &back, 1920, 1080}}) {
    SCOPED_TRACE(name);
    const bool upright = height > width;
    EXPECT_EQ((*At(*dump, icons))["selectedIcon"], 2) << "the same group in view";
    const json* block = At(*dump, group);
    const json* header = At(*dump, group + "/Header");
    const json* videos = At(*dump, group + "/Videos");
    ASSERT_TRUE(block && header && videos);
    const RectF area = RectOf(*block), picture = RectOf(*header);
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    // In view means that the block spans the middle of the window: at 1920 wide it starts left of
    // 960 and ends right of it.
    EXPECT_TRUE(area.x < w * 0.5f && area.XMax() > w * 0.5f) << "the group is in view";
    std::vector<float> rows;
    // Both begin at the largest float, so the first card with a rectangle replaces them.
    float cardsLeft = std::numeric_limits<float>::max(), cardsTop = cardsLeft;
    for (const json& card : (*videos)["children"]) {
      if (!card.contains("rect")) continue;
      const RectF r = RectOf(card);
      cardsLeft = std::min(cardsLeft, r.x);
      cardsTop = std::min(cardsTop, r.y);
      // Tops less than a pixel apart are one row: 300, 300.4 and 620 make two rows.
      if (std::none_of(rows.begin(), rows.end(), [&](float y) { return std::abs(y - r.y) < 1; }))
        rows.push_back(r.y);
    }
    // The height left under the top bar. In landscape that is 1080 - 200 = 880, so the block must
    // be taller than 528; upright it is 2340 - 360 = 1980, and the block must be taller than 1584.
    const float below = h - RectOf(*At(*dump, node_paths::kTopBarPath)).YMax();
    if (upright) {
      EXPECT_GE(rows.size(), 3u);
      // With y growing downwards, the picture's lower edge may not pass the top of the highest
      // card, give or take half a pixel.
      EXPECT_LE(picture.YMax(), cardsTop + 0.5f) << "the group's picture is above its cards";
      EXPECT_GT(area.height, 0.8f * below) << "the block uses the height under the bar";
    } else {
      EXPECT_EQ(rows.size(), 2u);
      EXPECT_LE(picture.XMax(), cardsLeft + 0.5f) << "the group's picture is left of its cards";
      EXPECT_GT(area.height, 0.6f * below);
    }
  }
  // The JSON library compares numbers by value, so these whole numbers also match pixels dumped as
  // floats.
  EXPECT_EQ((*At(landscape, node_paths::kTopBarPath))["rect"], json({0, 0, 1920, 200}));
  EXPECT_EQ((*At(portrait, node_paths::kTopBarPath))["rect"], json({0, 0, 1080, 360}))
      << "two rows, in the frame after the resize";
  for (const std::string& fault : LayoutFaults(Controls(portrait), 1080, 2340))
    ADD_FAILURE() << fault;

  const json* before = At(playing, "VideoPlayer");
  const json* after = At(turned, "VideoPlayer");
  ASSERT_TRUE(before && after);
  EXPECT_TRUE(before->value("playing", false));
  EXPECT_TRUE(after->value("playing", false)) << "the video plays on";
  // Playing alone would also hold for another clip; the same URL shows that the turn kept this
  // one.
  EXPECT_EQ((*after)["mediaURL"], (*before)["mediaURL"]);
  EXPECT_EQ((*At(turned, std::string(kPanel) + "/Video"))["rect"], json({0, 0, 2048, 1536}));
  for (const std::string& fault : LayoutFaults(Controls(turned), 2048, 1536))
    ADD_FAILURE() << fault;
}

}  // namespace

// Upright, the gallery is made for the shape: the first block fills the height under the top
// bar, its picture sits above its cards, and two columns of cards show whole side by side.
TEST_F(ShapeRun, UprightTheGalleryFillsTheHeightWithTwoColumnsOfCardsUnderTheGroupsPicture) {
  ASSERT_TRUE(ok());
  for (const Shape& shape : {Shape{"9:19.5", 1080, 2340}, Shape{"9:16", 720, 1280}}) {
    SCOPED_TRACE(shape.name);
    // The height is part of the name, "upright-2340.json" and "upright-1280.json", so the second
    // run cannot be judged by the first one's dump.
    const std::string file = "upright-" + std::to_string(shape.height) + ".json";
    const auto result = Run("7 dump " + Dir() + file + "\n7.1 quit\n", 15, Size(shape));
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const json dump = Dump(file);
    ASSERT_FALSE(dump.is_discarded()) << result.err;
    const std::string block = "VideoCanvas/VideoSystem/Gallery/Content/Group_0";
    const json* bar = At(dump, "VideoCanvas/TopBar");
    const json* blockNode = At(dump, block);
    const json* header = At(dump, block + "/Header");
    const json* videos = At(dump, block + "/Videos");
    ASSERT_TRUE(bar && blockNode && header && videos);
    const RectF top = RectOf(*bar), area = RectOf(*blockNode), picture = RectOf(*header);
    // The bar's height depends on the window, so the space below it is measured from the dump and
    // not assumed.
    const float below = static_cast<float>(shape.height) - top.YMax();
    EXPECT_GT(area.height, 0.8f * below) << "the block uses the height under the bar";

    std::vector<float> columns;  // the left edges of the cards wholly on the screen
    float firstCardTop = std::numeric_limits<float>::max();
    for (const json& card : (*videos)["children"]) {
      if (!card.contains("rect")) continue;
      const RectF r = RectOf(card);
      // Taken before cards are skipped below, so a card partly off the screen still counts for
      // where the cards begin.
      firstCardTop = std::min(firstCardTop, r.y);
      // A card must fit on all four sides, with the top bar as the upper limit: in a 720 wide
      // window one from 500 to 760 is left out, so a column that is cut off does not count.
      if (r.x < 0 || r.XMax() > static_cast<float>(shape.width) || r.y < top.YMax() ||
          r.YMax() > static_cast<float>(shape.height)) {
        continue;
      }
      // Cards stacked in one column share their left edge to within a pixel and are counted once.
      if (std::none_of(columns.begin(), columns.end(),
                       [&](float x) { return std::abs(x - r.x) < 1; })) {
        columns.push_back(r.x);
      }
    }
    EXPECT_GE(columns.size(), 2u) << "two columns of cards show whole";
    EXPECT_LE(picture.YMax(), firstCardTop + 0.5f) << "the group's picture is above its cards";
  }
}
