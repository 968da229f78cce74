/*
 * Runs the built program with --demo as a child process and judges it from outside: by its exit
 * code, the lines it prints to its error output and its log file. The tests that pass their own
 * folders put them under a temporary path, which they clear before the first run and remove at the
 * end. The expected lines are matched by text, so rewording the demo's messages means changing
 * these tests too.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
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
  // The process id keeps test programs running at the same time apart; clearing the folder first
  // removes what an earlier process with the same id may have left.
  const fs::path temp = fs::temp_directory_path() / ("lumora-demo-e2e-" + std::to_string(getpid()));
  fs::remove_all(temp);
  const fs::path log = temp / "demo.log";
  fs::create_directories(temp);
  // The 30 seconds are app time on the virtual clock, while the last argument is the time-out for
  // the whole child process.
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
  // The class takes capitals, underscores and spaces, so the group holds the whole list of setting
  // names on that line and the loop below can look for each one in it.
  ASSERT_TRUE(
      std::regex_search(result.err, pointing, std::regex("demo: pointing ([A-Z_ ]+) at it\n")))
      << result.err;
  for (const char* name :
       {"REMOTE_CONFIG_URL", "INTERNET_CHECK_URL", "PUSH_URL", "ANALYTICS_URL", "AD_SERVER_URL"}) {
    EXPECT_NE(pointing[1].str().find(name), std::string::npos) << name;
  }
  EXPECT_NE(result.err.find("demo: the content server answered "), std::string::npos) << result.err;
  // Read only after the child has ended, so the log is complete.
  std::ifstream logFile(log);
  std::stringstream logText;
  logText << logFile.rdbuf();
  EXPECT_NE(logText.str().find("data directory " + (temp / "data").string()), std::string::npos)
      << logText.str();
  fs::remove_all(temp);
}

// A loopback port that was free a moment ago.
int FreeLoopbackPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  // Zeroed, so the port is 0 and bind lets the system pick a free one. getsockname then reads back
  // which one it was, and the socket is closed so that the child can bind that port itself.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  // The port is stored in network byte order and must be turned into the host's before it is
  // printed as a number.
  return ntohs(address.sin_port);
}

// The cached catalogue names the server's address, so a second run on the same app data must
// find the server where the first one left it; otherwise every picture and video fails.
TEST(LumoraDemo, ASecondRunOnTheSameAppDataFindsItsServerAtTheSameAddress) {
  const fs::path temp =
      fs::temp_directory_path() / ("lumora-demo-again-" + std::to_string(getpid()));
  fs::remove_all(temp);
  // Chosen once, outside the loop, so both runs ask for the same port.
  const std::string port = std::to_string(FreeLoopbackPort());
  std::vector<std::string> bases;
  // The folder is not cleared between the runs: run 1 has to start on the data that run 0 left.
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    auto result = RunProcess({LumoraBinary(), "--demo", "--headless", "--virtual-clock",
                              "--run-for", "12", "--set", "DEMO_PORT=" + port, "--data-dir",
                              (temp / "data").string(), "--config-dir", (temp / "config").string()},
                             120);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    std::smatch match;
    ASSERT_TRUE(std::regex_search(
        result.err, match, std::regex(R"(listening on (http://127\.0\.0\.1:\d+)\n)")))
        << result.err;
    // Stored as a string of its own, because the match only points into result.err, which ends
    // with this pass of the loop.
    bases.push_back(match[1]);
    std::smatch answered;
    ASSERT_TRUE(std::regex_search(result.err, answered,
                                  std::regex(R"(answered (\d+) requests, (\d+) of them)")))
        << result.err;
    // A zero here would mean the app never asked the server for anything, and the second count,
    // which must be 0, would prove nothing.
    EXPECT_GT(std::stoi(answered[1]), 0);
    EXPECT_EQ(answered[2], "0") << result.err;
  }
  EXPECT_EQ(bases[0], "http://127.0.0.1:" + port);
  EXPECT_EQ(bases[1], bases[0]);
  fs::remove_all(temp);
}

TEST(LumoraDemo, WithoutADisplayRunsHeadlessAndSaysSo) {
  // env -u drops the three variables for the child alone, so the test's own environment stays as
  // it is. Neither --headless nor --run-for is given: the demo has to choose both itself, or the
  // run would not end by itself inside the time-out.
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
