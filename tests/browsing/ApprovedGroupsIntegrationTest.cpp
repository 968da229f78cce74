// What a child is shown follows the groups approved for the profile in use: the gallery,
// the icon bar, the favourites view, and the list a tapped video brings to the filmstrip
// (which autoplay steps through). The video scene on the virtual clock, real preference
// store.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "browsing/GalleryPanel.h"
#include "catalogue/VideoJsonManager.h"
#include "playback/ThumbnailHelper.h"
#include "playback/VideoPlayerDataManager.h"
#include "storage/LocalDataManager.h"
#include "storage/Profiles.h"
#include "support/CoordinatorSpy.h"
#include "support/VideoSceneBench.h"

namespace {

using lumora::Node;
using lumora::test::VideoSceneBench;

struct Case {
  const char* what;
  std::vector<std::string> approved;
  std::vector<std::string> known;
  bool showNew;
  std::vector<std::string> shown;
};

// Group g of the bench's catalogue is "Group g".
const Case kCases[] = {
    {"a profile as made: every group", {}, {}, true, {"Group 0", "Group 1", "Group 2"}},
    {"approved only", {"Group 0", "Group 2"}, {"Group 0", "Group 1", "Group 2"}, false,
     {"Group 0", "Group 2"}},
    {"approved, and a group new since the choice", {"Group 0"}, {"Group 0", "Group 1"}, true,
     {"Group 0", "Group 2"}},
    {"approved, new groups hidden", {"Group 1"}, {"Group 1"}, false, {"Group 1"}},
};

std::set<std::string> GroupOf(const VideoCollection& catalogue,
                              const std::vector<std::string>& urls) {
  std::set<std::string> groups;
  for (const VideoGroup& group : *catalogue.Rhymes)
    for (const VideoData& video : group.VideosList)
      for (const std::string& url : urls)
        if (video.VideoUrl == url) groups.insert(group.GroupName);
  return groups;
}

TEST(ApprovedGroups, AreAllTheChildIsShown) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    VideoSceneBench bench;
    const VideoCollection catalogue = bench.MakeCatalogue({2, 2, 2});
    // A second profile with the case's choice, in use, with a favourite in every group.
    Profiles profiles = Profiles::Load();
    const int child = profiles.Add("Mia", 2)->Id;
    ASSERT_TRUE(profiles.Approve(child, c.approved, c.known));
    ASSERT_TRUE(profiles.SetShowNewGroups(child, c.showNew));
    ASSERT_TRUE(profiles.Switch(child));
    LocalDataManager* data = LocalDataManager::Instance();
    data->SaveData.AllowDownload = false;
    for (const VideoGroup& group : *catalogue.Rhymes) data->Favourites().AddFav(group.VideosList[1].VideoUrl);
    data->SaveFavourites();

    bench.SetCatalogue(catalogue);
    ASSERT_TRUE(bench.LoadVideoScene());
    // Two profiles: the picker covers the gallery until a child taps its own avatar.
    Node* picker = bench.ui().ResolvePath("ParentCanvas/ProfilePicker");
    ASSERT_TRUE(picker && picker->ActiveInHierarchy());
    bench.TapPath("ParentCanvas/ProfilePicker/Pick_" + std::to_string(child));
    EXPECT_FALSE(picker->ActiveInHierarchy());
    VideoPlayerDataManager* coordinator = VideoPlayerDataManager::Instance();
    std::vector<std::string> related;
    std::string openedGroup;
    lumora::test::CoordinatorSpy::On(*coordinator).ReadyVideoPlayerWith =
        [&](const std::string&, const std::vector<VideoData>& list, const VideoData&,
            const std::string& group) {
          openedGroup = group;
          for (const VideoData& video : list) related.push_back(video.VideoUrl);
        };

    // The gallery: one block per shown group.
    GalleryPanel* gallery = GalleryPanel::Instance.Get();
    std::vector<std::string> blocks;
    for (const VideoGroup& group : gallery->InVideoGroups()) blocks.push_back(group.GroupName);
    EXPECT_EQ(blocks, c.shown);
    Node* content = bench.ui().ResolvePath("VideoCanvas/VideoSystem/Gallery/Content");
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->ChildCount(), c.shown.size());

    // The icon bar: an icon per shown group (none with a single group).
    Node* holder = bench.ui().ResolvePath("VideoCanvas/TopBar/Icons/Holder");
    EXPECT_EQ(holder ? holder->ChildCount() : 0u, c.shown.size() >= 2 ? c.shown.size() : 0u);

    // The favourites view: only the favourites of shown groups.
    const std::set<std::string> shown(c.shown.begin(), c.shown.end());
    bench.TapPath("VideoCanvas/TopBar/Heart");
    bench.Run(0.5);
    std::vector<std::string> grid;
    for (const VideoData& video : gallery->GridVideos()) grid.push_back(video.VideoUrl);
    EXPECT_EQ(grid.size(), c.shown.size());
    EXPECT_EQ(GroupOf(catalogue, grid), shown);

    // The grid of every video: the shown groups' videos only. A video tapped there brings
    // its group to the filmstrip (which autoplay steps through): a shown one.
    bench.TapPath("VideoCanvas/VideoSystem/VideoGrid/Bar/Tabs/All");
    bench.Run(0.5);
    grid.clear();
    for (const VideoData& video : gallery->GridVideos()) grid.push_back(video.VideoUrl);
    EXPECT_EQ(grid.size(), 2 * c.shown.size());
    EXPECT_EQ(GroupOf(catalogue, grid), shown);
    Node* list = bench.ui().ResolvePath("VideoCanvas/VideoSystem/VideoGrid/List/Content");
    ASSERT_NE(list, nullptr);
    ASSERT_GT(list->ChildCount(), 0u);
    bench.Tap(list->Child(0));
    EXPECT_TRUE(shown.contains(openedGroup)) << openedGroup;
    EXPECT_EQ(related.size(), 2u);
    EXPECT_EQ(GroupOf(catalogue, related), std::set<std::string>{openedGroup});
  }
}

TEST(ApprovedGroups, AgeBandsApproveTheirGroupsInOneChoice) {
  auto parsed = VideoCollection::Parse(R"({"Rhymes":[
      {"GroupName":"Lullabies","Ages":"2-4","VideosList":[{"VideoUrl":"a"}]},
      {"GroupName":"Dinosaurs","Ages":"5-7","VideosList":[{"VideoUrl":"b"}]},
      {"GroupName":"Colours","Ages":"2-4","VideosList":[{"VideoUrl":"c"}]},
      {"GroupName":"Numbers","Ages":7,"VideosList":[{"VideoUrl":"d"}]},
      {"GroupName":"Letters","VideosList":[{"VideoUrl":"e"}]}]})");
  ASSERT_TRUE(parsed) << parsed.message();
  EXPECT_EQ(parsed->AgeBands(), (std::vector<std::string>{"2-4", "5-7"}));
  EXPECT_EQ(parsed->GroupsOfAges("2-4"), (std::vector<std::string>{"Lullabies", "Colours"}));
  EXPECT_TRUE(parsed->GroupsOfAges("").empty());

  ChildProfile young;
  young.ApprovedGroups = parsed->GroupsOfAges("2-4");
  young.KnownGroups = parsed->GroupNames();
  young.ShowNewGroups = false;
  EXPECT_EQ(parsed->SeenBy(young).GroupNames(), (std::vector<std::string>{"Lullabies", "Colours"}));

  // A catalogue without bands reads as before, and a profile as made sees all of it.
  auto plain = VideoCollection::Parse(R"({"Rhymes":[{"GroupName":"Letters","VideosList":[{"VideoUrl":"e"}]}]})");
  ASSERT_TRUE(plain);
  EXPECT_TRUE(plain->AgeBands().empty());
  EXPECT_EQ(plain->SeenBy(ChildProfile{}).GroupNames(), std::vector<std::string>{"Letters"});
}

}  // namespace
