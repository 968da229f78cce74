/*
 * Checks how ParseCommandLine turns a list of arguments into either a set of options or an error
 * message, and that CommandLineHelp names the flags. The parser is called directly with the
 * arguments alone, without the program's own name in front, so no process is started. The tests
 * share no state and can run in any order.
 */
#include "app/CommandLine.h"

#include <gtest/gtest.h>

namespace lumora {
namespace {

TEST(CommandLine, ParsesEveryValueFlag) {
  // Mixes "--flag value" with "--flag=value" and gives --set twice, so one parse covers both
  // spellings and the collecting of repeated overrides in order.
  auto parsed = ParseCommandLine(
      {"--data-dir", "/d",       "--config-dir=/c", "--settings",      "s.json",
       "--set",      "A=1",      "--set",           "B=x=y",           "--log-file",
       "l.txt",      "--script", "run.txt",         "--dump-tree",     "tree.json",
       "--write-icon", "icon.png",
       "--run-for",  "2.5",      "--headless",      "--virtual-clock", "--demo"});
  ASSERT_TRUE(parsed) << parsed.message();
  EXPECT_EQ(parsed->dataDir, "/d");
  EXPECT_EQ(parsed->configDir, "/c");
  EXPECT_EQ(parsed->settingsFile, "s.json");
  ASSERT_EQ(parsed->settingOverrides.size(), 2u);
  EXPECT_EQ(parsed->settingOverrides[1].first, "B");
  // Only the first '=' separates name from value: "B=x=y" gives "B" and "x=y".
  EXPECT_EQ(parsed->settingOverrides[1].second, "x=y");
  EXPECT_EQ(parsed->logFile, "l.txt");
  EXPECT_EQ(parsed->scriptFile, "run.txt");
  EXPECT_EQ(parsed->dumpTreeFile, "tree.json");
  EXPECT_EQ(parsed->iconFile, "icon.png");
  ASSERT_TRUE(parsed->runForSeconds);
  EXPECT_DOUBLE_EQ(*parsed->runForSeconds, 2.5);
  EXPECT_TRUE(parsed->headless && parsed->virtualClock && parsed->demo);
  EXPECT_FALSE(parsed->help || parsed->version);
}

TEST(CommandLine, RejectsBadInputWithOneLineNamingIt) {
  struct Case {
    std::vector<std::string> args;
    // For a bad value this is the value itself, so that the user sees what was refused; for a
    // value given to a switch, as in "--headless=yes", the flag is enough.
    std::string mustMention;
  };
  const Case cases[] = {
      {{"--frobnicate"}, "--frobnicate"}, {{"-x"}, "-x"},
      {{"positional"}, "positional"},     {{"--run-for"}, "--run-for"},
      {{"--run-for", "soon"}, "soon"},    {{"--run-for", "-1"}, "-1"},
      {{"--run-for", "1s"}, "1s"},        {{"--run-for", "nan"}, "nan"},
      {{"--set", "NOVALUE"}, "NOVALUE"},  {{"--set", "=3"}, "=3"},
      {{"--headless=yes"}, "--headless"},
  };
  for (const Case& c : cases) {
    auto parsed = ParseCommandLine(c.args);
    ASSERT_FALSE(parsed) << c.args[0];
    EXPECT_NE(parsed.message().find(c.mustMention), std::string::npos) << parsed.message();
    EXPECT_EQ(parsed.message().find('\n'), std::string::npos);
  }
}

TEST(CommandLine, HelpListsEveryFlagOnItsOwnLine) {
  const std::string help = CommandLineHelp();
  for (const char* flag : {"--data-dir", "--config-dir", "--settings", "--set", "--headless",
                           "--virtual-clock", "--run-for", "--script", "--dump-tree", "--demo",
                           "--log-file", "--help-settings", "--version", "--help"}) {
    // The leading line break and two spaces tie the flag to the start of a line. The trailing
    // space keeps "--help-settings" from passing for "--help", and "--settings" for "--set".
    EXPECT_NE(help.find(std::string("\n  ") + flag + " "), std::string::npos) << flag;
  }
}

}  // namespace
}  // namespace lumora
