/*
 * Runs the real application binary headless with a script file and judges it from outside, by its
 * exit code, its error output and the files it leaves behind. Each test writes its script into a
 * temporary directory that is removed when the test ends.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/render/Image.h"
#include "support/Process.h"

namespace lumora::ui {
namespace {

namespace fs = std::filesystem;
using test::LumoraBinary;
using test::RunProcess;

struct TempDir {
  // The process id keeps test processes running side by side apart. Tests within one process reuse
  // the path, each after the last one's destructor removed it.
  fs::path path = fs::temp_directory_path() / ("lumora_script_" + std::to_string(::getpid()));
  TempDir() { fs::create_directories(path); }
  ~TempDir() { fs::remove_all(path); }
};

TEST(ScriptRun, HeadlessScriptTakesScreenshotsDumpsReportsMissingNodesAndQuits) {
  TempDir dir;
  fs::path script = dir.path / "run.txt";
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the child process reads it.
  std::ofstream(script) << "# headless smoke run\n"
                           "0.1 screenshot "
                        << (dir.path / "shot.png").string()
                        << "\n"
                           "0.2 dump "
                        << (dir.path / "tree.json").string()
                        << "\n"
                           "0.3 tap Canvas/Nowhere\n"
                           "0.5 quit\n";
  std::vector<std::string> args = {LumoraBinary(), "--headless", "--virtual-clock", "--run-for",
                                   "30",           "--script",   script.string()};
  for (auto& a : test::IsolatedAppArgs(dir.path.string()))
    args.push_back(a);
  auto r = RunProcess(args, 60);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // The missing node is reported, yet the script runs on to its quit and the exit code stays 0.
  EXPECT_NE(r.err.find("no node Canvas/Nowhere"), std::string::npos) << r.err;
  auto shot = render::LoadImageFile((dir.path / "shot.png").string());
  ASSERT_TRUE(shot) << shot.message();
  EXPECT_EQ(shot->width, 1920);
  EXPECT_EQ(shot->height, 1080);
  std::ifstream tree(dir.path / "tree.json");
  std::string json((std::istreambuf_iterator<char>(tree)), std::istreambuf_iterator<char>());
  EXPECT_NE(json.find("\"roots\""), std::string::npos) << json;
}

TEST(ScriptRun, MalformedScriptExitsTwoNamingTheLine) {
  TempDir dir;
  fs::path script = dir.path / "bad.txt";
  // The first line is valid and would quit at time 0, so exit code 2 also shows that the bad
  // second line is noticed before that quit can end the run.
  std::ofstream(script) << "0 quit\n1 wiggle Canvas\n";
  auto r = RunProcess({LumoraBinary(), "--headless", "--script", script.string()}, 30);
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("line 2"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace lumora::ui
