// lumora-play as a user runs it: JSON lines on standard output and an exit code.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/Process.h"

namespace lumora {
namespace {

std::string Play() {
  return std::string(LUMORA_BUILD_DIR) + "/tools/lumora-play";
}

std::string Fixture(const std::string& name) {
  return std::string(LUMORA_MEDIA_FIXTURES) + "/" + name;
}

// The last line may lack its newline: the search then finds nothing and the rest of the text is
// taken. A blank or non-JSON line makes the parser throw, which fails the test.
std::vector<nlohmann::json> Lines(const std::string& out) {
  std::vector<nlohmann::json> lines;
  size_t start = 0;
  while (start < out.size()) {
    size_t end = out.find('\n', start);
    if (end == std::string::npos) end = out.size();
    lines.push_back(nlohmann::json::parse(out.substr(start, end - start)));
    start = end + 1;
  }
  return lines;
}

TEST(LumoraPlay, PrintsEachEventWithItsTimeAndExitsAtTheEnd) {
  // The window runs on SDL's offscreen driver, which the test main selects.
  for (bool window : {false, true}) {
    SCOPED_TRACE(window ? "window" : "headless");
    std::vector<std::string> args = {Play(), Fixture("clip_2s.mp4")};
    // The option goes in at index 1, between the program and the clip.
    if (window) args.insert(args.begin() + 1, "--window");
    auto result = test::RunProcess(args, 20);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    auto lines = Lines(result.out);
    // A window also tells when the first frame reached the screen.
    std::vector<std::string> expected = {"started", "first_frame", "finished"};
    // Index 2 puts "drawn" between "first_frame" and "finished", so that the order is checked as
    // well.
    if (window) expected.insert(expected.begin() + 2, "drawn");
    // Stopping here on a wrong count keeps the indexing below in range.
    ASSERT_EQ(lines.size(), expected.size()) << result.out;
    double previous = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i]["event"], expected[i]);
      const double t = lines[i]["t"].get<double>();
      // Times may be equal but must not go back, and the first must not be negative.
      EXPECT_GE(t, previous);
      previous = t;
    }
    EXPECT_LT(lines[1]["t"].get<double>(), 3.0);
    EXPECT_GT(lines.back()["t"].get<double>(), 1.8);
  }
}

// Exit code 1 means that the clip failed, with the reason as a JSON line on standard output; 2
// means a wrong command line, with the usage text on standard error.
TEST(LumoraPlay, ReportsErrorsAndUsageThroughTheExitCode) {
  auto missing = test::RunProcess({Play(), Fixture("no_such_clip.mp4")}, 20);
  EXPECT_EQ(missing.exitCode, 1);
  auto lines = Lines(missing.out);
  ASSERT_EQ(lines.size(), 1u) << missing.out;
  EXPECT_EQ(lines[0]["event"], "error");
  EXPECT_EQ(lines[0]["code"], "not_found");

  // A video larger than 3840x2160 is refused, headless or drawn, before it is decoded.
  for (bool window : {false, true}) {
    SCOPED_TRACE(window ? "window" : "headless");
    std::vector<std::string> args = {Play(), Fixture("oversize_4096x2160.mp4")};
    if (window) args.insert(args.begin() + 1, "--window");
    auto oversize = test::RunProcess(args, 20);
    EXPECT_EQ(oversize.exitCode, 1) << oversize.err;
    auto refused = Lines(oversize.out);
    // The error must be the only line, so neither "started" nor "first_frame" may come before it.
    ASSERT_EQ(refused.size(), 1u) << oversize.out;
    EXPECT_EQ(refused[0]["event"], "error");
    EXPECT_EQ(refused[0]["code"], "frame_too_large");
  }

  auto firstFrame = test::RunProcess({Play(), "--first-frame", Fixture("clip_6s.mp4")}, 20);
  EXPECT_EQ(firstFrame.exitCode, 0);
  // With this option the run succeeds and its last event is the first frame, not "finished".
  EXPECT_EQ(Lines(firstFrame.out).back()["event"], "first_frame");

  // In turn: no clip, an unknown option, two clips and a negative timeout.
  for (const auto& args :
       std::vector<std::vector<std::string>>{{Play()},
                                             {Play(), "--bogus", "x"},
                                             {Play(), "a", "b"},
                                             {Play(), "--network-timeout", "-1", "a"}}) {
    auto usage = test::RunProcess(args, 10);
    EXPECT_EQ(usage.exitCode, 2) << args.back();
    EXPECT_NE(usage.err.find("usage:"), std::string::npos);
  }
}

}  // namespace
}  // namespace lumora
