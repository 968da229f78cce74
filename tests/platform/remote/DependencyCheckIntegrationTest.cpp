/*
 * Runs DependencyCheck once per case in a table, each with a fresh harness, and checks both the
 * status and its delivery: not inside the call, but in a later frame on the main thread. The
 * setting either forces a status or, as "auto", lets the state of the config directory decide.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/services/cloud/DependencyCheck.h"
#include "platform/services/files/FileSystem.h"
#include "platform/services/settings/Settings.h"
#include "support/ServiceHarness.h"

namespace lumora::cloud {
namespace {

TEST(DependencyCheck, AnswersOnTheMainThreadInALaterFrameWithTheDeviceOrForcedStatus) {
  struct Case {
    const char* setting;
    bool configDirIsAFile;
    const char* expected;
  };
  // The third case forces "available" although the directory is unusable, which shows that a
  // forced status overrides the real one.
  const Case cases[] = {
      {"auto", false, "available"},
      {"auto", true, "missing"},
      {"available", true, "available"},
      {"missing", false, "missing"},
      {"permission-denied", false, "permission-denied"},
      {"disabled", false, "disabled"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.setting) + (c.configDirIsAFile ? ", config dir is a file" : ""));
    test::ServiceHarness harness;
    ASSERT_TRUE(Settings::Global().Set(setting::kCloudDependencyStatus, std::string(c.setting)));
    if (c.configDirIsAFile) {
      // A plain file takes the directory's place, so the directory can't be created under that
      // name.
      ASSERT_TRUE(files::DeleteDirectory(harness.ConfigDir()));
      ASSERT_TRUE(files::WriteFileAtomic(harness.ConfigDir(), "x"));
    } else {
      // The check creates what it needs.
      ASSERT_TRUE(files::DeleteDirectory(harness.ConfigDir()));
    }
    harness.GetEngine().RunFrame();
    // The frame of the call; the answer must carry a strictly higher number.
    const auto frame = harness.GetEngine().FrameCount();
    std::optional<DependencyStatus> answer;
    std::uint64_t answerFrame = 0;
    std::thread::id answerThread;
    auto check = DependencyCheck::CheckAndFix([&](DependencyStatus status) {
      answer = status;
      answerFrame = harness.GetEngine().FrameCount();
      answerThread = std::this_thread::get_id();
    });
    EXPECT_FALSE(answer) << "answered inside the call";
    ASSERT_TRUE(harness.RunUntil([&] { return check->IsDone(); }));
    ASSERT_TRUE(answer);
    EXPECT_EQ(DependencyStatusName(*answer), c.expected);
    EXPECT_EQ(check->Status(), *answer);
    EXPECT_GT(answerFrame, frame);
    // This thread also runs the engine's frames, so it is the main thread here.
    EXPECT_EQ(answerThread, std::this_thread::get_id());
    if (std::string(c.setting) == "auto" && !c.configDirIsAFile) {
      EXPECT_TRUE(files::IsDirectory(harness.ConfigDir()));
    }
  }
}

}  // namespace
}  // namespace lumora::cloud
