#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "support/Process.h"
#include "support/TempDir.h"

namespace lumora {
namespace {

using test::LumoraBinary;
using test::RunProcess;

TEST(LumoraRunModes, VirtualClockRunForWritesTheTreeDumpAtExit) {
  test::TempDir dir;
  const std::string dump = dir.File("tree.json");

  // Ten minutes of app time must pass on the virtual clock well inside the time-out.
  std::vector<std::string> args = {
      LumoraBinary(), "--headless", "--virtual-clock", "--run-for", "600", "--dump-tree", dump};
  for (auto& a : test::IsolatedAppArgs(dir.Path()))
    args.push_back(a);
  auto result = RunProcess(args, 60);
  ASSERT_EQ(result.exitCode, 0) << result.err;

  std::ifstream in(dump);
  ASSERT_TRUE(in) << "no dump written";
  auto tree = nlohmann::json::parse(in);
  // 600 seconds at 60 frames each make 36000. The count must be exact, while the time is a
  // floating-point value and gets a small tolerance.
  EXPECT_EQ(tree["frame"], 36000);
  EXPECT_NEAR(tree["time"].get<double>(), 600.0, 1e-6);
  EXPECT_TRUE(tree["activeScene"].is_string());
  ASSERT_TRUE(tree["roots"].is_array());
  for (const auto& root : tree["roots"]) {
    for (const char* key :
         {"name", "active", "activeInHierarchy", "persistent", "components", "children"}) {
      EXPECT_TRUE(root.contains(key)) << key;
    }
  }
}

// A window run on a machine without a sound device falls back to silence without the
// sound library's own error lines on standard error.
TEST(LumoraRunModes, AWindowRunWithoutASoundDeviceFallsBackQuietly) {
  test::TempDir dir;
  // SDL's own choice of sound driver, as a user's run makes it; the window is offscreen.
  std::vector<std::string> args = {"/usr/bin/env",    "-u",
                                   "SDL_AUDIODRIVER", "SDL_VIDEODRIVER=offscreen",
                                   LumoraBinary(),    "--virtual-clock",
                                   "--run-for",       "1"};
  for (auto& a : test::IsolatedAppArgs(dir.Path()))
    args.push_back(a);
  auto result = RunProcess(args, 60);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err.find("ALSA lib"), std::string::npos) << result.err;
}

TEST(LumoraRunModes, UnwritableDumpPathFailsWithOneLine) {
  test::TempDir dir;
  // The arguments themselves are fine, so the exit code is 1 and not 2.
  std::vector<std::string> args = {
      LumoraBinary(), "--headless",  "--virtual-clock",           "--run-for",
      "0.1",          "--dump-tree", "/nonexistent-dir/tree.json"};
  for (auto& a : test::IsolatedAppArgs(dir.Path()))
    args.push_back(a);
  auto result = RunProcess(args, 30);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.err.find("tree dump"), std::string::npos) << result.err;
}

// A version wipe empties the data directory, so the preference store may not live in it.
TEST(LumoraRunModes, AConfigDirectoryInsideTheDataDirectoryIsRefusedWithOneLine) {
  test::TempDir dir;
  const std::string root = dir.Path();
  std::filesystem::create_directories(root + "/shared");
  // Makes link/prefs the same place as shared/prefs, which comparing the two texts would not
  // reveal.
  std::filesystem::create_directory_symlink(root + "/shared", root + "/link");
  // Refused are the same folder, one inside it, a spelling with a trailing slash or "..", and a
  // way in through the link. "other" is never created, so ".." must be resolved without it. Data
  // inside config is allowed, because emptying the inner folder leaves the outer one's files
  // alone. "/ab" begins with the text "/a" but is not inside it, so whole path components have to
  // be compared.
  struct Case {
    std::string data, config;
    bool refused;
  } cases[] = {
      {root + "/shared", root + "/shared", true},
      {root + "/shared", root + "/shared/prefs", true},
      {root + "/shared/", root + "/other/../shared", true},
      {root + "/shared", root + "/link/prefs", true},
      {root + "/shared/data", root + "/shared", false},
      {root + "/a", root + "/ab", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data + " | " + c.config);
    std::vector<std::string> args = {LumoraBinary(), "--headless", "--virtual-clock", "--run-for",
                                     "0.1"};
    for (auto& a : test::IsolatedAppArgs(root))
      args.push_back(a);
    // The program and its four arguments take places 0 to 4, so the added ones start at 5. The two
    // ASSERTs below stop the test if their order ever changes.
    args[6] = c.data;    // after "--data-dir"
    args[8] = c.config;  // after "--config-dir"
    ASSERT_EQ(args[5], "--data-dir");
    ASSERT_EQ(args[7], "--config-dir");
    auto result = RunProcess(args, 30);
    if (!c.refused) {
      EXPECT_EQ(result.exitCode, 0) << result.err;
      continue;
    }
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_NE(result.err.find("is the data directory"), std::string::npos) << result.err;
    // The refusal has to come before the preference store is opened, or a file would already lie
    // in the folder that gets wiped.
    EXPECT_FALSE(std::filesystem::exists(c.config + "/preferences.db"));
  }
}

}  // namespace
}  // namespace lumora
