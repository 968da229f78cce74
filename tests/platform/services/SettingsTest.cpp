/*
 * Drives the settings table from its defaults through a JSON file and command-line overrides to
 * typed reads. Most tests use a small table of their own, with one entry for each type and one
 * restricted to a list of words, so they do not depend on the built-in settings. Bad configuration
 * must come back as a one-line status, while a bad read in code is logged and gives a zero value.
 * The rest covers registration and overrides that end with their scope.
 */
#include "platform/services/settings/Settings.h"

#include <gtest/gtest.h>

#include "platform/core/Log.h"
#include "platform/services/files/FileSystem.h"
#include "support/TempDir.h"

namespace lumora {
namespace {

// Gives each caller a separate table, so changes made in one test cannot reach another. The list
// after MODE's description holds the only words that setting accepts.
Settings MakeSettings() {
  return Settings({
      {"ADDRESS", SettingType::String, std::string("http://a/"), "an address"},
      {"RETRIES", SettingType::Int, std::int64_t{3}, "a count"},
      {"TIMEOUT", SettingType::Float, 2.5, "seconds"},
      {"FORCED", SettingType::Bool, false, "a switch"},
      {"MODE", SettingType::String, std::string("auto"), "a choice", {"auto", "on", "off"}},
  });
}

TEST(Settings, BuiltInTableHasTheNetworkDefaults) {
  Settings settings;
  EXPECT_DOUBLE_EQ(settings.GetFloat(setting::kConnectivityTimeout), 3.0);
  EXPECT_GT(settings.GetFloat(setting::kHttpConnectTimeout), 0);
  EXPECT_GT(settings.GetFloat(setting::kHttpStallTimeout), 0);
  EXPECT_EQ(settings.GetString(setting::kOpenUrlCommand), "xdg-open");
  EXPECT_EQ(settings.GetString(setting::kInternetCheckUrl).rfind("https://", 0), 0u);
  const std::string help = settings.HelpText();
  // Walking the registered specs means a newly added built-in setting is checked for its help line
  // without a change here.
  for (const SettingSpec& spec : settings.Specs()) {
    EXPECT_NE(help.find(spec.name + " ("), std::string::npos) << spec.name;
  }
  EXPECT_NE(help.find("CONNECTIVITY_TIMEOUT (float) default: 3"), std::string::npos) << help;
}

TEST(Settings, FileThenCommandLineWithCommandLineWinning) {
  test::TempDir dir;
  const std::string file = dir.File("settings.json");
  // The file leaves MODE out and gives TIMEOUT as a whole number, which a float setting accepts.
  ASSERT_TRUE(files::WriteFileAtomic(
      file, R"({"ADDRESS": "http://127.0.0.1:9/x", "RETRIES": 7, "TIMEOUT": 1, "FORCED": true})"));
  Settings settings = MakeSettings();
  // RETRIES goes from 3 to 7 by the file and then to 9 here, and TIMEOUT from 2.5 to 1 to 0.25.
  // ADDRESS and FORCED keep the file's values because no override names them.
  ASSERT_TRUE(settings.Configure(file, {{"RETRIES", "9"}, {"MODE", "off"}, {"TIMEOUT", "0.25"}}));
  EXPECT_EQ(settings.GetString("ADDRESS"), "http://127.0.0.1:9/x");
  EXPECT_EQ(settings.GetInt("RETRIES"), 9);
  EXPECT_DOUBLE_EQ(settings.GetFloat("TIMEOUT"), 0.25);
  EXPECT_TRUE(settings.GetBool("FORCED"));
  EXPECT_EQ(settings.GetString("MODE"), "off");
  // An int setting also reads as a float.
  EXPECT_DOUBLE_EQ(settings.GetFloat("RETRIES"), 9.0);

  // The reset goes back to the table's defaults, past the file as well: RETRIES is 3 again, not 7.
  settings.ResetToDefaults();
  EXPECT_EQ(settings.GetInt("RETRIES"), 3);
  EXPECT_EQ(settings.GetString("ADDRESS"), "http://a/");
}

TEST(Settings, BadInputStopsWithOneLineNamingTheProblem) {
  test::TempDir dir;
  struct Case {
    std::string fileText;  // empty: no file
    std::vector<std::pair<std::string, std::string>> overrides;
    std::string mustMention;
  };
  const Case cases[] = {
      {R"({"NOPE": 1})", {}, "unknown setting NOPE"},
      {R"({"TIMEOUT": "soon"})", {}, "TIMEOUT expects a float"},
      {R"({"RETRIES": 2.5})", {}, "RETRIES expects an int"},
      {R"({"ADDRESS": 5})", {}, "ADDRESS expects a string"},
      {R"({"FORCED": null})", {}, "FORCED expects a bool"},
      {R"({"ADDRESS": ["x"]})", {}, "ADDRESS expects a string"},
      {R"({"MODE": "sideways"})", {}, "MODE expects one of auto, on, off"},
      {R"([1, 2])", {}, "expects a JSON object"},
      {R"({"ADDRESS": )", {}, "not valid JSON"},
      {"", {{"NOPE", "1"}}, "unknown setting NOPE"},
      {"", {{"RETRIES", "3x"}}, "RETRIES expects an int"},
      {"", {{"RETRIES", ""}}, "RETRIES expects an int"},
      {"", {{"TIMEOUT", "inf"}}, "TIMEOUT expects a float"},
      {"", {{"FORCED", "maybe"}}, "FORCED expects a bool"},
      // Numbers their type cannot hold are refused, not wrapped or made infinite.
      {R"({"TIMEOUT": 1e39})", {}, "TIMEOUT expects a float, got 1e+39, which is out of range"},
      {"", {{"TIMEOUT", "-1e39"}}, "out of range"},
      {R"({"RETRIES": 18446744073709551615})", {}, "RETRIES is out of range"},
      // Found by fuzzing: quoting invalid UTF-8 in the message threw and ended the app.
      {"", {{"TIMEOUT", "4096\xff\xff\xffJ"}}, "TIMEOUT expects a float"},
      {"", {{"MODE", "\xff"}}, "MODE expects one of auto, on, off"},
  };
  for (const Case& c : cases) {
    // The path stays empty for cases without file text, so Configure works from the overrides
    // alone.
    std::string file;
    if (!c.fileText.empty()) {
      file = dir.File("s.json");
      ASSERT_TRUE(files::WriteFileAtomic(file, c.fileText));
    }
    // A new table for each case keeps values accepted before an error from leaking into the next
    // case.
    Settings settings = MakeSettings();
    Status s = settings.Configure(file, c.overrides);
    ASSERT_FALSE(s) << c.mustMention;
    EXPECT_NE(s.message().find(c.mustMention), std::string::npos) << s.message();
    // The message has to stay on one line even when the rejected input is odd.
    EXPECT_EQ(s.message().find('\n'), std::string::npos) << s.message();
  }
  Settings settings = MakeSettings();
  // An empty path means no file, but a path that was given and does not exist is an error that
  // names it.
  Status missing = settings.Configure(dir.File("absent.json"), {});
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.message().find("absent.json"), std::string::npos);
}

TEST(Settings, ReadingAnUnknownNameOrWrongTypeLogsAndGivesZero) {
  Settings settings = MakeSettings();
  // The capture must be in place before the reads, since the log is the only sign that they went
  // wrong.
  ScopedLogCapture log;
  EXPECT_EQ(settings.GetString("MISSING"), "");
  EXPECT_EQ(settings.GetInt("ADDRESS"), 0);
  // RETRIES holds 3, yet reading it as a bool gives false: there is no conversion by truth value.
  // Reading an int as a float is the one mismatch these tests accept.
  EXPECT_FALSE(settings.GetBool("RETRIES"));
  EXPECT_TRUE(log->Contains(LogLevel::Error, "no setting named MISSING"));
  EXPECT_TRUE(log->Contains(LogLevel::Error, "ADDRESS is a string, read as an int"));
}

TEST(Settings, RegisterRejectsDuplicatesAndMismatchedDefaults) {
  Settings settings = MakeSettings();
  EXPECT_FALSE(settings.Register({"RETRIES", SettingType::Int, std::int64_t{1}, ""}));
  EXPECT_FALSE(settings.Register({"NEW", SettingType::Int, std::string("1"), ""}));
  // A whole-number default is allowed for a float setting and reads back as 4.0, while text for an
  // int setting is refused above.
  ASSERT_TRUE(settings.Register({"NEW", SettingType::Float, std::int64_t{4}, ""}));
  EXPECT_DOUBLE_EQ(settings.GetFloat("NEW"), 4.0);
}

TEST(Settings, ScopedOverrideRestoresTheOldValue) {
  Settings settings = MakeSettings();
  // 9.0 differs from the default of 2.5, so an override that restored the default in place of the
  // previous value would fail the last check.
  ASSERT_TRUE(settings.Set("TIMEOUT", 9.0));
  {
    ScopedSettingOverride o("TIMEOUT", 0.5, settings);
    EXPECT_DOUBLE_EQ(settings.GetFloat("TIMEOUT"), 0.5);
  }
  EXPECT_DOUBLE_EQ(settings.GetFloat("TIMEOUT"), 9.0);
}

}  // namespace
}  // namespace lumora
