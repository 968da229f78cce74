/*
 * Runs the built program for its short commands and checks the exit codes that scripts rely on: 0
 * for success, 1 when the work itself fails and 2 for arguments it cannot accept. Files go into a
 * temporary folder that each test makes for itself.
 */
#include <gtest/gtest.h>

#include "platform/render/Image.h"
#include "support/Process.h"
#include "support/TempDir.h"

namespace lumora {
namespace {

using test::LumoraBinary;
using test::RunProcess;

TEST(LumoraCommand, HelpAndVersionExitZero) {
  auto help = RunProcess({LumoraBinary(), "--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("--run-for"), std::string::npos);

  auto version = RunProcess({LumoraBinary(), "--version"});
  EXPECT_EQ(version.exitCode, 0);
  // Compared whole, so nothing else may be printed beside the one line.
  EXPECT_EQ(version.out, std::string("lumora ") + LUMORA_VERSION + "\n");
}

TEST(LumoraCommand, WriteIconDrawsTheSunAsASquarePng) {
  test::TempDir dir;
  const std::string file = dir.File("lumora.png");
  auto written = RunProcess({LumoraBinary(), "--write-icon", file});
  ASSERT_EQ(written.exitCode, 0) << written.err;
  auto icon = render::LoadImageFile(file);
  ASSERT_TRUE(icon) << icon.message();
  EXPECT_EQ(icon->width, 256);
  EXPECT_EQ(icon->height, 256);
  // Transparent in the corner, the sun's yellow in its face.
  EXPECT_EQ(icon->At(0, 0)[3], 0);
  // The four bytes are red, green, blue and alpha. High red and green with low blue make yellow,
  // and the bounds are loose enough to allow for shading.
  const uint8_t* face = icon->At(128, 90);
  EXPECT_GT(face[0], 200);
  EXPECT_GT(face[1], 150);
  EXPECT_LT(face[2], 100);
  EXPECT_EQ(face[3], 255);

  // The arguments are valid but the folder does not exist, so the failure comes from writing: 1,
  // not 2.
  auto unwritable = RunProcess({LumoraBinary(), "--write-icon", dir.File("no/such/dir/x.png")});
  EXPECT_EQ(unwritable.exitCode, 1);
  EXPECT_FALSE(unwritable.err.empty());
}

TEST(LumoraCommand, UnknownFlagOrBadValueExitsTwoWithOneLine) {
  for (auto args : std::vector<std::vector<std::string>>{{"--nope"}, {"--run-for", "x"}}) {
    // args is a copy; after the insertion the flag under test is args[1].
    args.insert(args.begin(), LumoraBinary());
    auto result = RunProcess(args);
    EXPECT_EQ(result.exitCode, 2) << args[1];
    EXPECT_TRUE(result.out.empty());
    ASSERT_FALSE(result.err.empty());
    // The first line break must also be the last character, so there is exactly one line: in
    // "abc\n" both are 3.
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
  }
}

TEST(LumoraCommand, HeadlessRunForOneSecondExitsZero) {
  test::TempDir dir;
  // Without --virtual-clock, so the default clock has to end the run as well.
  std::vector<std::string> args = {LumoraBinary(), "--headless", "--run-for", "1"};
  for (auto& a : test::IsolatedAppArgs(dir.Path()))
    args.push_back(a);
  auto result = RunProcess(args, 30);
  EXPECT_EQ(result.exitCode, 0) << result.err;
}

}  // namespace
}  // namespace lumora
