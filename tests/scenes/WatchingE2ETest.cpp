// Watching in the running app: the sample library served on loopback by the content server
// (in this process, on one port for all the runs of a test, so the cache of one run is the
// cache of the next), the app headless on the virtual clock, driven by input scripts and
// checked by its log, its tree dumps and screenshots of the real clips.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/render/Image.h"
#include "platform/runtime/Engine.h"
#include "platform/services/prefs/PreferenceStore.h"
#include "storage/GameConstants.h"
#include "storage/LocalDataManager.h"
#include "support/Pixels.h"
#include "support/Process.h"
#include "support/SampleLibraryRun.h"
#include "ui/NodePaths.h"

namespace {

namespace fs = std::filesystem;
using lumora::Color;
using lumora::test::LumoraBinary;
using lumora::test::RunProcess;

const std::string kItems = std::string(node_paths::kGalleryContentPath) + "/Group_0/Videos/";
constexpr const char* kPanel = node_paths::kVideoPanelPath;

class WatchingRun : public ::testing::Test, protected lumora::test::SampleLibraryRun {
 protected:
  // Downloads take a few seconds, so that their progress shows.
  WatchingRun()
      : SampleLibraryRun("watching-e2e", [](lumora::ContentServerOptions& options) {
          options.faults.Add({lumora::FaultKind::Throttle, "/videos/*", 400000});
        }) {}
  void SetUp() override { ASSERT_TRUE(ok()); }
  // Not the test base's own Run().
  using SampleLibraryRun::Run;

  // A first run stores the catalogue and its version (a newer version would empty the data
  // directory), then the save record gets the switches and the log is switched on.
  void FirstLaunch(bool allowDownload, bool autoplay = true) {
    ASSERT_EQ(Run("6 quit\n", 8).exitCode, 0);
    WithStore([&](lumora::PreferenceStore& store) {
      LocalDataManager* data = LocalDataManager::Instance();
      lumora::Engine::Current()->RunFrame();
      data->SaveData.AllowDownload = allowDownload;
      data->SaveData.Autoplay = autoplay;
      ASSERT_TRUE(data->Save());
      ASSERT_TRUE(store.SetInt("logs_enabled", 1));
    });
  }

  // How many of the colour bars of the first group's clips (red, green, blue, cyan, from
  // the left, between the buttons and clear of the log overlay) show at their place.
  static int BarsShown(const lumora::render::Image& shot) {
    struct Bar {
      int x;
      Color colour;
    };
    const Bar bars[] = {{160, lumora::render::Rgb8(255, 0, 0)},
                        {480, lumora::render::Rgb8(0, 255, 0)},
                        {1120, lumora::render::Rgb8(0, 0, 255)},
                        {1760, lumora::render::Rgb8(0, 255, 255)}};
    int shown = 0;
    for (const Bar& bar : bars) {
      for (int y : {600, 640}) {
        const Color c = shot.Get(bar.x, shot.height - 1 - y);
        if (std::abs(c.r - bar.colour.r) < 0.15f && std::abs(c.g - bar.colour.g) < 0.15f &&
            std::abs(c.b - bar.colour.b) < 0.15f) {
          ++shown;
          break;
        }
      }
    }
    return shown;
  }
};

TEST_F(WatchingRun, DownloadsOnAChildDownloadsWatchesStepsSwipesAndGoesBack) {
  FirstLaunch(true);
  const std::string dir = Dir();
  const std::string first = std::string(kItems) + "Video_0";
  const std::string second = std::string(kItems) + "Video_1";
  // Steps are 4 s apart, so that each new video shows its first frame even on a slow build.
  const auto result = Run("8 tap " + first + "\n" +         // downloads, does not play
                              "8.2 tap " + second + "\n" +  // a second download
                              "9 dump " + dir + "downloading.json\n" + "16 tap " + first +
                              "\n" +  // plays from the cache
                              "18.5 screenshot " + dir + "playing.png\n" + "18.6 dump " + dir +
                              "playing.json\n" + "20 key right\n" +  // the next downloaded video
                              "24 key left\n" +                      // and back to the first
                              "25 swipe 960 300 960 800 0.3\n" +     // the filmstrip slides up
                              "26 screenshot " + dir + "filmstrip.png\n" + "26.1 dump " + dir +
                              "filmstrip.json\n" + "34 key back\n" +  // after autoplay stepped on
                              "35.5 screenshot " + dir + "gallery.png\n" + "35.6 dump " + dir +
                              "gallery.json\n" + "36 quit\n",
                          45);
  ASSERT_EQ(result.exitCode, 0) << result.err;

  // The first taps download with progress, and play nothing.
  const auto downloading = Dump("downloading.json");
  ASSERT_FALSE(downloading.is_discarded());
  EXPECT_TRUE(Shown(downloading, first + "/Status/Loader")) << "progress shows";
  EXPECT_EQ(Opacity(downloading, kPanel), 0.f);

  // The third tap plays the first video from its start, full screen, under the controls.
  const auto playing = Dump("playing.json");
  EXPECT_EQ(Opacity(playing, kPanel), 1.f);
  EXPECT_EQ(Opacity(playing, node_paths::kGalleryPath), 0.f);
  EXPECT_GE(BarsShown(Shot("playing.png")), 3);

  // Next, previous and autoplay: each start shows its first frame; the first video, the
  // second, the first again, then the end of the first steps on to the second.
  const auto onScreen = LogMatches(R"(Video on screen: (\S+))");
  ASSERT_GE(onScreen.size(), 4u) << Log();
  SCOPED_TRACE(Log());
  EXPECT_NE(onScreen[0], onScreen[1]);
  EXPECT_EQ(onScreen[2], onScreen[0]);
  EXPECT_EQ(onScreen[3], onScreen[1]);
  for (const auto& path : onScreen)
    EXPECT_EQ(path.find("http"), std::string::npos) << "downloads on: local copies only";

  // The swipe up slid the filmstrip into full view with its close mark.
  const auto filmstrip = Dump("filmstrip.json");
  EXPECT_TRUE(Shown(filmstrip, std::string(kPanel) + "/FilmStrip/Container/CloseButton"));
  EXPECT_EQ(Opacity(filmstrip, std::string(kPanel) + "/FilmStrip"), 1.f);

  // One back press leaves the video for the gallery, and does not quit.
  const auto gallery = Dump("gallery.json");
  EXPECT_EQ(Opacity(gallery, kPanel), 0.f);
  EXPECT_EQ(Opacity(gallery, node_paths::kGalleryPath), 1.f);
  EXPECT_EQ(Log().find("Quiting Application"), std::string::npos);
  EXPECT_LT(BarsShown(Shot("gallery.png")), 3);
}

TEST_F(WatchingRun, DownloadsOffAVideoStreamsAndOfflineTheChildIsTold) {
  FirstLaunch(false);
  const std::string dir = Dir();
  const std::string item = std::string(kItems) + "Video_2";
  auto result = Run("8 tap " + item + "\n" + "11 screenshot " + dir + "streaming.png\n" +
                        "11.1 key back\n" + "12.5 dump " + dir + "back.json\n" + "13 quit\n",
                    20);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const auto onScreen = LogMatches(R"(Video on screen: (\S+))");
  ASSERT_EQ(onScreen.size(), 1u) << Log();
  EXPECT_EQ(onScreen[0].rfind(server().baseUrl() + "/videos/", 0), 0u) << "it streams";
  EXPECT_GE(BarsShown(Shot("streaming.png")), 3);
  EXPECT_TRUE(!fs::exists(root() / "data/Save/Video") || fs::is_empty(root() / "data/Save/Video"))
      << "nothing was downloaded";
  EXPECT_EQ(Opacity(Dump("back.json"), kPanel), 0.f);

  // Offline (the connectivity check fails, and no remote settings name another check), a
  // tap says so and opens nothing.
  fs::remove(root() / "config/remote-config.json");
  result = Run("8 tap " + item + "\n" + "8.5 dump " + dir + "offline.json\n" + "9 quit\n", 15,
               {"--set", "INTERNET_CHECK_URL=http://127.0.0.1:9/online.txt", "--set",
                "REMOTE_CONFIG_URL=http://127.0.0.1:9/config"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const std::string dump = Dump("offline.json").dump();
  EXPECT_NE(dump.find("You are offline."), std::string::npos);
  EXPECT_EQ(Opacity(Dump("offline.json"), kPanel), 0.f);
  EXPECT_TRUE(LogMatches(R"(Video on screen: (\S+))").empty());
}

// The cache checks a file's length and checksum on its first use after a start, so a
// damaged copy is fetched again before anything plays it.
TEST_F(WatchingRun, ABrokenCachedCopyIsFoundOnItsFirstUseAndDownloadedAgainBeforeItPlays) {
  FirstLaunch(true);
  const std::string item = std::string(kItems) + "Video_0";
  ASSERT_EQ(Run("8 tap " + item + "\n" + "18 quit\n", 20).exitCode, 0);
  std::vector<fs::path> cached;
  for (const auto& entry : fs::directory_iterator(root() / "data/Save/Video"))
    cached.push_back(entry.path());
  ASSERT_EQ(cached.size(), 1u);
  const auto size = fs::file_size(cached[0]);
  std::ofstream(cached[0], std::ios::trunc) << std::string(4096, 'x');

  const auto result = Run("8 tap " + item + "\n" + "24 quit\n", 30);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_TRUE(fs::exists(cached[0]));
  EXPECT_EQ(fs::file_size(cached[0]), size) << "downloaded whole again";
  const std::string log = Log();
  const size_t damaged = log.find("cache file damaged");
  ASSERT_NE(damaged, std::string::npos) << log;
  const size_t played = log.find("Video on screen: ");
  EXPECT_TRUE(played == std::string::npos || played > damaged) << "nothing played the damaged copy";
}

TEST_F(WatchingRun, AGroupKeptForOfflinePlaysWhenTheServerIsGone) {
  FirstLaunch(true);
  const std::string dir = Dir();
  const std::string page = std::string(node_paths::kOfflineCardPath) + "/List/Content/Row_0/";
  // A parent holds the settings button, opens the offline page (the gate set to its hold)
  // and keeps the first group.
  // clang-format off
  const std::string script = "6 press VideoCanvas/TopBar/Left/SettingsButton\n"
                             "8.3 release VideoCanvas/TopBar/Left/SettingsButton\n" +
                             std::string("8.5 tap ") + node_paths::kSettingsCardPath + "/OfflineButton\n"
                             "8.7 hold " + node_paths::kParentGateCardPath + "/Hold/HoldButton 2.2\n"
                             "11.2 tap " + page + "DownloadButton\n"
                             "11.7 dump " + dir + "downloading.json\n"
                             "40 dump " + dir + "kept.json\n"
                             "40.1 quit\n";
  auto result = Run(script, 45, {"--set", "PARENT_GATE=hold"});
  // clang-format on
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_TRUE(Shown(Dump("downloading.json"), page + "Progress")) << "its progress shows";
  const auto kept = Dump("kept.json");
  ASSERT_FALSE(kept.is_discarded());
  EXPECT_TRUE(Shown(kept, page + "OnDevice"));
  EXPECT_FALSE(Shown(kept, page + "DownloadButton"));
  const auto* row = At(kept, node_paths::kOfflinePagePath);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ((*row)["groups"][0]["state"], "on device");
  EXPECT_EQ((*row)["groups"][1]["state"], "not on device");
  for (int v = 0; v < 5; ++v) {
    const auto* item = At(kept, kItems + std::string("Video_") + std::to_string(v));
    ASSERT_NE(item, nullptr) << v;
    EXPECT_TRUE((*item)["downloaded"].get<bool>()) << v;
  }

  // The server is gone: a video of the kept group plays from the device.
  StopServer();
  result = Run("8 tap " + std::string(kItems) + "Video_2\n" + "11.5 screenshot " + dir +
                   "offline.png\n" + "12 dump " + dir + "offline.json\n" + "12.1 quit\n",
               16, {"--set", "INTERNET_CHECK_URL=http://127.0.0.1:9/online.txt"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const auto onScreen = LogMatches(R"(Video on screen: (\S+))");
  // On a slow build the short clip may end and autoplay step on: to another kept video.
  ASSERT_GE(onScreen.size(), 1u) << Log();
  for (const std::string& path : onScreen) {
    EXPECT_EQ(path.find("http"), std::string::npos) << path;
    EXPECT_NE(path.find("/Save/Video/"), std::string::npos) << path;
  }
  EXPECT_EQ(Opacity(Dump("offline.json"), kPanel), 1.f) << "the video panel is open";
  EXPECT_GE(BarsShown(Shot("offline.png")), 3) << "the clip is on screen";
}

TEST_F(WatchingRun, AVideoLeftMidwayResumesAfterARestartUntilTheChildGoesBackToItsStart) {
  FirstLaunch(false);
  const std::string dir = Dir();
  // The bedtime group's first song is the sample library's long one (30 s).
  const std::string item = std::string(node_paths::kGalleryContentPath) + "/Group_3/Videos/Video_0";
  const std::string toGroup = std::string("7 tap ") + node_paths::kIconsPath + "/Holder/Icon_3\n";
  const std::string bar = std::string(kPanel) + "/Controls/Bar/";
  const auto positions = root() / "data" / GameConstants::RESUME_POSITIONS_FILE;
  auto kept = [&] {
    std::ifstream in(positions);
    return nlohmann::json::parse(in, nullptr, false);
  };

  // Streamed, moved to its middle on the slider and left.
  auto result = Run(toGroup + "8.5 tap " + item + "\n" + "12 tap " + bar + "SeekRow/Slider\n" +
                        "14 key back\n" + "15 quit\n",
                    20);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const auto file = kept();
  ASSERT_FALSE(file.is_discarded()) << "no place kept";
  ASSERT_EQ(file["positions"].size(), 1u) << file.dump();
  const std::string url = file["positions"][0].value("url", "");
  const double seconds = file["positions"][0].value("seconds", 0.0);
  EXPECT_EQ(url, server().baseUrl() + "/videos/bedtime-songs/rock-a-bye-baby.mp4");
  // The middle, 15 s, and the seconds it played on (more on a slow machine).
  EXPECT_GT(seconds, 14.0);
  EXPECT_LT(seconds, 27.0);

  // The next launch plays it on from there, with the from-the-start button showing; the
  // child taps that button and the place is forgotten.
  result = Run(toGroup + "8.5 tap " + item + "\n" + "12 screenshot " + dir + "resumed.png\n" +
                   "12.1 dump " + dir + "resumed.json\n" + "12.5 tap " + bar + "FromStartButton\n" +
                   "13 dump " + dir + "restarted.json\n" + "14 quit\n",
               20);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const auto resumed = Dump("resumed.json");
  const auto* player = At(resumed, "VideoPlayer");
  ASSERT_TRUE(player) << "no player in the dump";
  EXPECT_TRUE(player->value("resumed", false));
  EXPECT_DOUBLE_EQ(player->value("resumedFrom", 0.0), seconds);
  EXPECT_TRUE(Shown(resumed, bar + "FromStartButton"));
  const auto shot = Shot("resumed.png");
  lumora::test::ExpectColor(lumora::test::PixelAt(shot, 400, 715),
                            lumora::render::Rgb8(0, 172, 193), "the from-the-start button");
  const auto restarted = Dump("restarted.json");
  EXPECT_FALSE(At(restarted, "VideoPlayer")->value("resumed", true));
  EXPECT_FALSE(Shown(restarted, bar + "FromStartButton"));
  EXPECT_TRUE(kept()["positions"].empty());

  // A damaged file of places is set aside with one line, and the video starts from 0.
  std::ofstream(positions, std::ios::trunc) << "{\"positions\": [{\"url\": \"" << url;
  result = Run(
      toGroup + "8.5 tap " + item + "\n" + "11 dump " + dir + "damaged.json\n" + "11.5 quit\n", 20);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(LogMatches(R"((resume positions ignored))").size(), 1u) << Log();
  const auto damaged = Dump("damaged.json");
  EXPECT_TRUE(At(damaged, "VideoPlayer")->value("playing", false));
  EXPECT_FALSE(At(damaged, "VideoPlayer")->value("resumed", true));
}

}  // namespace
