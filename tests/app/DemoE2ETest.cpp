#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "support/Process.h"

namespace lumora {
namespace {

namespace fs = std::filesystem;
using test::LumoraBinary;
using test::RunProcess;

TEST(LumoraDemo, ServesTheSampleLibraryInProcessAndExitsZero) {
  const fs::path temp = fs::temp_directory_path() / ("lumora-demo-e2e-" + std::to_string(getpid()));
  fs::remove_all(temp);
  const fs::path log = temp / "demo.log";
  fs::create_directories(temp);
  auto result = RunProcess({LumoraBinary(), "--demo", "--headless", "--virtual-clock", "--run-for",
                            "30", "--data-dir", (temp / "data").string(), "--config-dir",
                            (temp / "config").string(), "--log-file", log.string()},
                           120);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  std::smatch match;
  ASSERT_TRUE(std::regex_search(
      result.err, match,
      std::regex(R"(demo: content server listening on (http://127\.0\.0\.1:\d+)\n)")))
      << result.err;
  const std::string base = match[1];
  // The demo's addresses reach the settings registry; a name it does not know would have
  // stopped the start-up with exit 2.
  std::smatch pointing;
  ASSERT_TRUE(
      std::regex_search(result.err, pointing, std::regex("demo: pointing ([A-Z_ ]+) at it\n")))
      << result.err;
  for (const char* name :
       {"REMOTE_CONFIG_URL", "INTERNET_CHECK_URL", "PUSH_URL", "ANALYTICS_URL", "AD_SERVER_URL"}) {
    EXPECT_NE(pointing[1].str().find(name), std::string::npos) << name;
  }
  EXPECT_NE(result.err.find("demo: the content server answered "), std::string::npos) << result.err;
  std::ifstream logFile(log);
  std::stringstream logText;
  logText << logFile.rdbuf();
  EXPECT_NE(logText.str().find("data directory " + (temp / "data").string()), std::string::npos)
      << logText.str();
  fs::remove_all(temp);
}

TEST(LumoraDemo, WithoutADisplayRunsHeadlessAndSaysSo) {
  auto result = RunProcess(
      {"/usr/bin/env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "SDL_VIDEODRIVER",
       LumoraBinary(), "--demo"},
      120);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_NE(result.err.find("demo: no display found, running headless for 30 seconds of app time"),
            std::string::npos)
      << result.err;
}

}  // namespace
}  // namespace lumora
