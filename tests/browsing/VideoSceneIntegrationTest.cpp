// The video scene as a child uses it: the gallery build, the coordinator's tap paths, the
// icon bar, favourites and the back key, on the virtual clock against the loopback server.
#include <gtest/gtest.h>

#include <filesystem>

#include <string>
#include <vector>

#include "browsing/GalleryPanel.h"
#include "browsing/GroupThumbnailAnimator.h"
#include "browsing/SubCategoryScrollView.h"
#include "browsing/VideoSystemPanel.h"
#include "cache/FileManager.h"
#include "catalogue/VideoJsonManager.h"
#include "platform/core/Log.h"
#include "platform/render/Image.h"
#include "platform/services/files/FileSystem.h"
#include "platform/services/system/SystemActions.h"
#include "platform/ui/Toggle.h"
#include "playback/ThumbnailHelper.h"
#include "playback/VideoPanel.h"
#include "playback/VideoPlayerDataManager.h"
#include "services/AnalyticsManager.h"
#include "storage/LocalDataManager.h"
#include "support/CoordinatorSpy.h"
#include "support/Pixels.h"
#include "support/TempDir.h"
#include "support/VideoSceneBench.h"
#include "ui/HardwareInputManager.h"
#include "ui/NodePaths.h"
#include "ui/PressSquash.h"
#include "ui/TriggerToastPopup.h"
#include "ui/UIRemoteImage.h"
#include "ui/UISceneLoader.h"
#include "ui/UIToastNotification.h"
#include "ui/UIViewController.h"

namespace {

using lumora::Node;
using lumora::test::VideoSceneBench;
namespace ui = lumora::ui;

// Resolved afresh wherever it is used, since a rebuild or a refill may replace the nodes below it.
// Its children are the blocks, named Group_0, Group_1 and so on.
constexpr const char* kContent = node_paths::kGalleryContentPath;

// One request to open the video player. The url is what playback was handed: the path of the
// cached file when there is a copy, the video's own address when it is streamed.
struct Opened {
  std::string url;
  std::string group;
};

// Load comes first in most tests, because the coordinator, Block and Item need a running scene;
// tests that watch the build itself skip it and drive the engine by hand. The log capture is
// declared before the bench, so it is built first and outlives the scene's teardown.
class VideoScene : public ::testing::Test {
 protected:
  // One entry per group, holding its number of videos: {2, 5} is two groups with seven videos in
  // total. The second list holds the indexes of the groups that get no icon. The catalogue must be
  // set before the scene loads, as the build reads it.
  void Load(const std::vector<int>& videos, std::vector<int> withoutIcon = {}) {
    bench_.SetCatalogue(bench_.MakeCatalogue(videos, std::move(withoutIcon)));
    ASSERT_TRUE(bench_.LoadVideoScene());
    coordinator_ = VideoPlayerDataManager::Instance();
    spy_ = &lumora::test::CoordinatorSpy::On(*coordinator_);
    // The video panel is the next piece of work: record what would open it.
    spy_->ReadyVideoPlayerWith = [this](const std::string& url, const std::vector<VideoData>&,
                                        const VideoData&, const std::string& group) {
      // Recording takes the place of opening, so a play leaves the gallery in view and a test can
      // tap again straight away.
      opened_.push_back({url, group});
    };
    // Tagged sounds and the two notification cues go into one list, so a test compares what was
    // heard, in order, with a single expectation. The cues carry no tag and get fixed names here.
    spy_->PlayAudioByTagWith = [this](const std::string& tag) { sounds_.push_back(tag); };
    spy_->PlayDownloadNotificationWith = [this] { sounds_.push_back("cue"); };
    spy_->PlayNoInternetNotificationWith = [this] { sounds_.push_back("no-internet-cue"); };
  }
  // Groups count from zero, in catalogue order.
  Node* Block(int g) {
    return bench_.ui().ResolvePath(std::string(kContent) + "/Group_" + std::to_string(g));
  }
  // Gives null when the block, the card or its component is absent. Cards of blocks further along
  // may not exist yet, so callers that reach for them check the result.
  ThumbnailHelper* Item(int g, int v) {
    Node* block = Block(g);
    Node* node = block ? block->Find("Videos/Video_" + std::to_string(v)) : nullptr;
    return node ? node->GetComponent<ThumbnailHelper>() : nullptr;
  }
  // Looks at the node's own flag, not at its parents', and takes an unset reference as hidden.
  static bool Shown(const lumora::Ref<Node>& node) { return node && node->ActiveSelf(); }
  // Reads the label, not whether the strip is on screen. An old message can still be in it, so a
  // test that expects no message has to empty the label first.
  std::string ToastText() {
    TriggerToastPopup* toast = TriggerToastPopup::Instance.Get();
    return toast && toast->ToastMsg ? toast->ToastMsg->GetText() : std::string();
  }

  lumora::ScopedLogCapture logs_;
  VideoSceneBench bench_;
  VideoPlayerDataManager* coordinator_ = nullptr;
  lumora::test::CoordinatorSpy* spy_ = nullptr;
  std::vector<Opened> opened_;
  std::vector<std::string> sounds_;
};

// --- The build ---

TEST_F(VideoScene, GalleryHasOneBlockPerGroupInOrderWithItsItems) {
  // The catalogues cover no group, a single group, several groups, and an empty group in the
  // middle, which must still get its block and keep its place in the order.
  struct Case {
    std::vector<int> videos;
  } cases[] = {{{}}, {{3}}, {{2, 5, 1}}, {{2, 0, 3}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.videos));
    // A fresh bench per catalogue, so no blocks carry over. The scene is loaded through the engine
    // directly and the loop below then runs the frames, which lets it see the build grow.
    VideoSceneBench bench;
    bench.SetCatalogue(bench.MakeCatalogue(c.videos));
    ASSERT_TRUE(bench.engine().LoadScene("Video"));
    // One block per frame while the build runs.
    Node* content = nullptr;
    size_t most = 0;
    bool oneAtATime = true;
    for (int frame = 0; frame < 40; ++frame) {
      bench.engine().RunFrame();
      content = bench.ui().ResolvePath(kContent);
      ASSERT_NE(content, nullptr);
      // Compared with the highest count so far, before that count is raised: going from 1 to 2
      // passes, from 1 to 3 fails. The result stays false once it has failed.
      oneAtATime = oneAtATime && content->ChildCount() <= most + 1;
      most = std::max(most, content->ChildCount());
    }
    EXPECT_TRUE(oneAtATime);
    ASSERT_EQ(content->ChildCount(), c.videos.size());
    for (size_t g = 0; g < c.videos.size(); ++g) {
      Node* block = content->Child(g);
      EXPECT_EQ(block->Name(), "Group_" + std::to_string(g));
      EXPECT_EQ(block->Find("Videos")->ChildCount(), static_cast<size_t>(c.videos[g]));
    }
    // The icon bar shows only with two or more group icons.
    Node* icons = bench.ui().ResolvePath(node_paths::kIconsPath);
    // Groups count here, not videos: {3} has one group and no bar, {2, 0, 3} has three and shows
    // it, the empty one included.
    EXPECT_EQ(icons != nullptr, c.videos.size() >= 2) << (icons ? "shown" : "hidden");
  }
}

// Sharing is proved by address: each card's list must be the very object held by the gallery's
// group, since an equal copy would pass a comparison of contents.
TEST_F(VideoScene, TheItemsOfAGroupShareItsOneListOfVideos) {
  // A copy of the list per item cost memory with the square of the group's size.
  Load({2, 40});
  GalleryPanel* gallery = GalleryPanel::Instance.Get();
  ASSERT_TRUE(gallery);
  const std::vector<VideoData>& list = gallery->InVideoGroups().at(1).VideosList;
  int built = 0;
  for (int v = 0; v < 40; ++v) {
    ThumbnailHelper* item = Item(1, v);
    // A missing card is passed over so the loop does not read through null; the count after the
    // loop is what reports it.
    if (!item) continue;
    ++built;
    EXPECT_EQ(&item->GroupVideos(), &list) << "item " << v << " holds a copy";
    EXPECT_EQ(item->GetVideoData().VideoUrl, list[static_cast<size_t>(v)].VideoUrl);
  }
  EXPECT_EQ(built, 40);
  EXPECT_EQ(&Item(0, 1)->GroupVideos(), &gallery->InVideoGroups().at(0).VideosList);
  // A play hands the filmstrip the whole group.
  ThumbnailHelper* item = Item(1, 0);
  const std::string url = item->GetVideoData().VideoUrl;
  // Asks for the file on each turn of the wait, with no callbacks, until the copy is in the cache.
  // The tap below then plays, where an uncached video would start a download.
  ASSERT_TRUE(bench_.RunUntil([&] {
    FileManager::Instance()->GetVideo(nullptr, nullptr, nullptr, nullptr, false, {url});
    return FileManager::IsFileDownloaded(url);
  }));
  std::vector<std::string> related;
  // Takes the place of the fixture's hook, so nothing lands in opened_ here; the list handed over
  // is what counts.
  spy_->ReadyVideoPlayerWith = [&](const std::string&, const std::vector<VideoData>& videos,
                                   const VideoData&, const std::string&) {
    for (const VideoData& video : videos)
      related.push_back(video.VideoUrl);
  };
  bench_.Run(0.1);
  // The item's own tap handler: the block may lie beyond the screen's edge.
  item->OnTap();
  // The play of a cached copy follows the tap after a short wait, so the list is still empty right
  // after OnTap.
  bench_.Run(0.5);
  ASSERT_EQ(related.size(), 40u);
  EXPECT_EQ(related[0], url);
}

TEST_F(VideoScene, APictureSharedByEveryGroupIsFetchedOnce) {
  // Thirty groups of one video each. With a fetch per block the server would count up to thirty
  // requests for one picture.
  VideoCollection catalogue = bench_.MakeCatalogue(std::vector<int>(30, 1));
  bench_.server().SetBody("/shared/header.png", VideoSceneBench::Png(72, 100));
  bench_.server().SetBody("/shared/icon.png", VideoSceneBench::Png(40, 40));
  // The groups are changed in the local catalogue before it is handed to the bench, so the scene
  // is built with the shared addresses.
  for (VideoGroup& group : *catalogue.Rhymes) {
    group.GroupThumbnail = bench_.server().Url("/shared/header.png");
    group.GroupIcon = bench_.server().Url("/shared/icon.png");
  }
  bench_.SetCatalogue(catalogue);
  ASSERT_TRUE(bench_.LoadVideoScene());
  // Long enough for the pictures in view to load.
  bench_.Run(4);
  EXPECT_EQ(bench_.server().RequestCount("/shared/header.png"), 1);
  EXPECT_EQ(bench_.server().RequestCount("/shared/icon.png"), 1);
  Node* block = Block(0);
  // The header is looked up by its position as the block's second child; the address check below
  // confirms that the right picture was found.
  UIRemoteImage* header =
      block && block->Child(1) ? block->Child(1)->GetComponent<UIRemoteImage>() : nullptr;
  ASSERT_TRUE(header);
  EXPECT_EQ(header->ImageUrl(), bench_.server().Url("/shared/header.png"));
  EXPECT_TRUE(header->downloadedTex) << "the shared picture is shown";
}

// Two moments are taken from the virtual clock: the first frame with all three blocks, and the
// first frame from then on with the loader inactive. Their distance must be the settling time plus
// the loader's delay at most.
TEST_F(VideoScene, TheLoadingScreenStaysUntilTheBuildHasSettled) {
  bench_.SetCatalogue(bench_.MakeCatalogue({2, 2, 2}));
  UISceneLoader* loader = UISceneLoader::Instance();
  ASSERT_NE(loader, nullptr);
  loader->NewStartLoader();
  // As the start-up asks for it: the loader's own stop would come a second later.
  loader->LoadScene("Video", UISceneLoader::ESceneLoad::Load);
  double lastBlock = -1, hidden = -1;
  for (int frame = 0; frame < 400 && hidden < 0; ++frame) {
    bench_.engine().RunFrame();
    Node* content = bench_.ui().ResolvePath(kContent);
    // Kept from the first frame that has three blocks; the test for a negative value stops later
    // frames from moving it.
    if (content && content->ChildCount() == 3 && lastBlock < 0) lastBlock = bench_.engine().Time();
    // Looked at only once the last block is there. A loader that had gone earlier would give the
    // same time as lastBlock, a distance of 0, and fail the lower bound.
    if (lastBlock >= 0 && !loader->isActive) hidden = bench_.engine().Time();
  }
  ASSERT_GE(lastBlock, 0);
  ASSERT_GE(hidden, 0);
  // The settling second, then the loader's own delay.
  EXPECT_GE(hidden - lastBlock, GalleryPanel::kSettleSeconds);
  // The extra tenth of a second allows for both moments being read at whole frames.
  EXPECT_LE(hidden - lastBlock, GalleryPanel::kSettleSeconds + UISceneLoader::kStopDelay + 0.1);
}

// The scene has already built its two blocks when the details are asked for again. Blocks added to
// the old ones would make four.
TEST_F(VideoScene, ShowingTheSystemAgainRebuildsOneSetOfBlocks) {
  Load({2, 2});
  auto* system = bench_.engine().FindComponent<VideoSystemPanel>();
  ASSERT_NE(system, nullptr);
  system->GetGalleryDetails();
  bench_.Run(3);
  EXPECT_EQ(bench_.ui().ResolvePath(kContent)->ChildCount(), 2u);
  const auto& snaps = VideoJsonManager::Instance->AllScrollerValue;
  // There is one snap value more than there are groups: three for these two, six for the five
  // groups of the icon bar test. A second build must replace the values, not append to them.
  EXPECT_EQ(snaps.size(), 3u);
}

TEST_F(VideoScene, BlockColoursNeverRepeatNextToEachOther) {
  // r drawn equal to the previous index: 4 becomes 3, any other r becomes r + 1.
  GalleryPanel panel;
  panel.bgs = {{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 0, 1}};
  // Traced: 4 is taken; 4 again becomes 3; 2 is taken; 2 again becomes 3; 2 now differs from 3 and
  // is taken; 1 is taken. The script has one draw per call, so a second draw in a call would shift
  // the results.
  std::vector<int> draws = {4, 4, 2, 2, 2, 1};
  size_t next = 0;
  // The draw covers 1 to 4 with both ends included, which are indexes into the five colours above,
  // so the entry at 0 is not among the draws.
  panel.random = [&](int low, int high) {
    EXPECT_EQ(low, 1);
    EXPECT_EQ(high, 4);
    return draws[next++];
  };
  const std::vector<int> expected = {4, 3, 2, 3, 2, 1};
  for (int want : expected) {
    panel.SetBGImageColor(nullptr, nullptr);
    EXPECT_EQ(panel.tempVariable, want);
  }
}

// --- Taps with downloads allowed ---

TEST_F(VideoScene, FirstTapDownloadsWithProgressAndASecondTapPlaysTheCachedCopy) {
  // Follows one card through its states: download icon, progress, play panel, then a play from the
  // cache. The first tap must not open a player, however quickly the file arrives.
  Load({2});
  ThumbnailHelper* item = Item(0, 0);
  ASSERT_NE(item, nullptr);
  const std::string url = item->GetVideoData().VideoUrl;
  // Routes are keyed by path, so the host part of the address is cut off. The slow rate spreads
  // the transfer over many frames, which gives the progress loop something to sample.
  bench_.server().SetFaults(url.substr(url.find("/g0")),
                            lumora::test::RouteFaults{.bytesPerSecond = 96 * 1024});
  EXPECT_TRUE(Shown(item->DownloadIcon));
  std::vector<float> fills;
  // Fill amounts are not negative, so -1 marks the event in the same list and shows its place
  // relative to the first progress value.
  item->OnDownloadStarts.Add([&] { fills.push_back(-1); });
  bench_.Tap(item->GetNode());
  EXPECT_EQ(sounds_, std::vector<std::string>{"cue"});
  // Waits for both the file and the loader's disappearance, as the card may still show its
  // progress when the file is already complete.
  ASSERT_TRUE(bench_.RunUntil([&] {
    if (item->LoaderImage->GetNode()->ActiveSelf()) fills.push_back(item->LoaderImage->fillAmount);
    return FileManager::IsFileDownloaded(url) && !item->LoaderImage->GetNode()->ActiveSelf();
  }));
  ASSERT_FALSE(fills.empty());
  EXPECT_EQ(fills.front(), -1) << "the download-start event comes first";
  // The marker is left out of the comparison. Equal neighbours are fine, because frames can pass
  // without new data.
  EXPECT_TRUE(std::is_sorted(fills.begin() + 1, fills.end()));
  EXPECT_TRUE(opened_.empty()) << "a download does not play";
  bench_.Run(0.6);
  EXPECT_TRUE(Shown(item->PlayPanel));
  EXPECT_FALSE(Shown(item->DownloadIcon));

  // The second tap plays the cached copy after the short wait.
  bench_.Run(1);
  sounds_.clear();
  bench_.Tap(item->GetNode());
  EXPECT_EQ(sounds_, std::vector<std::string>{"OnClick"});
  // Checked before any further time passes: the click is heard at once but the player is asked for
  // later, within the next 0.35 seconds.
  EXPECT_TRUE(opened_.empty());
  bench_.Run(0.35);
  ASSERT_EQ(opened_.size(), 1u);
  EXPECT_EQ(opened_[0].url, FileManager::GetFilePath(url));
  EXPECT_EQ(opened_[0].group, "Group 0");
}

// The second tap comes about 0.2 seconds after the first and is swallowed. The third comes some
// 1.7 seconds after the first, past the reset time, and plays again.
TEST_F(VideoScene, TapsWithinTheResetTimeStartOnePlay) {
  Load({1});
  ThumbnailHelper* item = Item(0, 0);
  const std::string url = item->GetVideoData().VideoUrl;
  ASSERT_TRUE(bench_.RunUntil([&] {
    FileManager::Instance()->GetVideo(nullptr, nullptr, nullptr, nullptr, false, {url});
    return FileManager::IsFileDownloaded(url);
  }));
  bench_.Run(0.1);
  bench_.Tap(item->GetNode());
  bench_.Run(0.2);
  bench_.Tap(item->GetNode());
  bench_.Run(0.5);
  EXPECT_EQ(opened_.size(), 1u);
  bench_.Run(1);
  bench_.Tap(item->GetNode());
  bench_.Run(0.5);
  EXPECT_EQ(opened_.size(), 2u);
}

TEST_F(VideoScene, AFailedJoinedDownloadResetsEveryItemOfItsAddress) {
  Load({1});
  ThumbnailHelper* item = Item(0, 0);
  const std::string url = item->GetVideoData().VideoUrl;
  const std::string path = url.substr(url.find("/g0"));
  // Every request for the video is answered with a server error, so the download can only end in
  // failure.
  bench_.server().SetFaults(path, lumora::test::RouteFaults{.status = 500});
  // A second item shows the same video (the favourites view's copy, for one).
  Node* copy = bench_.engine().Instantiate("VideoThumbnail", Block(0));
  auto* other = copy->GetComponent<ThumbnailHelper>();
  bench_.Tap(item->GetNode());
  // The order matters: the second card is filled while the first card's download is under way, and
  // so joins it. Filled before the tap it would not be downloading, as the next test shows.
  coordinator_->VideoItemInitialize(item->GetVideoData(), other);
  EXPECT_TRUE(other->IsDownloading);
  // A 500 is retried with back-off first (app time), which a loaded machine stretches in
  // wall time: the budget is generous, the wait ends as soon as the batch does.
  ASSERT_TRUE(bench_.RunUntil([&] { return !FileManager::IsDownloadInitiated({url}); }, 60));
  bench_.Run(0.1);
  // The card that was tapped and the one that joined must both return to the state before the tap,
  // or one would go on showing progress for a download that is over.
  for (ThumbnailHelper* shown : {item, other}) {
    EXPECT_FALSE(shown->IsDownloading);
    EXPECT_FALSE(shown->LoaderImage->GetNode()->ActiveSelf());
    EXPECT_TRUE(Shown(shown->DownloadIcon));
  }
  EXPECT_FALSE(FileManager::IsFileDownloaded(url));
  EXPECT_EQ(ToastText(), "Check your internet connection");
}

TEST_F(VideoScene, ADownloadFromOneCardTellsEveryCardOfItsVideo) {
  Load({1});
  ThumbnailHelper* item = Item(0, 0);
  const std::string url = item->GetVideoData().VideoUrl;
  // The filmstrip's card of the same video, filled before the gallery's card was tapped.
  Node* copy = bench_.engine().Instantiate("VideoThumbnail", Block(0));
  auto* other = copy->GetComponent<ThumbnailHelper>();
  // Filled while nothing is being downloaded, so this card takes no part in the transfer that the
  // tap starts. It must still learn of the result.
  coordinator_->VideoItemInitialize(item->GetVideoData(), other);
  ASSERT_FALSE(other->IsDownloading);
  bench_.Tap(item->GetNode());
  ASSERT_TRUE(bench_.RunUntil([&] { return FileManager::IsFileDownloaded(url); }));
  bench_.Run(0.7);
  for (ThumbnailHelper* shown : {item, other}) {
    EXPECT_TRUE(shown->IsDownloaded());
    EXPECT_TRUE(Shown(shown->PlayPanel));
    EXPECT_FALSE(Shown(shown->DownloadIcon));
  }
}

TEST_F(VideoScene, TheDownloadProgressIsAFilledGrooveOverThePicture) {
  Load({2});
  bench_.Run(1.5);
  ThumbnailHelper* item = Item(0, 0);
  // The state is set by hand and no transfer runs, so the bar stays at half while the picture is
  // taken. ShowProgress takes a percentage: 50 fills the left half.
  item->IsDownloading = true;
  item->ShowProgress(50);
  bench_.engine().RunFrame();
  lumora::test::TempDir dir;
  ASSERT_TRUE(bench_.ui().Screenshot(dir.File("progress.png")));
  auto shot = lumora::render::LoadImageFile(dir.File("progress.png"));
  ASSERT_TRUE(shot) << shot.message();
  // The bar's world rectangle is used directly as pixel positions, so the checks rely on the
  // interface being drawn at one unit per pixel.
  const ui::RectF bar = ui::RectTransform::Find(item->LoaderBar.Get())->WorldRect();
  const float y = bar.Center().y;
  // Samples along the bar's middle line by share of its width: 0.25 lies well inside the filled
  // half and 0.75 well inside the empty one, away from the edge between them.
  auto at = [&](float share) {
    return lumora::test::PixelAt(*shot, static_cast<int>(bar.x + share * bar.width),
                                 static_cast<int>(y));
  };
  lumora::test::ExpectColor(at(0.25f), item->LoaderImage->color, "the filled half", 0.05f);
  const lumora::Color groove = at(0.75f);
  // The sum of three channels below 0.75 means an average below a quarter of full brightness,
  // whatever the tint.
  EXPECT_LT(groove.r + groove.g + groove.b, 0.75f) << "the empty half is a dark groove";
  // Two units below the bar's top edge, at mid width, which is on the rim and above the groove.
  lumora::test::ExpectColor(lumora::test::PixelAt(*shot, static_cast<int>(bar.x + bar.width / 2),
                                                  static_cast<int>(bar.YMax() - 2)),
                            lumora::Color::White(), "the rim", 0.1f);
}

// --- Taps with downloads off ---

TEST_F(VideoScene, WithDownloadsOffACachedVideoPlaysAnOtherStreamsAndOfflineTellsTheChild) {
  Load({2});
  // Set after the load and before the first tap, so both cards take the path for downloads
  // switched off.
  LocalDataManager::Instance()->SaveData.AllowDownload = false;
  ThumbnailHelper* cached = Item(0, 0);
  ThumbnailHelper* remote = Item(0, 1);
  const std::string cachedUrl = cached->GetVideoData().VideoUrl;
  // The file manager is asked directly and not through a tap, which is how a copy gets into the
  // cache although downloads are off.
  ASSERT_TRUE(bench_.RunUntil([&] {
    FileManager::Instance()->GetVideo(nullptr, nullptr, nullptr, nullptr, false, {cachedUrl});
    return FileManager::IsFileDownloaded(cachedUrl);
  }));
  // Both plays are expected without running the clock in between: with downloads off there is no
  // short wait as on the cached path above.
  bench_.Tap(cached->GetNode());
  bench_.Tap(remote->GetNode());
  ASSERT_EQ(opened_.size(), 2u);
  EXPECT_EQ(opened_[0].url, FileManager::GetFilePath(cachedUrl));
  EXPECT_EQ(opened_[1].url, remote->GetVideoData().VideoUrl);

  bench_.SetOnline(false);
  // Lets the reset time of the last tap on this card pass; otherwise the offline tap could be
  // swallowed as a repeat.
  bench_.Run(1.1);
  sounds_.clear();
  bench_.Tap(remote->GetNode());
  EXPECT_EQ(opened_.size(), 2u);
  EXPECT_EQ(sounds_, std::vector<std::string>{"OnNoInternetConnection"});
  auto* toast = UIToastNotification::Instance();
  ASSERT_NE(toast->GetToastText(), nullptr);
  EXPECT_EQ(toast->GetToastText()->GetText(),
            "You are offline.\nCheck the internet connection to keep watching.");
  // The streaming badge of a video not in the cache follows the connectivity.
  remote->NetStatusChange(false);
  auto* badge = remote->PlayPanel->GetComponent<ui::Image>();
  EXPECT_EQ(badge->sprite, remote->PlaySprites.DeactiveSprite);
  cached->NetStatusChange(false);
  EXPECT_EQ(cached->PlayPanel->GetComponent<ui::Image>()->sprite, cached->PlaySprites.ActiveSprite);
}

// Calls the coordinator's error handling directly with each reason, so no real failure has to be
// provoked. Of these four, a lost connection is the one with a sound, and SELF gives neither sound
// nor message.
TEST_F(VideoScene, DownloadFailuresShowTheirToastAndSound) {
  Load({1});
  struct Case {
    EFailureReason reason;
    std::string toast;
    std::vector<std::string> sounds;
  } cases[] = {
      {EFailureReason::INTERNETCONNECTION, "No internet connection", {"no-internet-cue"}},
      {EFailureReason::STORAGEFULL, "The device is full", {}},
      {EFailureReason::TECHNICAL, "Check your internet connection", {}},
      {EFailureReason::SELF, "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.toast);
    TriggerToastPopup* toast = TriggerToastPopup::Instance.Get();
    ASSERT_NE(toast, nullptr);
    bench_.Run(3);  // the strip shows one message at a time
    // Without this the last case, which expects no message, would read the text left by the case
    // before it.
    toast->ToastMsg->SetText("");
    sounds_.clear();
    coordinator_->CheckForError(c.reason);
    EXPECT_EQ(ToastText(), c.toast);
    EXPECT_EQ(sounds_, c.sounds);
  }
}

// --- Playing ---

TEST_F(VideoScene, AVideoWaitsUnderAnInterstitialAndTheBannerFollowsOnlyWhileItIsOpen) {
  // One list takes the calls of the player, the ad and the banner, so their order is checked and
  // not just their presence.
  Load({1});
  std::vector<std::string> calls;
  spy_->SetVideoPathWith = [&](const std::string& p) { calls.push_back("open " + p); };
  spy_->PausePlayerWith = [&] { calls.push_back("pause"); };
  spy_->PlayPlayerWith = [&] { calls.push_back("play"); };
  spy_->ShowBannerWith = [&] { calls.push_back("banner"); };
  // Holds the ad's completion callback, which puts the test in charge of when the ad ends. A new
  // play replaces it with that play's own callback.
  std::function<void()> pending;
  spy_->ShowInterstitialWith = [&](std::function<void()> done) { pending = std::move(done); };
  // The counter is static and may carry plays from earlier tests, so the checks compare against
  // this starting value.
  const int before = VideoPlayerDataManager::videoPlayCount;
  coordinator_->PlayVideo("a.mp4");
  EXPECT_TRUE(coordinator_->IsVideoPanelOpened());
  // With the ad still pending the video is opened but held; play and banner must wait for the
  // callback.
  EXPECT_EQ(calls, (std::vector<std::string>{"open a.mp4", "pause"}));
  EXPECT_EQ(VideoPlayerDataManager::videoPlayCount, before + 1);
  pending();
  EXPECT_EQ(calls, (std::vector<std::string>{"open a.mp4", "pause", "play", "banner"}));

  // The ad of a video closed meanwhile brings no banner.
  calls.clear();
  coordinator_->PlayVideo("b.mp4");
  coordinator_->videoPanel->SetVideoPanelOpened(false);
  // The ad ends after the panel has closed, so its callback must neither resume the player nor
  // bring the banner.
  pending();
  EXPECT_EQ(calls, (std::vector<std::string>{"open b.mp4", "pause"}));

  // No ad: the banner follows at once.
  calls.clear();
  // The callback runs inside the request itself. The video then has nothing to wait for, and
  // neither a pause nor a play is expected.
  spy_->ShowInterstitialWith = [](std::function<void()> done) { done(); };
  coordinator_->PlayVideo("c.mp4");
  EXPECT_EQ(calls, (std::vector<std::string>{"open c.mp4", "banner"}));
  // Three plays were started, and the one whose panel was closed counts as well.
  EXPECT_EQ(VideoPlayerDataManager::videoPlayCount, before + 3);
}

// --- Favourites ---

TEST_F(VideoScene, FavouritesAreKeptOncePerAddressAndSaved) {
  Load({2});
  // Both are held as copies, so the later steps do not depend on the cards still being there after
  // the gallery is refreshed.
  const VideoData a = Item(0, 0)->GetVideoData(), b = Item(0, 1)->GetVideoData();
  // A reference to the live save data, so each check below sees the list as it stands at that
  // moment.
  auto& saved = LocalDataManager::Instance()->SaveData.FavoriteVideos.FavVideoList;
  coordinator_->AddFavoriteTag(a);
  coordinator_->AddFavoriteTag(a);
  EXPECT_EQ(coordinator_->FavoriteVideos.size(), 1u);
  EXPECT_EQ(saved, std::vector<std::string>{a.VideoUrl});
  // Removing a video that is no favourite must leave the other entry alone.
  coordinator_->RemoveFavoriteTag(b);
  EXPECT_EQ(saved, std::vector<std::string>{a.VideoUrl});
  // A new showing of the gallery restores them from the save data.
  coordinator_->FavoriteVideos.clear();
  GalleryPanel::Instance->RefreshVideoGridView();
  bench_.Run(0.1);
  ASSERT_EQ(coordinator_->FavoriteVideos.size(), 1u);
  EXPECT_EQ(coordinator_->FavoriteVideos[0].VideoUrl, a.VideoUrl);
  coordinator_->RemoveFavoriteTag(a);
  EXPECT_TRUE(saved.empty());
}

TEST_F(VideoScene, TheHeartOpensTheFavouritesFirstAndTheTabsFilter) {
  Load({2, 3});
  coordinator_->AddFavoriteTag(Item(1, 2)->GetVideoData());
  bench_.TapPath(node_paths::kHeartPath);
  bench_.Run(0.5);
  GalleryPanel* gallery = GalleryPanel::Instance.Get();
  // The heart opens on the favourites tab, so one of the five videos is listed. The tab for the
  // whole catalogue then gives 2 + 3 = 5.
  ASSERT_EQ(gallery->GridVideos().size(), 1u);
  EXPECT_EQ(gallery->GridVideos()[0].VideoUrl, Item(1, 2)->GetVideoData().VideoUrl);
  Node* list = bench_.ui().ResolvePath(node_paths::kVideoGridListPath);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->ChildCount(), 1u);
  auto* shown = list->Child(0)->GetComponent<ThumbnailHelper>();
  EXPECT_TRUE(shown->FavToggle->GetNode()->ActiveSelf());
  EXPECT_TRUE(shown->FavToggle->IsOn());
  bench_.TapPath(std::string(node_paths::kVideoGridTabsPath) + "/All");
  EXPECT_EQ(gallery->GridVideos().size(), 5u);
  // A second tap on the lit tab keeps it lit, and the others dark.
  bench_.TapPath(std::string(node_paths::kVideoGridTabsPath) + "/All");
  // FreeButton is the toggle that is lit after a tap on the tab named All. Tapping a lit toggle
  // could switch it off, which would leave the grid with no tab selected.
  EXPECT_TRUE(gallery->FreeButton->IsOn());
  EXPECT_FALSE(gallery->FavButton->IsOn() || gallery->NewButton->IsOn());
  EXPECT_EQ(gallery->GridVideos().size(), 5u);
  // Switching a favourite off in the grid saves it.
  list = bench_.ui().ResolvePath(node_paths::kVideoGridListPath);
  bench_.Run(0.5);
  auto* first = list->Child(0)->GetComponent<ThumbnailHelper>();
  // The first card is not yet a favourite, so this tap adds it: the saved list grows from one
  // address to two.
  bench_.Tap(first->FavToggle->GetNode());
  EXPECT_TRUE(coordinator_->IsFavorite(first->GetVideoData().VideoUrl));
  EXPECT_EQ(LocalDataManager::Instance()->SaveData.FavoriteVideos.FavVideoList.size(), 2u);
}

TEST_F(VideoScene, EachOpeningOfTheFavouritesReportsEachFavouriteOnce) {
  Load({2, 3});
  coordinator_->AddFavoriteTag(Item(1, 2)->GetVideoData());
  coordinator_->AddFavoriteTag(Item(0, 0)->GetVideoData());
  using Corvane::Analytics::AnalyticsManager;
  // The flag is static and outlives the test, so its value is kept here and put back at the end.
  const bool ready = AnalyticsManager::isCloudServicesInitialized;
  AnalyticsManager::isCloudServicesInitialized = true;
  for (int opening = 1; opening <= 2; ++opening) {
    SCOPED_TRACE("opening " + std::to_string(opening));
    // Cleared per opening, so the count of two belongs to this opening alone. Reports that piled
    // up would give four the second time, and reports sent once per session would give none.
    logs_->Clear();
    bench_.TapPath("VideoCanvas/TopBar/Heart");
    bench_.Run(1);
    EXPECT_EQ(logs_->Count("<--->selected<--->favorite_"), 2u);
    bench_.TapPath("VideoCanvas/VideoSystem/VideoGrid/Bar/Close");
    bench_.Run(1);
  }
  AnalyticsManager::isCloudServicesInitialized = ready;
}

// Badges may stick out above their card, and the list's mask would cut them off if the first row
// sat right at its top edge.
TEST_F(VideoScene, TheGridLeavesRoomForTheBadgesOverItsFirstCards) {
  Load({3, 3});
  bench_.TapPath("VideoCanvas/TopBar/Heart");
  bench_.Run(0.5);
  bench_.TapPath("VideoCanvas/VideoSystem/VideoGrid/Bar/Tabs/All");
  bench_.Run(1);
  Node* list = bench_.ui().ResolvePath("VideoCanvas/VideoSystem/VideoGrid/List");
  const ui::RectF mask = ui::RectTransform::Find(list)->WorldRect();
  Node* content = list->Find("Content");
  ASSERT_GT(content->ChildCount(), 0u);
  const float firstTop = ui::RectTransform::Find(content->Child(0))->WorldRect().YMax();
  int badges = 0;
  for (size_t i = 0; i < content->ChildCount(); ++i) {
    Node* card = content->Child(i);
    // Keeps to the first row: a card whose top lies more than one unit below the first card's top
    // is in a later row. The unit absorbs rounding.
    if (ui::RectTransform::Find(card)->WorldRect().YMax() < firstTop - 1) continue;
    for (const char* part : {"Fav", "New"}) {
      Node* badge = card->Find(part);
      // A badge that is absent or hidden has no place to check; the count at the end makes sure
      // that enough visible ones were measured.
      if (!badge || !badge->ActiveInHierarchy()) continue;
      SCOPED_TRACE(card->Name() + "/" + part);
      const ui::RectF r = ui::RectTransform::Find(badge)->WorldRect();
      EXPECT_LE(r.YMax(), mask.YMax()) << "under the top of the list's mask";
      EXPECT_GE(r.x, mask.x);
      ++badges;
    }
  }
  // Without this minimum the test would pass with no badge showing at all.
  EXPECT_GE(badges, 2);
}

// --- The icon bar ---

TEST_F(VideoScene, TappingAnIconJumpsTheGalleryAndScrollingSelectsTheIconInView) {
  Load({5, 5, 5, 5, 5});
  // The bar's sounds, heard instead of the scene's click.
  struct Heard final : SubCategoryScrollView::Sounds {
    void Play(const std::string& tag) override { tags.push_back(tag); }
    std::vector<std::string> tags;
  };
  auto heard = std::make_unique<Heard>();
  // Taken before the object is moved into the bar. The move hands over the pointer and leaves the
  // object where it is, so the reference stays good while the bar owns it.
  std::vector<std::string>& barSounds = heard->tags;
  SubCategoryScrollView::Instance->Connect(std::move(heard));
  const auto& snaps = VideoJsonManager::Instance->AllScrollerValue;
  ASSERT_EQ(snaps.size(), 6u);
  auto* content = ui::RectTransform::Find(bench_.ui().ResolvePath(kContent));
  SubCategoryScrollView* bar = SubCategoryScrollView::Instance.Get();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->SelectedIndex(), 0);

  bench_.TapPath(std::string(node_paths::kIconsPath) + "/Holder/Icon_2");
  bench_.Run(0.1);
  // A snap value is the horizontal position of the gallery's content at which that block comes
  // into place, so icon 2 leads to the value at index 2.
  EXPECT_FLOAT_EQ(content->AnchoredPosition().x, snaps[2]);
  EXPECT_EQ(bar->SelectedIndex(), 2);
  EXPECT_EQ(barSounds, std::vector<std::string>{"OnClick"});

  // The child scrolls back between the starts of blocks 1 and 2: icon 1, silently, and the
  // gallery stays where the child put it.
  barSounds.clear();
  // The pointer goes over the gallery first, so that the wheel event reaches the gallery's scroll
  // view.
  bench_.ui().Queue(ui::InputEvent::Pointer(ui::InputEvent::Type::PointerMove, {900, 500}));
  bench_.ui().Queue(ui::InputEvent::Wheel({0, 1}));
  bench_.Run(0.05);
  const float at = content->AnchoredPosition().x;
  // One wheel step moves the content back from the start of block 2, but not as far as the start
  // of block 1, which makes icon 1 the one in view.
  EXPECT_FLOAT_EQ(at, snaps[2] + lumora::ui::ScrollView::kWheelStep);
  EXPECT_EQ(bar->SelectedIndex(), 1);
  EXPECT_TRUE(barSounds.empty());
  bench_.Run(0.5);
  // Selecting an icon because of a scroll must not start a jump of its own; half a second later
  // the content has not moved.
  EXPECT_FLOAT_EQ(content->AnchoredPosition().x, at);
}

TEST_F(VideoScene, AJumpShowsTheTargetCardsInTheirGroupsColourAndFetchesTheirPicturesAtOnce) {
  Load({5, 5, 5, 5, 5});
  bench_.Run(2);
  auto pictureOf = [&](int g, int v) {
    return Item(g, v)->GetNode()->GetComponentInChildren<UIRemoteImage>();
  };
  // The jump is a real test only if the target's first picture is not already on its way. A block
  // that has no cards yet meets the condition too.
  ASSERT_FALSE(Item(3, 0) && pictureOf(3, 0)->IsFetching());
  bench_.TapPath("VideoCanvas/TopBar/Icons/Holder/Icon_3");
  // The frame of the tap: no fetch has had time to come back, nor the on-sight delay to pass.
  const lumora::Color block = Block(3)->GetComponent<ui::Image>()->color;
  // The expected placeholder is the block's own colour moved towards white by the softening share,
  // so it follows whichever colour the block was given.
  const lumora::Color soft =
      lumora::LerpUnclamped(block, lumora::Color::White(), GalleryPanel::kPlaceholderSoftening);
  for (int v = 0; v < 5; ++v) {
    SCOPED_TRACE("card " + std::to_string(v));
    ThumbnailHelper* card = Item(3, v);
    ASSERT_NE(card, nullptr) << "the target block has its cards at once";
    ASSERT_NE(card->Placeholder, nullptr);
    EXPECT_EQ(card->Placeholder->color, soft);
    UIRemoteImage* picture = pictureOf(3, v);
    // Either state will do, since a picture that is already here needs no fetch.
    EXPECT_TRUE(picture->IsFetching() || picture->downloadedTex) << "asked for with the jump";
    if (!picture->downloadedTex) {
      EXPECT_FALSE(picture->DynamicImage()->Enabled()) << "no white box over the placeholder";
    }
  }
  EXPECT_TRUE(bench_.RunUntil([&] { return pictureOf(3, 4)->downloadedTex != nullptr; }, 1));
  EXPECT_TRUE(pictureOf(3, 4)->DynamicImage()->Enabled()) << "the picture, once it is here";
}

TEST_F(VideoScene, AnIconTappedBeforeTheSnapValuesExistDoesNothing) {
  bench_.SetCatalogue(bench_.MakeCatalogue({3, 3, 3}));
  ASSERT_TRUE(bench_.engine().LoadScene("Video"));
  // Two frames are enough for the icons to be there to tap, but not for the build to fill in the
  // snap values.
  bench_.engine().RunFrames(2);
  auto* content = ui::RectTransform::Find(bench_.ui().ResolvePath(kContent));
  // Confirms the early state: one value exists, so the tap on icon 2 asks for an index that is not
  // there yet and must leave the content at 0.
  ASSERT_EQ(VideoJsonManager::Instance->AllScrollerValue.size(), 1u);
  bench_.TapPath(std::string(node_paths::kIconsPath) + "/Holder/Icon_2");
  EXPECT_FLOAT_EQ(content->AnchoredPosition().x, 0);
}

TEST_F(VideoScene, AGroupWithoutAnIconShowsItsNumber) {
  // Group index 1 has no icon. Its number is shown counting from one, hence the picture called
  // group_number_2.
  Load({1, 1, 1}, {1});
  Node* icon = bench_.ui().ResolvePath(std::string(node_paths::kIconsPath) + "/Holder/Icon_1");
  ASSERT_NE(icon, nullptr);
  auto* image = icon->GetComponentInChildren<UIRemoteImage>(true);
  EXPECT_TRUE(image->isLocal);
  EXPECT_EQ(image->ImageUrl(), "group_number_2");
  EXPECT_NE(image->downloadedTex, nullptr);
}

TEST_F(VideoScene, ABlockIsAsWideAsItsRowAndParkedOverlaysStayOffAfterAVideo) {
  Load({5, 5, 5, 5, 5, 5, 5, 5});
  bench_.Run(1.5);
  // The character overlay lies over the block, not after its videos.
  const ui::RectF block = ui::RectTransform::Find(Block(0))->WorldRect();
  const ui::RectF videos = ui::RectTransform::Find(Block(0)->Find("Videos"))->WorldRect();
  // An overlay laid out as part of the row would widen the block and push its right edge further
  // from the videos than the 40 units of padding.
  EXPECT_NEAR(block.XMax() - videos.XMax(), 40, 1) << "only the row's right padding";
  auto overlayOf = [&](int g) -> Node* {
    auto* animator = Block(g)->GetComponent<GroupThumbnailAnimator>();
    return animator ? animator->animationpanel.Get() : nullptr;
  };
  ASSERT_NE(overlayOf(0), nullptr);
  ASSERT_NE(overlayOf(7), nullptr);
  // Both starting states are needed: one overlay that is on and must come back, and one that is
  // off and must not be switched on.
  ASSERT_TRUE(overlayOf(0)->ActiveSelf());
  ASSERT_FALSE(overlayOf(7)->ActiveSelf()) << "the last block is parked off screen";
  // A video opens (the overlays go off) and closes (they come back).
  auto* system = bench_.engine().FindComponent<VideoSystemPanel>();
  system->DisbaleUi();
  EXPECT_FALSE(overlayOf(0)->ActiveSelf());
  system->EnableUi();
  // EnableUi has to bring back what was on before and not simply switch on the overlays of every
  // block.
  EXPECT_TRUE(overlayOf(0)->ActiveSelf());
  EXPECT_FALSE(overlayOf(7)->ActiveSelf()) << "a parked block's overlay stays off";
}

TEST_F(VideoScene, APlayInThePanelThatClosedMeanwhileDoesNotStartBehindTheGallery) {
  Load({2});
  const VideoData video = Item(0, 1)->GetVideoData();
  const std::string path = FileManager::GetFilePath(video.VideoUrl);
  ASSERT_TRUE(lumora::files::CreateDirectories(std::filesystem::path(path).parent_path().string()));
  // A file at the cache path is enough to count as a copy. Its content is not a video, but the
  // hook below takes the path before anything is played.
  ASSERT_TRUE(lumora::files::WriteFileAtomic(path, "a cached copy"));
  std::vector<std::string> opened;
  spy_->SetVideoPathWith = [&](const std::string& p) { opened.push_back(p); };
  // The closed case comes with its counterpart: the same click with the panel left open must play
  // once, which shows that the zero is due to the closing and not to a click that does nothing.
  for (const bool stillOpen : {false, true}) {
    SCOPED_TRACE(stillOpen ? "the panel is still open" : "back closed the panel");
    opened.clear();
    // A tap on a filmstrip card (downloads on, the copy cached) plays a moment later.
    LocalDataManager::Instance()->SaveData.AllowDownload = true;
    coordinator_->videoPanel->SetVideoPanelOpened(true);
    coordinator_->VideoItemOnClick(&video, Item(0, 1), nullptr, nullptr, false, true);
    // Falls between the click and its delayed play, so the play finds the panel as it is left
    // here.
    coordinator_->videoPanel->SetVideoPanelOpened(stillOpen);
    bench_.Run(1.5);
    EXPECT_EQ(opened.size(), stillOpen ? 1u : 0u);
  }
}

// --- Feedback ---

TEST_F(VideoScene, CardsAndRoundButtonsSquashWhilePressedAndSpringBack) {
  Load({3});
  bench_.Run(1.5);
  for (Node* node : {Item(0, 1)->GetNode(), bench_.ui().ResolvePath(node_paths::kHeartPath)}) {
    SCOPED_TRACE(node->Name());
    const lumora::Vec2 centre = ui::RectTransform::Find(node)->WorldRect().Center();
    bench_.ui().Queue(ui::InputEvent::Pointer(ui::InputEvent::Type::PointerDown, centre));
    // The pointer is still down at this point, so the scale has to hold at the pressed value and
    // not spring back by itself.
    bench_.Run(0.1);
    EXPECT_NEAR(node->LocalScale().x, PressSquash::kPressedScale, 0.01) << "at once, held";
    bench_.ui().Queue(ui::InputEvent::Pointer(ui::InputEvent::Type::PointerUp, centre));
    bench_.Run(0.3);
    EXPECT_NEAR(node->LocalScale().x, 1, 0.01) << "back after the release";
    // Leaves time for whatever the release started to finish before the next node is pressed.
    bench_.Run(1);
  }
}

// --- Swipes ---

TEST_F(VideoScene, TheGallerySwipesFromEveryPartOfABlock) {
  Load({4, 4, 4});
  bench_.Run(1.5);
  auto* content = ui::RectTransform::Find(bench_.ui().ResolvePath(kContent));
  ASSERT_NE(content, nullptr);
  // A part that cannot be found gives a negative position, which the check at the top of the loop
  // turns into a failure named after the part.
  auto centreOf = [&](const std::string& part) {
    Node* n = Block(0)->Find(part);
    return n ? ui::RectTransform::Find(n)->WorldRect().Center() : lumora::Vec2{-1, -1};
  };
  // The starting points are measured once, before any swipe, which is why each case first puts the
  // content back to 0.
  const ui::RectF block = ui::RectTransform::Find(Block(0))->WorldRect();
  const struct Case {
    const char* part;
    lumora::Vec2 from;
  } cases[] = {
      {"a card", centreOf("Videos/Video_0")},
      {"the group's picture", centreOf("Header")},
      {"the character", centreOf("Character")},
      {"the block's margin", {block.x + 15, block.y + 15}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.part);
    ASSERT_GT(c.from.x, 0);
    auto* view = bench_.ui().ResolvePath(node_paths::kGalleryPath)->GetComponent<ui::ScrollView>();
    // The last swipe may still be coasting; left running, it would move the content away from the
    // position set next.
    view->StopMovement();
    content->SetAnchoredPosition({0, content->AnchoredPosition().y});
    bench_.engine().RunFrame();
    bench_.ui().Queue(ui::InputEvent::Pointer(ui::InputEvent::Type::PointerDown, c.from));
    bench_.engine().RunFrame();
    // Ten moves of 50 units, one per frame, make a drag of 500 to the left. A single large move
    // would not resemble a finger.
    for (int step = 1; step <= 10; ++step) {
      bench_.ui().Queue(ui::InputEvent::Pointer(ui::InputEvent::Type::PointerMove,
                                                c.from - lumora::Vec2{50.f * step, 0}));
      bench_.engine().RunFrame();
    }
    bench_.ui().Queue(
        ui::InputEvent::Pointer(ui::InputEvent::Type::PointerUp, c.from - lumora::Vec2{500, 0}));
    bench_.engine().RunFrame();
    // The content moves left with the finger, so its position turns negative. The limit of -300
    // out of 500 leaves room for the part of the drag spent before scrolling sets in.
    EXPECT_LT(content->AnchoredPosition().x, -300) << "the gallery follows the finger";
    EXPECT_TRUE(opened_.empty()) << "a swipe is no tap";
  }
}

TEST_F(VideoScene, BackBeforeTheVideoPanelOpensCancelsTheOpen) {
  // The system is called directly here, past the coordinator's recording hook, so the real opening
  // with its delay takes place.
  Load({1});
  auto* system = bench_.engine().FindComponent<VideoSystemPanel>();
  auto* panel = bench_.engine().FindComponent<VideoPanel>();
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(system->VideoPanel == panel) << "the video panel sits on its parked place";
  int cancelled = 0;
  system->OnPendingOpenCancelled.Add([&] { ++cancelled; });
  system->ReadyVideoPlayer("a.mp4", {}, {}, "Group 0");
  panel->SetVideoPanelOpened(true);  // the filmstrip started the video
  // Puts the back key at 0.2 seconds, inside the half second before the panel opens.
  bench_.Run(0.2);
  bench_.ui().Queue(ui::InputEvent::KeyEvent(ui::InputEvent::Type::KeyDown, ui::Key::Escape));
  bench_.engine().RunFrame();
  bench_.Run(1);
  // The extra second passes the time at which the panel would have opened, so the checks show that
  // the opening was dropped and not just late. The back press is used up by this and does not
  // leave the app.
  EXPECT_EQ(cancelled, 1);
  EXPECT_FALSE(panel->IsPanelActive);
  EXPECT_FALSE(panel->IsVideoPanelOpened());
  EXPECT_TRUE(GalleryPanel::Instance->IsPanelActive) << "the gallery is still the view";
  EXPECT_FALSE(lumora::system::QuitRequested());
  // Without a back press the panel opens half a second later, as a normal view.
  system->ReadyVideoPlayer("a.mp4", {}, {}, "Group 0");
  // Checks on either side of the half second: still closed at 0.4, open by 0.9 and on top of the
  // controller's stack.
  bench_.Run(0.4);
  EXPECT_FALSE(panel->IsPanelActive);
  bench_.Run(0.5);
  EXPECT_TRUE(UIViewController::Instance()->mPanelStack.back().mPanel == panel);
}

}  // namespace
