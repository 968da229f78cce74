#include <gtest/gtest.h>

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
  EXPECT_EQ(version.out, std::string("lumora ") + LUMORA_VERSION + "\n");
}

TEST(LumoraCommand, UnknownFlagOrBadValueExitsTwoWithOneLine) {
  for (auto args : std::vector<std::vector<std::string>>{{"--nope"}, {"--run-for", "x"}}) {
    args.insert(args.begin(), LumoraBinary());
    auto result = RunProcess(args);
    EXPECT_EQ(result.exitCode, 2) << args[1];
    EXPECT_TRUE(result.out.empty());
    ASSERT_FALSE(result.err.empty());
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
  }
}

TEST(LumoraCommand, HeadlessRunForOneSecondExitsZero) {
  test::TempDir dir;
  std::vector<std::string> args = {LumoraBinary(), "--headless", "--run-for", "1"};
  for (auto& a : test::IsolatedAppArgs(dir.Path()))
    args.push_back(a);
  auto result = RunProcess(args, 30);
  EXPECT_EQ(result.exitCode, 0) << result.err;
}

}  // namespace
}  // namespace lumora
