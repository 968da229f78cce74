/*
 * Starts the app as a separate process with settings from the command line, a named file or the
 * config directory, and judges it from outside by exit code, output and log file. A setting that
 * cannot be accepted must end the start with exit code 2 and a message naming the culprit;
 * --run-for 0 keeps a good start short. The tests share no state: those that need files make their
 * own temporary directory and point the app's data and config folders into it. The last one names
 * no folders, because the search for them is what it checks.
 */
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <filesystem>

#include "platform/services/files/FileSystem.h"
#include "support/Process.h"
#include "support/TempDir.h"

namespace lumora {
namespace {

using test::LumoraBinary;
using test::RunProcess;

TEST(LumoraSettings, HelpSettingsListsEveryBuiltInWithItsDefault) {
  auto result = RunProcess({LumoraBinary(), "--help-settings"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  // Two of these include the default; the other three stop at name and type, so their defaults can
  // change without touching this test.
  for (const char* line : {"CONNECTIVITY_TIMEOUT (float) default: 3", "INTERNET_CHECK_URL (string)",
                           "HTTP_CONNECT_TIMEOUT (float)", "HTTP_STALL_TIMEOUT (float)",
                           "OPEN_URL_COMMAND (string) default: \"xdg-open\""}) {
    EXPECT_NE(result.out.find(line), std::string::npos) << line << "\n" << result.out;
  }
}

TEST(LumoraSettings, BadSettingsStopTheStartWithOneLineAndExitTwo) {
  test::TempDir dir;
  const std::string wrongType = dir.File("wrong.json");
  // Valid JSON holding the wrong type, so the refusal has to come from checking the setting, not
  // from parsing the file.
  ASSERT_TRUE(files::WriteFileAtomic(wrongType, R"({"CONNECTIVITY_TIMEOUT": "three"})"));
  const std::string good = dir.File("good.json");
  ASSERT_TRUE(files::WriteFileAtomic(good, R"({"CONNECTIVITY_TIMEOUT": 1})"));
  struct Case {
    std::vector<std::string> args;
    std::string mentions;
  };
  const Case cases[] = {
      {{"--set", "NO_SUCH_SETTING=1"}, "NO_SUCH_SETTING"},
      {{"--set", "CONNECTIVITY_TIMEOUT=soon"}, "CONNECTIVITY_TIMEOUT"},
      {{"--settings", wrongType}, "CONNECTIVITY_TIMEOUT"},
      {{"--settings", dir.File("absent.json")}, "absent.json"},
      // The command line is applied after the file, so its bad value still stops the start.
      {{"--settings", good, "--set", "NETWORK_REACHABILITY=sometimes"}, "NETWORK_REACHABILITY"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {LumoraBinary(), "--headless",  "--run-for",    "0",
                                     "--data-dir",   dir.File("d"), "--config-dir", dir.File("c")};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto result = RunProcess(args);
    EXPECT_EQ(result.exitCode, 2) << c.mentions;
    EXPECT_NE(result.err.find(c.mentions), std::string::npos) << result.err;
    // The first newline must be the last character: "a\n" gives 1 and 1, but "a\nb\n" gives 1 and
    // 3. Empty output would pass here, since 0 - 1 wraps round to npos, so the check for the
    // mention above is what rules it out.
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
  }
}

TEST(LumoraSettings, GoodSettingsStartAndTheLogFileIsWritten) {
  test::TempDir dir;
  const std::string file = dir.File("s.json");
  ASSERT_TRUE(files::WriteFileAtomic(file, R"({"INTERNET_CHECK_URL": "http://127.0.0.1:9/"})"));
  auto result = RunProcess({LumoraBinary(), "--headless", "--run-for", "0", "--settings", file,
                            "--set", "CONNECTIVITY_TIMEOUT=0.5", "--data-dir", dir.File("data"),
                            "--config-dir", dir.File("config"), "--log-file", dir.File("log.txt")});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  // Neither folder existed before the run, so finding them shows that the app made them.
  EXPECT_TRUE(files::IsDirectory(dir.File("data")));
  EXPECT_TRUE(files::IsDirectory(dir.File("config")));
  auto log = files::ReadFile(dir.File("log.txt"));
  ASSERT_TRUE(log) << log.message();
  EXPECT_NE(log->find("data directory " + dir.File("data")), std::string::npos) << *log;
}

TEST(LumoraSettings, TheUsersSettingsFileInTheConfigDirectoryIsRead) {
  test::TempDir dir;
  const std::string config = dir.File("config");
  const std::string userFile = config + "/settings.json";
  // Both runs use these same arguments, without --settings, so the content of settings.json alone
  // decides between refusal and start.
  std::vector<std::string> args = {LumoraBinary(), "--headless",       "--run-for",    "0",
                                   "--data-dir",   dir.File("data"),   "--config-dir", config,
                                   "--log-file",   dir.File("log.txt")};

  ASSERT_TRUE(files::CreateDirectories(config));
  ASSERT_TRUE(files::WriteFileAtomic(userFile, R"({"NETWORK_REACHABILITY": "sometimes"})"));
  auto bad = RunProcess(args);
  EXPECT_EQ(bad.exitCode, 2);
  EXPECT_NE(bad.err.find(userFile), std::string::npos) << bad.err;

  ASSERT_TRUE(files::WriteFileAtomic(userFile, R"({"CONNECTIVITY_TIMEOUT": 0.5})"));
  auto good = RunProcess(args);
  EXPECT_EQ(good.exitCode, 0) << good.err;
  auto log = files::ReadFile(dir.File("log.txt"));
  ASSERT_TRUE(log) << log.message();
  EXPECT_NE(log->find("settings read from " + userFile), std::string::npos) << *log;
}

// A settings file another user could have planted is never read: the start stops with one
// line naming it. The explicit --settings file is the user's own choice and is not asked.
TEST(LumoraSettings, SettingsAnotherUserMayWriteStopTheStart) {
  test::TempDir dir;
  const std::string config = dir.File("config");
  ASSERT_TRUE(files::CreateDirectories(config));
  ASSERT_TRUE(
      files::WriteFileAtomic(config + "/settings.json", R"({"CONNECTIVITY_TIMEOUT": 0.5})"));
  // The value in the file is valid, so the refusal has to come from the folder being open to
  // everyone: write access to a folder is enough to replace the files in it.
  std::filesystem::permissions(config, std::filesystem::perms::all);
  auto result = RunProcess({LumoraBinary(), "--headless", "--run-for", "0", "--data-dir",
                            dir.File("data"), "--config-dir", config});
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_NE(result.err.find("refusing to read settings from " + config + "/settings.json"),
            std::string::npos)
      << result.err;
  EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
}

// Without HOME, XDG folders and a home in the password database there is nowhere that is
// the user's own: the start stops with one line instead of taking a shared folder.
TEST(LumoraSettings, WithNoHomeAtAllTheStartStops) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run as a user id without a password entry";
  if (access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "needs setpriv (util-linux)";
  // A user id that has no entry: the app cannot learn a home for it.
  const std::string uid = "54329";
  // The number must match uid above. An entry for it could give the app a home folder, so the test
  // stops here if there is one.
  ASSERT_EQ(getpwuid(54329), nullptr);
  // env -i empties the environment, PATH included, so setpriv is given by its full path.
  // --clear-groups drops the supplementary groups of root, which a change of user id alone would
  // keep.
  auto result =
      RunProcess({"/usr/bin/env", "-i", "/usr/bin/setpriv", "--reuid=" + uid, "--regid=" + uid,
                  "--clear-groups", LumoraBinary(), "--headless", "--run-for", "0"});
  EXPECT_EQ(result.exitCode, 2) << result.err;
  EXPECT_NE(result.err.find("no home folder"), std::string::npos) << result.err;
  EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
}

}  // namespace
}  // namespace lumora
