// The app on a library folder (`--library`, `--my-library`) with the network switched off
// and no server anywhere: the gallery, a video played in place, a favourite, and nothing
// copied into the cache.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "support/Process.h"
#include "support/TempDir.h"
#include "support/TreeDump.h"
#include "ui/NodePaths.h"

namespace lumora {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Serves as both the tap target and the node looked up in the dumps. The indexes count from zero
// in the gallery's own order, so nothing here ties the path to one of the four titles.
const std::string kFirstItem =
    std::string(node_paths::kGalleryContentPath) + "/Group_0/Videos/Video_0";

// Whether this process may make a network namespace of its own (root, or user namespaces).
bool CanLeaveTheNetwork() {
  // The attempt is made in a child because unshare changes the calling process: a success here
  // would cut the test program itself off from its network. The child leaves through _exit, which
  // skips the exit handlers and buffered output inherited from its parent.
  const pid_t child = fork();
  if (child == 0) _exit(unshare(CLONE_NEWNET) == 0 ? 0 : 1);
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The clips and the library built from them are made once for the suite and shared. Scripts,
// dumps, config and home folders go into dir_, which is new for each test because gtest builds a
// fresh fixture object per test.
class LibraryRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    fixture_ = new test::TempDir();
    const fs::path source = fs::path(fixture_->Path()) / "family videos";
    // Two groups of two videos, so that Group_1/Videos/Video_1 exists for the gallery check.
    const char* names[][2] = {{"Garden", "first steps"},
                              {"Garden", "the swing"},
                              {"Beach", "waves"},
                              {"Beach", "sand castle"}};
    int i = 0;
    for (const auto& [group, title] : names) {
      fs::create_directories(source / group);
      // The braced list is evaluated left to right, so the tone reads i before the hue raises it:
      // the first clip gets 300 Hz and hue 0, the fourth 450 Hz and hue 120. The generated sources
      // are endless; -t cuts each clip to six seconds, which the playback test relies on.
      auto made = test::RunProcess({"/usr/bin/ffmpeg",
                                    "-nostdin",
                                    "-loglevel",
                                    "error",
                                    "-f",
                                    "lavfi",
                                    "-i",
                                    "testsrc2=s=320x240:r=25",
                                    "-f",
                                    "lavfi",
                                    "-i",
                                    "sine=frequency=" + std::to_string(300 + 50 * i),
                                    "-t",
                                    "6",
                                    "-vf",
                                    "hue=h=" + std::to_string(40 * i++),
                                    "-c:v",
                                    "libx264",
                                    "-preset",
                                    "ultrafast",
                                    "-pix_fmt",
                                    "yuv420p",
                                    "-c:a",
                                    "aac",
                                    "-movflags",
                                    "+faststart",
                                    (source / group / (std::string(title) + ".mp4")).string()},
                                   120);
      ASSERT_EQ(made.exitCode, 0) << made.err;
    }
    // The space and the é make the library's address differ from its path: they become %20 and
    // %C3%A9, which the --my-library test looks for.
    library_ = fs::path(fixture_->Path()) / "My Library é";
    auto built = test::RunProcess({std::string(LUMORA_BUILD_DIR) + "/tools/lumora-library",
                                   "--jobs", "2", source.string(), library_.string()},
                                  120);
    ASSERT_EQ(built.exitCode, 0) << built.err;
  }
  static void TearDownTestSuite() {
    delete fixture_;
    fixture_ = nullptr;
  }

  // Runs the app with `args` on the virtual clock, headless, with `script`, outside any
  // network when the machine allows it.
  test::ProcessResult RunApp(std::vector<std::string> args, const std::string& script) {
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // script before the app starts. A second call in the same test overwrites it.
    std::ofstream(dir_.File("script.txt")) << script;
    std::vector<std::string> all;
    // Without the right to a new network namespace the run still goes ahead, and then the
    // NETWORK_REACHABILITY setting alone tells the app it is offline.
    if (CanLeaveTheNetwork()) all = {"/usr/bin/unshare", "--net", "--"};
    all.push_back(test::LumoraBinary());
    // Forty seconds of app time is the upper limit; the scripts that are not empty end earlier
    // with quit, the latest at 18.5.
    for (const std::string& a :
         {std::string("--headless"), std::string("--virtual-clock"), std::string("--run-for"),
          std::string("40"), std::string("--script"), dir_.File("script.txt"),
          std::string("--config-dir"), dir_.File("config"), std::string("--set"),
          std::string("NETWORK_REACHABILITY=unreachable")})
      all.push_back(a);
    all.insert(all.end(), args.begin(), args.end());
    return test::RunProcess(all, 150);
  }

  static inline test::TempDir* fixture_ = nullptr;
  static inline fs::path library_;
  test::TempDir dir_;
};

TEST_F(LibraryRun, PlaysAndKeepsFavouritesWithNoNetworkAndNoServer) {
  const std::string data = dir_.File("data");
  // A script line is a time, a command and its argument. The first two dumps come 0.1 s before the
  // next tap, so they show the state before it. The dump at 13 comes 4.9 s after the tap at 8.1,
  // still inside the six-second clip; a shorter clip or a later dump could find playback ended.
  auto run = RunApp({"--library", library_.string(), "--data-dir", data},
                    "8 dump " + dir_.File("gallery.json") + "\n" + "8.1 tap " + kFirstItem + "\n" +
                        "13 dump " + dir_.File("playing.json") + "\n" + std::string("13.1 tap ") +
                        node_paths::kVideoPanelPath +
                        "/FilmStrip/Container/Scroll/Content/0/Fav\n"
                        "14 key back\n" +
                        std::string("16 tap ") + node_paths::kHeartPath +
                        "\n"
                        "18 dump " +
                        dir_.File("favourites.json") +
                        "\n"
                        "18.5 quit\n");
  ASSERT_EQ(run.exitCode, 0) << run.err;

  json gallery = test::ReadDump(dir_.File("gallery.json"));
  EXPECT_EQ(gallery.value("activeScene", ""), "Video") << run.err;
  const json* item = test::DumpNodeAt(gallery, kFirstItem);
  ASSERT_NE(item, nullptr) << "no gallery item";
  const std::string video = item->value("video", "");
  // The folder's own file, shown as already there: nothing to download.
  EXPECT_EQ(video.rfind("file://", 0), 0u) << video;
  EXPECT_NE(video.find("/videos/"), std::string::npos) << video;
  EXPECT_TRUE(item->value("downloaded", false));
  const json* beach = test::DumpNodeAt(
      gallery, std::string(node_paths::kGalleryContentPath) + "/Group_1/Videos/Video_1");
  EXPECT_NE(beach, nullptr) << "the second group with its two videos";

  json playing = test::ReadDump(dir_.File("playing.json"));
  const json* player = test::DumpNodeAt(playing, "VideoPlayer");
  ASSERT_NE(player, nullptr);
  EXPECT_TRUE(player->value("playing", false)) << run.err;
  EXPECT_EQ(fs::path(player->value("mediaURL", "")).parent_path(), library_ / "videos");

  json favourites = test::ReadDump(dir_.File("favourites.json"));
  const json* first =
      test::DumpNodeAt(favourites, std::string(node_paths::kVideoGridListPath) + "/0");
  ASSERT_NE(first, nullptr) << "no favourite in the grid";
  EXPECT_EQ(first->value("video", ""), video);
  EXPECT_TRUE(first->value("favourite", false));

  // Pictures and videos were read where they lie.
  for (const char* kind : {"Video", "Image"}) {
    const fs::path cached = fs::path(data) / "Save" / kind;
    // A missing folder passes as well as an empty one. The exists check has to come first because
    // is_empty throws on a missing path.
    EXPECT_TRUE(!fs::exists(cached) || fs::is_empty(cached)) << kind << " files were cached";
  }
}

TEST_F(LibraryRun, MyLibraryFindsTheFamilysFolderOrShowsTheSampleLibrary) {
  const std::string home = dir_.File("home");
  fs::create_directories(home);
  const char* oldHome = std::getenv("HOME");
  // Copied because the setenv below may invalidate the pointer that getenv returned.
  const std::string savedHome = oldHome ? oldHome : "";
  setenv("HOME", home.c_str(), 1);
  // No library yet: the sample library, said so, in the user's "library" data folder.
  auto sample = RunApp({"--my-library"}, "8 dump " + dir_.File("sample.json") + "\n8.1 quit\n");
  // The link is made after the first run, which has to find no library under this home. Neither
  // run is given --data-dir, so the data folder follows from HOME.
  fs::create_directories(fs::path(home) / "Videos");
  fs::create_directory_symlink(library_, fs::path(home) / "Videos" / "Lumora");
  auto own = RunApp({"--my-library"}, "8 dump " + dir_.File("own.json") + "\n8.1 quit\n");
  // HOME goes back before the first ASSERT, since a failing ASSERT returns at once and would leave
  // later tests with the temporary home.
  setenv("HOME", savedHome.c_str(), 1);

  ASSERT_EQ(sample.exitCode, 0) << sample.err;
  EXPECT_NE(sample.err.find("showing the sample library"), std::string::npos) << sample.err;
  const json sampleDump = test::ReadDump(dir_.File("sample.json"));
  const json* item = test::DumpNodeAt(sampleDump, kFirstItem);
  ASSERT_NE(item, nullptr) << sample.err;
  EXPECT_NE(item->value("video", "").find("sample-library/videos/"), std::string::npos);
  EXPECT_TRUE(item->value("downloaded", false));

  ASSERT_EQ(own.exitCode, 0) << own.err;
  const json ownDump = test::ReadDump(dir_.File("own.json"));
  item = test::DumpNodeAt(ownDump, kFirstItem);
  ASSERT_NE(item, nullptr) << own.err;
  // ~/Videos/Lumora links to the library, whose name needs escaping in an address.
  EXPECT_NE(item->value("video", "").find("/My%20Library%20%C3%A9/videos/"), std::string::npos)
      << item->value("video", "");
  EXPECT_TRUE(fs::exists(fs::path(home) / ".local/share/lumora/library/videoData.json"));
}

TEST_F(LibraryRun, AFolderWithoutALibraryStopsWithOneLine) {
  // The folder is not empty, as RunApp has put script.txt in it; the absent videoData.json is what
  // stops the start.
  auto run = RunApp({"--library", dir_.Path()}, "");
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find("holds no library (no videoData.json)"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace lumora
