// One video item, built from the scene's template: its overlay states, the tap lock, the
// progress fill and the favourite's analytics name.
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "cache/FileManager.h"
#include "platform/core/Log.h"
#include "platform/ui/Button.h"
#include "playback/ThumbnailHelper.h"
#include "services/AnalyticsManager.h"
#include "storage/LocalDataManager.h"
#include "support/VideoSceneBench.h"

namespace {

using lumora::Node;
using lumora::test::VideoSceneBench;

// Holds one item that has a name and a URL but no state yet. Each test gives it one through
// SetVideoDetails, where the first argument says whether the video is downloaded, the third sets
// the favourite toggle and the last is called when that toggle changes.
class VideoItem : public ::testing::Test {
 protected:
  VideoItem() {
    lumora::Log::SetEnabled(true);
    Node* canvas = bench_.engine().Instantiate("ToastPopup");
    static_cast<void>(canvas);
    Node* node = bench_.engine().Instantiate("VideoThumbnail");
    item_ = node->GetComponent<ThumbnailHelper>();
    VideoData video;
    video.VideoName = "Twinkle, Twinkle Little Star!";
    video.VideoUrl = "http://127.0.0.1:1/v.mp4";
    item_->SetVideoData(video);
  }
  // An empty reference counts as not shown, so a missing node fails an expectation instead of
  // crashing the test.
  static bool Shown(const lumora::Ref<Node>& node) { return node && node->ActiveSelf(); }
  void SetDownloads(bool allowed) {
    LocalDataManager::Instance()->SaveData.AllowDownload = allowed;
  }

  lumora::ScopedLogCapture logs_;
  VideoSceneBench bench_;
  ThumbnailHelper* item_ = nullptr;
};

TEST_F(VideoItem, TheOverlayShowsWhatATapWillDo) {
  EXPECT_EQ(item_->StatusGroup->alpha, 0) << "blank when made";
  EXPECT_FALSE(Shown(item_->PlayPanel));
  EXPECT_FALSE(Shown(item_->DownloadIcon));
  struct Case {
    const char* name;
    bool downloads, downloaded, online;
    bool play, download;  // after the badge timers
    bool activeSprite;
  } cases[] = {
      {"needs download", true, false, true, false, true, true},
      {"playable", true, true, true, true, false, true},
      // Downloads off: a tap plays (a stream, the cached copy) or says the device is
      // offline, so the card never shows the download icon.
      {"streaming online", false, false, true, true, false, true},
      {"streaming offline", false, false, false, true, false, false},
      {"cached with downloads off", false, true, false, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetDownloads(c.downloads);
    bench_.SetOnline(c.online);
    bench_.engine().RunFrame();  // a new frame, a new connectivity reading
    item_->SetVideoDetails(c.downloaded, false, false, nullptr);
    bench_.Run(2.2);
    EXPECT_FLOAT_EQ(item_->StatusGroup->alpha, 1);
    EXPECT_EQ(Shown(item_->PlayPanel), c.play);
    EXPECT_EQ(Shown(item_->DownloadIcon), c.download);
    const auto* badge = item_->PlayPanel->GetComponent<lumora::ui::Image>();
    EXPECT_EQ(badge->sprite == item_->PlaySprites.ActiveSprite, c.activeSprite);
  }
}

TEST_F(VideoItem, ANewerStateCancelsTheBadgeTimersOfTheOlderOne) {
  SetDownloads(true);
  item_->SetVideoDetails(true, false, false, nullptr);
  // Short enough that the first state's timers are still pending when the second state arrives. If
  // they survived, the play panel would be showing after the next second.
  bench_.Run(0.2);
  item_->SetVideoDetails(false, false, false, nullptr);
  bench_.Run(1);
  EXPECT_FALSE(Shown(item_->PlayPanel));
  EXPECT_TRUE(Shown(item_->DownloadIcon));
}

TEST_F(VideoItem, TapsAreLockedForTheResetTimeAndWhileProgressShows) {
  int taps = 0;
  item_->SetThumbnailDetails(
      "A", "", nullptr, [&] { ++taps; }, nullptr);
  item_->OnTap();
  // Comes in the same frame as the first tap, so the lock swallows it.
  item_->OnTap();
  EXPECT_EQ(taps, 1);
  bench_.Run(1.05);
  item_->OnTap();
  EXPECT_EQ(taps, 2);

  // Progress keeps the lock past the reset time; half way fills half the bar.
  item_->IsDownloading = true;
  // Has an effect only because IsDownloading was set first; without that flag the call changes
  // nothing, as the next test shows.
  item_->ShowProgress(50);
  EXPECT_FLOAT_EQ(item_->LoaderImage->fillAmount, 0.5f);
  EXPECT_TRUE(item_->LoaderImage->GetNode()->ActiveSelf());
  EXPECT_FALSE(Shown(item_->DownloadIcon));
  bench_.Run(2);
  // Two seconds is well past the reset time that freed the earlier tap, so it is the progress that
  // still holds the lock.
  item_->OnTap();
  EXPECT_EQ(taps, 2);
  // A completed download unlocks it.
  item_->SetVideoDetails(true, false, false, nullptr);
  item_->OnTap();
  EXPECT_EQ(taps, 3);
}

TEST_F(VideoItem, ProgressWithoutAFollowedDownloadIsIgnored) {
  item_->IsDownloading = false;
  item_->ShowProgress(40);
  EXPECT_FALSE(item_->LoaderImage->GetNode()->ActiveSelf());
  EXPECT_FALSE(item_->IsTapLocked());
}

TEST_F(VideoItem, AFavouriteIsLoggedByItsNameInLettersDigitsAndUnderscores) {
  using Corvane::Analytics::AnalyticsManager;
  // The flag is static and outlives the test, so its old value is put back once the call is made.
  const bool ready = AnalyticsManager::isCloudServicesInitialized;
  AnalyticsManager::isCloudServicesInitialized = true;
  item_->SetVideoDetails(false, true, true, nullptr);
  AnalyticsManager::isCloudServicesInitialized = ready;
  EXPECT_TRUE(item_->FavToggle->IsOn());
  // The name is lowercased and loses its spaces, comma and exclamation mark before it follows the
  // prefix.
  EXPECT_TRUE(logs_->Contains("rhymes<--->selected<--->favorite_twinkletwinklelittlestar"));
}

TEST_F(VideoItem, TheFavouriteToggleReportsItsNewValue) {
  std::vector<bool> seen;
  item_->SetVideoDetails(false, true, false, [&](bool on) { seen.push_back(on); });
  item_->FavToggle->GetNode()->SetActive(true);
  item_->FavToggle->SetIsOn(true);
  item_->FavToggle->SetIsOn(false);
  // Two values and no more: giving the toggle its initial state through SetVideoDetails is not
  // reported as a change.
  EXPECT_EQ(seen, (std::vector<bool>{true, false}));
  // Resetting the button leaves the old handler behind.
  item_->SetVideoDetails(false, true, true, nullptr);
  // The toggle was just set on, so this is a real change, and the old handler would have added a
  // third value.
  item_->FavToggle->SetIsOn(false);
  EXPECT_EQ(seen.size(), 2u);
}

}  // namespace

namespace {

// A play error deletes the cached copy: the item whose copy it was is no longer downloaded,
// and no other item changes.
TEST_F(VideoItem, ACopyDeletedByAFailedPlayIsNoLongerDownloaded) {
  const std::string mine = FileManager::GetFilePath(item_->GetVideoData().VideoUrl);
  const std::string other = FileManager::GetFilePath("http://127.0.0.1:1/other.mp4");
  struct Case {
    const char* what;
    std::string deleted;
    bool downloaded;
  };
  const Case cases[] = {
      {"another video's copy", other, true},
      {"its copy by path", mine, false},
      {"its copy by file address", "file://" + mine, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    item_->SetVideoDetails(true, false, false, nullptr);
    item_->OnCopyDeleted(c.deleted);
    nlohmann::json dump;
    item_->DumpFields(dump);
    EXPECT_EQ(dump["downloaded"], c.downloaded);
  }
}

}  // namespace
