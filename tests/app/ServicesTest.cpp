/*
 * Checks which settings files DefaultSettingsFiles picks from a system folder and a user folder.
 * The files are created one at a time in a temporary directory, and the whole list is compared
 * after each step.
 */
#include "app/Services.h"

#include <gtest/gtest.h>

#include "platform/services/files/FileSystem.h"
#include "support/TempDir.h"

namespace lumora {
namespace {

TEST(StartServices, TheSystemSettingsFileComesBeforeTheUsersAndAbsentOnesAreSkipped) {
  test::TempDir dir;
  const std::string system = dir.File("etc"), user = dir.File("config");
  ASSERT_TRUE(files::CreateDirectories(system));
  ASSERT_TRUE(files::CreateDirectories(user));
  EXPECT_TRUE(DefaultSettingsFiles(system, user).empty());

  // The user's file is made first, so the system file added later must come ahead of it by rule,
  // not by age.
  ASSERT_TRUE(files::WriteFileAtomic(user + "/settings.json", "{}"));
  EXPECT_EQ(DefaultSettingsFiles(system, user),
            std::vector<std::string>{user + "/settings.json"});

  ASSERT_TRUE(files::WriteFileAtomic(system + "/settings.json", "{}"));
  EXPECT_EQ(DefaultSettingsFiles(system, user),
            (std::vector<std::string>{system + "/settings.json", user + "/settings.json"}));
  // A folder of that name is not a settings file.
  ASSERT_TRUE(files::CreateDirectories(dir.File("other/settings.json")));
  EXPECT_EQ(DefaultSettingsFiles(dir.File("other"), user),
            std::vector<std::string>{user + "/settings.json"});
}

}  // namespace
}  // namespace lumora
