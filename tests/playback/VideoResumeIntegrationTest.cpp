// Where a video starts again: the player wrapper over a scripted media player, the places
// kept in the real file of a fresh data directory, on the virtual clock.
#include "playback/VideoResume.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "cache/FileManager.h"
#include "platform/runtime/Engine.h"
#include "platform/services/files/FileSystem.h"
#include "storage/GameConstants.h"
#include "storage/LocalDataManager.h"
#include "support/AppStorage.h"
#include "support/FakePlayback.h"

namespace {

using lumora::Node;
using lumora::test::FakePlayback;
using VideoLeave = VideoPlayerManager::VideoLeave;

const std::string kSong = "http://127.0.0.1:9/videos/song.mp4";
const std::string kOther = "http://127.0.0.1:9/videos/other.mp4";

// Two catalogue videos; the cached copy of a video counts as the video itself.
class TwoVideos final : public VideoResume::Host {
 public:
  std::string VideoUrlOf(const std::string& source) const override {
    for (const std::string& url : {kSong, kOther}) {
      if (source == url || source == FileManager::GetFilePath(url)) return url;
    }
    return {};
  }
};

// The player, its resume and a fake media player, in an engine of their own (a launch).
struct Launch {
  // Before the engine: its shutdown still reports to it.
  std::vector<bool> shown;
  std::unique_ptr<lumora::Engine> engine = std::make_unique<lumora::Engine>();
  FakePlayback* fake = nullptr;
  VideoPlayerManager* player = nullptr;
  VideoResume* resume = nullptr;

  explicit Launch(bool autoplay = false) {
    LocalDataManager::Instance()->SaveData.Autoplay = autoplay;
    auto media = std::make_unique<FakePlayback>();
    media->forgetsOnOpen = true;
    fake = media.get();
    Node* node = Node::Create("VideoPlayer");
    player = node->AddComponent<VideoPlayerManager>(std::move(media));
    resume = node->AddComponent<VideoResume>(std::make_unique<TwoVideos>());
    resume->Watch(*player);
    resume->OnResumedChanged.Add([this](bool on) { shown.push_back(on); });
    engine->RunFrame();
  }

  // Opens `source`; the duration becomes known a few frames later, as a real player's does.
  void Open(const std::string& source, double duration) {
    player->SetVideoPath(source);
    engine->RunFrames(3);
    fake->duration = duration;
    engine->RunFrame();
  }
  void PlayTo(double seconds) { fake->time = seconds; }
  // The last seek sent to the player, in whole seconds; "" for none.
  std::string LastSeek() const {
    for (auto it = fake->calls.rbegin(); it != fake->calls.rend(); ++it) {
      if (it->rfind("seek ", 0) == 0) return it->substr(5);
    }
    return "";
  }
  size_t Seeks() const {
    return std::count_if(fake->calls.begin(), fake->calls.end(),
                         [](const std::string& c) { return c.rfind("seek ", 0) == 0; });
  }
};

class VideoResumeTest : public ::testing::Test {
 protected:
  lumora::test::AppStorage storage_;
};

TEST_F(VideoResumeTest, AVideoLeftMidwayStartsThereOnceItsLengthIsKnownStreamedOrCached) {
  Launch app;
  app.Open(kSong, 120);
  app.PlayTo(47);
  app.player->Stop();  // back to the gallery
  EXPECT_EQ(app.resume->Positions().Find(kSong), 47);

  // Opened again from its downloaded copy: the player is sent to 47 s only once it knows
  // the length, and the button shows.
  app.player->SetVideoPath(FileManager::GetFilePath(kSong));
  app.engine->RunFrames(3);
  EXPECT_EQ(app.Seeks(), 0u) << "nothing to seek in before the length is known";
  EXPECT_FALSE(app.resume->IsResumed());
  app.fake->duration = 120;
  app.engine->RunFrame();
  EXPECT_EQ(app.LastSeek(), "47");
  EXPECT_TRUE(app.resume->IsResumed());
  EXPECT_EQ(app.shown, std::vector<bool>{true});
  app.engine->RunFrames(5);
  EXPECT_EQ(app.Seeks(), 1u) << "seeks once";

  // Another video that was never left starts from 0, and the button goes.
  app.Open(kOther, 60);
  EXPECT_EQ(app.Seeks(), 1u);
  EXPECT_FALSE(app.resume->IsResumed());
  EXPECT_EQ(app.shown, (std::vector<bool>{true, false}));
}

TEST_F(VideoResumeTest, EveryWayOfLeavingKeepsAPlaceInTheWindowAndForgetsOneOutsideIt) {
  struct Way {
    const char* name;
    void (*leave)(Launch&);
  };
  const Way ways[] = {
      {"back", [](Launch& a) { a.player->Stop(); }},
      {"a step to another video", [](Launch& a) { a.player->SetVideoPath(kOther); }},
      {"the player closed", [](Launch& a) { a.player->EmptyPath(); }},
      {"the app quitting", [](Launch& a) { a.engine->Shutdown(); }},
  };
  struct Place {
    double seconds;
    bool kept;
  };
  const Place places[] = {{10, false}, {10.5, true}, {89.5, true}, {90, false}};
  for (const Way& way : ways) {
    for (const Place& place : places) {
      SCOPED_TRACE(std::string(way.name) + " at " + std::to_string(place.seconds) + " of 100");
      Launch app;
      app.resume->Positions().Leave(kSong, 50, 100);  // an older place, to be replaced
      app.Open(FileManager::GetFilePath(kSong), 100);
      app.PlayTo(place.seconds);
      way.leave(app);
      if (place.kept) {
        EXPECT_EQ(app.resume->Positions().Find(kSong), place.seconds);
      } else {
        EXPECT_FALSE(app.resume->Positions().Find(kSong));
      }
      // What was kept is in the file, for the next launch.
      app.engine.reset();
      Launch next;
      EXPECT_EQ(next.resume->Positions().Find(kSong).has_value(), place.kept);
    }
  }
}

TEST_F(VideoResumeTest, AVideoPlayedToItsEndForgetsItsPlaceAndAutoplayDoesNotTouchTheNext) {
  Launch app(true);
  app.resume->Positions().Leave(kOther, 30, 60);
  app.Open(kSong, 100);
  app.PlayTo(40);
  app.player->Stop();
  app.Open(kSong, 100);
  ASSERT_TRUE(app.resume->IsResumed());

  // At its end autoplay opens the next video, here the other one, before the leave of the
  // first is over; the player still reports the first one's time.
  app.player->OnJumpToVideoBy.Add([&app](int) { app.player->SetVideoPath(kOther); });
  app.PlayTo(60);
  app.fake->Raise(lumora::MediaEventType::FinishedPlaying);
  EXPECT_FALSE(app.resume->Positions().Find(kSong));
  EXPECT_EQ(app.resume->Positions().Find(kOther), 30);
  app.fake->duration = 60;
  app.engine->RunFrame();
  EXPECT_EQ(app.LastSeek(), "30") << "the next one resumes";
}

TEST_F(VideoResumeTest, LeftBeforeThePlayerReachedItsPlaceTheVideoKeepsIt) {
  Launch app;
  app.resume->Positions().Leave(kSong, 70, 100);
  app.player->SetVideoPath(kSong);
  app.engine->RunFrame();
  app.player->Stop();  // back before the length was known
  EXPECT_EQ(app.resume->Positions().Find(kSong), 70);
  EXPECT_EQ(app.Seeks(), 0u);
}

TEST_F(VideoResumeTest, AVideoNowShorterThanItsPlaceStartsFromTheBeginning) {
  Launch app;
  app.resume->Positions().Leave(kSong, 70, 100);
  app.Open(kSong, 75);
  EXPECT_EQ(app.Seeks(), 0u);
  EXPECT_FALSE(app.resume->IsResumed());
  EXPECT_FALSE(app.resume->Positions().Find(kSong));
}

TEST_F(VideoResumeTest, FromTheStartPlaysFromZeroHidesTheButtonAndForgetsThePlace) {
  Launch app;
  app.resume->Positions().Leave(kSong, 33, 100);
  app.Open(kSong, 100);
  ASSERT_TRUE(app.resume->IsResumed());
  app.player->Pause();
  app.resume->StartFromBeginning();
  EXPECT_EQ(app.LastSeek(), "0");
  EXPECT_TRUE(app.fake->playing);
  EXPECT_FALSE(app.resume->IsResumed());
  EXPECT_EQ(app.shown, (std::vector<bool>{true, false}));
  EXPECT_FALSE(app.resume->Positions().Find(kSong));
  // Left again early on: nothing comes back.
  app.PlayTo(6);
  app.player->Stop();
  EXPECT_FALSE(app.resume->Positions().Find(kSong));
}

TEST_F(VideoResumeTest, GoingToTheBackgroundKeepsThePlaceAndTheVideoIsStillFollowed) {
  Launch app;
  app.Open(kSong, 100);
  app.PlayTo(25);
  app.engine->SetAppPaused(true);
  EXPECT_EQ(app.resume->Positions().Find(kSong), 25);
  app.engine->SetAppPaused(false);
  app.PlayTo(99);
  app.fake->Raise(lumora::MediaEventType::FinishedPlaying);
  EXPECT_FALSE(app.resume->Positions().Find(kSong));
}

TEST_F(VideoResumeTest, ASourceThatIsNoCatalogueVideoKeepsNothing) {
  Launch app;
  app.Open("http://127.0.0.1:9/videos/unknown.mp4", 100);
  app.PlayTo(50);
  app.player->Stop();
  EXPECT_TRUE(app.resume->Positions().Entries().empty());
  EXPECT_FALSE(lumora::files::Exists(
      lumora::files::Join(storage_.DataDir(), GameConstants::RESUME_POSITIONS_FILE)));
}

}  // namespace
