// The sing-along words of a catalogue video, through the real file cache, loopback HTTP and
// the real player: kept beside the video, shown from the cache once the server is gone, and
// only while a parent has them on.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "cache/FileManager.h"
#include "catalogue/VideoJsonManager.h"
#include "platform/services/http/HttpClient.h"
#include "platform/services/media/MediaPlayer.h"
#include "platform/services/prefs/PreferenceStore.h"
#include "playback/VideoCaptions.h"
#include "playback/VideoPlayerManager.h"
#include "storage/GameConstants.h"
#include "support/AppStorage.h"
#include "support/LoopbackServer.h"
#include "support/UiFixture.h"

namespace {

namespace fs = std::filesystem;

// The single cue runs from 1.5 s to 3.5 s, so the test's seek to 2.0 s lands inside it.
constexpr const char* kWords =
    "WEBVTT\n\n00:00:01.500 --> 00:00:03.500\nTwinkle, twinkle, little star\n";

// White pixels in the lower 40 % of the frame: on the black clip, only words are white.
int LowerWhitePixels(const lumora::VideoFrame& frame) {
  int count = 0;
  // Integer arithmetic picks the first row: a frame 360 rows high is scanned from row 216 to row
  // 359.
  for (int y = frame.height * 6 / 10; y < frame.height; ++y) {
    // Rows are found by stride, which may exceed four bytes times the width when rows are padded.
    // The cast makes the product size_t, so it can't overflow an int.
    const uint8_t* row = frame.pixels.data() + static_cast<size_t>(y) * frame.stride;
    for (int x = 0; x < frame.width; ++x) {
      const uint8_t* p = row + x * 4;
      if (p[0] > 200 && p[1] > 200 && p[2] > 200) ++count;
    }
  }
  return count;
}

class SingAlong : public ::testing::Test {
 protected:
  void SetUp() override {
    server_.SetBody("/captions/twinkle.vtt", kWords);
    ASSERT_TRUE(server_.Start());
    VideoData song;
    song.VideoName = "Twinkle";
    song.VideoUrl = server_.Url("/videos/twinkle.mp4");
    song.CaptionsUrl = server_.Url("/captions/twinkle.vtt");
    VideoData plain;
    plain.VideoName = "Plain";
    plain.VideoUrl = server_.Url("/videos/plain.mp4");
    VideoGroup group;
    group.VideosList = {song, plain};
    // Keep and SourceFor are given just addresses or paths, so it is this catalogue that ties a
    // video to its captions address. The plain song has none.
    catalogue_ = lumora::Node::Create("Catalogue")->AddComponent<VideoJsonManager>();
    catalogue_->rootObject.Rhymes = std::vector<VideoGroup>{group};
    // The video itself is on the device already: a black clip.
    songPath_ = FileManager::GetFilePath(song.VideoUrl);
    fs::create_directories(fs::path(songPath_).parent_path());
    fs::copy_file(std::string(LUMORA_MEDIA_FIXTURES) + "/black_4s.mp4", songPath_);
    song_ = song;
    plain_ = plain;
    bench_.Frame();
  }
  // A failed ASSERT here returns from this helper alone; the calling test is marked failed but
  // runs on.
  void WordsOn(bool on) {
    ASSERT_TRUE(lumora::PreferenceStore::Shared().SetInt(GameConstants::SING_ALONG_WORDS, on ? 1 : 0));
  }
  // Turns frames and HTTP work over until the condition holds, for ten seconds at most. The
  // condition is tried first, so one that is already true costs no frame, and a timeout gives
  // false for the caller to assert on.
  bool RunUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      bench_.Frame();
      lumora::HttpClient::Shared().Wait(10);
    }
    return true;
  }

  lumora::test::AppStorage storage_;
  lumora::test::UiBench bench_;
  lumora::test::LoopbackServer server_;
  VideoJsonManager* catalogue_ = nullptr;
  VideoData song_, plain_;
  std::string songPath_;
};

TEST_F(SingAlong, WordsAreKeptWithTheVideoAndShowFromTheCacheOffline) {
  WordsOn(true);
  const std::string kept = VideoCaptions::CachedPath(song_);
  EXPECT_EQ(fs::path(kept).filename().string(), fs::path(songPath_).filename().string() + ".vtt")
      << "named after the video's cached file";
  VideoCaptions::Keep({song_.VideoUrl, plain_.VideoUrl});
  ASSERT_TRUE(RunUntil([&] { return fs::exists(kept); }));
  EXPECT_FALSE(fs::exists(VideoCaptions::CachedPath(plain_))) << "a video without words";
  server_.Stop();

  // Offline now: the words come from the device, for the cached copy and the address alike.
  for (const std::string& source : {songPath_, song_.VideoUrl}) {
    EXPECT_EQ(VideoCaptions::SourceFor(source), kept) << source;
  }
  EXPECT_EQ(VideoCaptions::SourceFor(plain_.VideoUrl), "");

  lumora::MediaPlayerOptions options;
  options.video = lumora::VideoOutput::Frames;
  auto created = lumora::MediaPlayer::Create(options);
  ASSERT_TRUE(created) << created.message();
  // The raw pointer is taken before ownership moves into the player component below. Moving the
  // owner leaves the object where it is, so the pointer stays usable while that component lives.
  lumora::MediaPlayer* media = created->get();
  media->PollEachFrame(bench_.engine());
  media->Surface()->SetBox(640, 360);
  auto* player = lumora::Node::Create("Player")->AddComponent<VideoPlayerManager>(std::move(*created));
  player->SetVideoPath(songPath_);
  // A first decoded frame proves the clip is open before the pause and the seek. Paused at 2.0 s,
  // the picture can't run past the end of the cue.
  ASSERT_TRUE(RunUntil([&] { return media->Frame().serial > 0; }));
  media->Pause();
  media->Seek(2.0);
  int words = 0;
  // Frames from before the seek hold no words, so the highest count is kept and the loop goes on.
  // Its result is dropped because the check on the count below reports a timeout too.
  RunUntil([&] {
    words = std::max(words, LowerWhitePixels(media->Frame()));
    return words > 300;
  });
  EXPECT_TRUE(media->HasCaptions());
  EXPECT_GT(words, 300) << "the cached words are drawn on the video";

  // The words go with the downloads.
  VideoCaptions::EraseAll();
  EXPECT_FALSE(fs::exists(kept));
}

// The switch governs showing, not keeping: the words are fetched while it is off, SourceFor gives
// an empty string, and switching it on finds the same file without another Keep.
TEST_F(SingAlong, NoWordsWhileTheSwitchIsOff) {
  WordsOn(false);
  VideoCaptions::Keep({song_.VideoUrl});
  ASSERT_TRUE(RunUntil([&] { return fs::exists(VideoCaptions::CachedPath(song_)); }));
  EXPECT_EQ(VideoCaptions::SourceFor(songPath_), "");
  WordsOn(true);
  EXPECT_NE(VideoCaptions::SourceFor(songPath_), "");
}

}  // namespace
